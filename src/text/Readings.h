// How each character of a line is read in context: the longest words of the
// lexicon first (the field's own words over the general ones), then each
// remaining character's usual reading.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace Readings {

enum class Source : unsigned char {
    None,  // no reading: not a Han character, or one without a Mandarin reading
    Word,  // read as part of a word of the lexicon
    Field, // the field's reading of the character standing alone
    Usual, // the character's usual reading
};

// One character of a line and its reading in context.
struct Reading
{
    int start = 0;      // its offset in the line, in UTF-16 units
    int length = 1;     // 2 for a character outside the BMP
    int syllable = -1;  // its reading (see Syllable), -1 for none
    int wordStart = 0;  // the word it is read in: offset and length in the
    int wordLength = 1; // line; the character itself when read alone
    Source source = Source::None;
};

// Every character of `line`, in order, with its reading in context.
QList<Reading> OfLine(QStringView line);

// The character at UTF-16 offset `at` of `line` (either half of a
// surrogate pair), read in the context of the whole line; only the stretch
// around it is read, so that a long line costs no more than a short one.
Reading At(QStringView line, qsizetype at);

// A syllable with its tone mark ("huáng").
QString Syllable(int syllable);
// The same without tone marks, ü written u ("huang"), as the find reads
// pinyin; empty for -1.
const QByteArray &Toneless(int syllable);

// Every reading of `c`, its usual one first; empty for none.
QList<int> Of(char32_t c);
// The readings of `c` in use today (the 2013 standard table's), the usual one
// first where it is one of them; empty where the table has none.
QList<int> InUse(char32_t c);
// The readings `c` has in the field's lexicon, in whatever word.
QList<int> FieldReadings(char32_t c);
// Whether `c` has more than one reading (counting tones).
bool HasOthers(char32_t c);

// What the tooltip says of the character at `at` of `line`: the word it is
// read in with the word's readings ("黄柏 huáng bò"; a formula's name is one
// word, "四逆散 sì nì sǎn"), the other reading the field also accepts for
// that word ("也读 děng fèn"), then, for each of the word's characters that
// has other readings in use today, those ("柏 又读 bǎi、bó"). Empty where the
// character has no reading. `word`, [start, end) of `line` holding `at`, is
// the word where the caller knows it better: a formula's name as a verse
// shortens it (六君 for 六君子汤), read as one word.
QString Describe(QStringView line, qsizetype at, std::optional<std::pair<qsizetype, qsizetype>> word = std::nullopt);

} // namespace Readings
