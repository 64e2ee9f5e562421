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
// forms folded (ｘ -> x), letters lower-cased, tone marks (and tones' digits
// after a letter) dropped, ü and v as u, and spaces dropped.
// Empty when nothing of it could be pinyin, i.e. it has no Latin letter.
std::u32string Prepare(const QString &query);

// Where a query matched a name: its characters [start, start + length).
struct Matched
{
    int start = -1; // -1: no match
    int length = 0;
    bool Found() const { return start >= 0; }
};

// A name made ready for matching: for each of its characters, the syllables
// it can be read as (a Latin letter or digit stands for itself), and the one
// it is read as in the name.
class Name
{
public:
    // `context`: each character's reading in the name, toneless, empty for
    // one without; when not given, none is preferred.
    explicit Name(const QString &name, const QList<QByteArray> &context = {});

    // Whether `query` (from Prepare) matches the name read in pinyin: each
    // character in turn takes either itself, or the beginning of one of its
    // readings (at least one letter), and together they spell out the whole
    // query. So "xiaochaihutang", "xcht", "xiaoch" and "小chaihu" all match
    // 小柴胡汤. The match that starts first, and of those the shortest.
    // `inContext`: each character is read only as it is in the name.
    Matched Match(const std::u32string &query, bool inContext = false) const;

private:
    struct Character
    {
        char32_t self;
        QList<const char *> readings;
        QByteArray context;
    };
    QList<Character> characters_;
};

} // namespace Pinyin
