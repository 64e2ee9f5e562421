// Matching a query typed in pinyin (full syllables, initials or any mix, and
// Chinese characters among them) against a name.
#pragma once

#include <QList>
#include <QString>

namespace Pinyin {

// The toneless readings of `c` (ü written u), each a NUL-terminated syllable;
// empty for a character without a Mandarin reading.
QList<const char *> Readings(char32_t c);

// A query as the pinyin matcher reads it: its characters with full-width
// forms folded (ｘ -> x), letters lower-cased, ü and v as u, and spaces dropped.
// Empty when nothing of it could be pinyin, i.e. it has no Latin letter.
std::u32string Prepare(const QString &query);

// A name made ready for matching: for each of its characters, the syllables
// it can be read as (a Latin letter or digit stands for itself).
class Name
{
public:
    explicit Name(const QString &name);

    // Whether `query` (from Prepare) matches the name read in pinyin: each
    // character in turn takes either itself, or the beginning of one of its
    // readings (at least one letter), and together they spell out the whole
    // query. So "xiaochaihutang", "xcht", "xiaoch" and "小chaihu" all match
    // 小柴胡汤. Returns the character the match starts at (0 for the name's
    // beginning), or -1.
    int Match(const std::u32string &query) const;

private:
    struct Character
    {
        char32_t self;
        QList<const char *> readings;
    };
    QList<Character> characters_;
};

} // namespace Pinyin
