#include "Readings.h"

#include "ReadingsTable.h"
#include "TextIndex.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>
#include <optional>
#include <tuple>

namespace Readings {

namespace {

using namespace ReadingsTable;

// How far back of a place its line is read to find the word it is in.
constexpr qsizetype Context = 256;

int CharacterIndex(char32_t c)
{
    const char32_t *end = Characters + CharacterCount;
    const char32_t *found = std::lower_bound(Characters, end, c);
    return found != end && *found == c ? int(found - Characters) : -1;
}

int Usual(char32_t c)
{
    const int index = CharacterIndex(c);
    return index >= 0 ? CharacterReadings[CharacterStart[index]] : -1;
}

// The word of the lexicon that is `n` units at `at` of `line`: its index,
// or -1 for none. `longest`, when given, is told the most units any word
// starting with that unit has (0 for none).
int WordAt(QStringView line, qsizetype at, qsizetype n, qsizetype *longest = nullptr)
{
    const char16_t unit = line[at].unicode();
    const char16_t *firstEnd = FirstUnits + FirstCount;
    const char16_t *first = std::lower_bound(FirstUnits, firstEnd, unit);
    if (longest)
        *longest = 0;
    if (first == firstEnd || *first != unit)
        return -1;
    const qsizetype f = first - FirstUnits;
    if (longest)
        *longest = FirstLongest[f];
    if (n < 1 || n > FirstLongest[f] || at + n > line.size())
        return -1;
    const std::uint32_t begin = FirstStart[f], end = FirstStart[f + 1];
    const auto unitsOf = [](std::uint32_t word) {
        return std::u16string_view(WordText + WordStart[word], WordStart[word + 1] - WordStart[word]);
    };
    const std::u16string_view wanted(reinterpret_cast<const char16_t *>(line.utf16()) + at, std::size_t(n));
    // The words in [begin, end) are ordered by their units.
    std::uint32_t low = begin, high = end;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        if (unitsOf(middle) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return low < end && unitsOf(low) == wanted ? int(low) : -1;
}

// The longest word at `at` of `line` no longer than `most` units (of the
// field's own only, with `field`): its index, or -1, and its length.
int LongestWord(QStringView line, qsizetype at, int *length, qsizetype most = INT_MAX, bool field = false)
{
    qsizetype longest = 0;
    WordAt(line, at, 0, &longest);
    for (qsizetype n = std::min({longest, line.size() - at, most}); n >= 1; --n) {
        const int word = WordAt(line, at, n);
        if (word >= 0 && (!field || WordField[word])) {
            *length = int(n);
            return word;
        }
    }
    return -1;
}

// Reads `line` from `from` into `out`, calling `stop` after each word or
// character with where the next begins: reading ends when it returns true.
// The longest word first; but a word of the general lexicon gives way to a
// field word that begins inside it and runs past its end, so that it never
// takes that word's first characters (妄 | 行 | 止衄, not 妄 | 行止 | 衄).
template<typename Stop>
void Read(QStringView line, qsizetype from, QList<Reading> &out, Stop stop)
{
    qsizetype i = from;
    while (i < line.size()) {
        int length = 0;
        int word = LongestWord(line, i, &length);
        if (word >= 0 && length > 1 && !WordField[word])
            for (int k = 1; k < length; ++k) {
                int fieldLength = 0;
                if (LongestWord(line, i + k, &fieldLength, INT_MAX, true) >= 0 && fieldLength > 1
                    && k + fieldLength > length) {
                    word = LongestWord(line, i, &length, k);
                    break;
                }
            }
        if (word >= 0) {
            const Source source = length > 1 ? Source::Word : Source::Field;
            for (int k = 0; k < length; ++k)
                out.append({int(i + k), 1, WordSyllables[WordStart[word] + k], int(i), length, source});
            i += length;
        } else {
            char32_t c = line[i].unicode();
            int units = 1;
            if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(line[i], line[i + 1]);
                units = 2;
            }
            const int syllable = Usual(c);
            out.append({int(i), units, syllable, int(i), units, syllable >= 0 ? Source::Usual : Source::None});
            i += units;
        }
        if (stop(i))
            return;
    }
}

// The readings from where the word holding `at` may begin to the end of that
// word. A word holds Han characters only, so reading can start after the
// last character that is none (or a long way back in a very long run).
QList<Reading> Around(QStringView line, qsizetype at)
{
    QList<Reading> out;
    if (at < 0 || at >= line.size())
        return out;
    qsizetype from = at;
    if (line[at].isLowSurrogate() && at > 0 && line[at - 1].isHighSurrogate())
        --from; // the character begins at the pair's first half
    while (from > 0 && at - from < Context) {
        const QChar before = line[from - 1];
        if (before.isSurrogate() || before.script() != QChar::Script_Han)
            break;
        --from;
    }
    Read(line, from, out, [at](qsizetype next) { return next > at; });
    return out;
}

// The reading among `readings` of the character holding offset `at`.
QList<Reading>::const_iterator Holding(const QList<Reading> &readings, qsizetype at)
{
    return std::find_if(readings.cbegin(), readings.cend(),
                        [at](const Reading &r) { return r.start <= at && at < r.start + r.length; });
}

} // namespace

QList<Reading> OfLine(QStringView line)
{
    QList<Reading> out;
    out.reserve(line.size());
    Read(line, 0, out, [](qsizetype) { return false; });
    return out;
}

Reading At(QStringView line, qsizetype at)
{
    const QList<Reading> around = Around(line, at);
    const auto here = Holding(around, at);
    return here != around.cend() ? *here : Reading{};
}

QString Syllable(int syllable)
{
    if (syllable < 0 || syllable >= SyllableCount)
        return {};
    return QString::fromUtf8(SyllableText + SyllableOffsets[syllable]);
}

const QByteArray &Toneless(int syllable)
{
    static const QList<QByteArray> toneless = [] {
        QList<QByteArray> all;
        for (int i = 0; i < SyllableCount; ++i) {
            QByteArray letters;
            for (const QChar c : Syllable(i).normalized(QString::NormalizationForm_D))
                if (c.unicode() < 0x80)
                    letters.append(char(c.unicode()));
            all.append(letters);
        }
        return all;
    }();
    static const QByteArray none;
    return syllable >= 0 && syllable < toneless.size() ? toneless[syllable] : none;
}

QList<int> Of(char32_t c)
{
    QList<int> readings;
    const int index = CharacterIndex(c);
    if (index >= 0)
        for (std::uint32_t i = CharacterStart[index]; i < CharacterStart[index + 1]; ++i)
            readings.append(CharacterReadings[i]);
    return readings;
}

bool HasOthers(char32_t c)
{
    const int index = CharacterIndex(c);
    return index >= 0 && CharacterStart[index + 1] - CharacterStart[index] > 1;
}

QList<int> InUse(char32_t c)
{
    QList<int> readings;
    const int index = CharacterIndex(c);
    if (index >= 0)
        for (std::uint32_t i = CharacterStart[index]; i < CharacterStart[index + 1]; ++i)
            if (CharacterModern[i])
                readings.append(CharacterReadings[i]);
    return readings;
}

QList<int> FieldReadings(char32_t c)
{
    // Each character's readings in the field's words (黄柏's bò, 治不差's
    // chài), gathered on the first tooltip.
    static const QHash<char32_t, QList<int>> readings = [] {
        QHash<char32_t, QList<int>> found;
        for (int word = 0; word < WordCount; ++word) {
            if (!WordField[word])
                continue;
            const QString text = QString::fromUtf16(WordText + WordStart[word], WordStart[word + 1] - WordStart[word]);
            int k = 0;
            for (const char32_t character : text.toUcs4()) {
                const int syllable = WordSyllables[WordStart[word] + k];
                QList<int> &list = found[character];
                if (!list.contains(syllable))
                    list.append(syllable);
                k += QChar::requiresSurrogates(character) ? 2 : 1;
            }
        }
        return found;
    }();
    return readings.value(c);
}

namespace {

// The formulas' names of the built-in text, longest first, read once.
const QStringList &FormulaNames()
{
    static const QStringList names = [] {
        QFile file(QStringLiteral(":/content/fulltext.txt"));
        QStringList found;
        if (file.open(QIODevice::ReadOnly)) {
            const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            for (const TextIndex::Formula &formula : TextIndex::Read(text).formulas)
                if (formula.name.size() > 1 && !found.contains(formula.name))
                    found.append(formula.name);
        }
        std::stable_sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return found;
    }();
    return names;
}

// The other reading the field accepts for the word read at [start, start +
// length) of `line`: one syllable a unit, or empty where there is none.
QList<int> AlsoRead(QStringView line, qsizetype start, int length)
{
    const int word = WordAt(line, start, length);
    QList<int> also;
    if (word < 0)
        return also;
    const std::uint32_t *end = AlsoWord + AlsoCount;
    const std::uint32_t *at = std::lower_bound(AlsoWord, end, std::uint32_t(word));
    if (at != end && *at == std::uint32_t(word))
        for (std::uint32_t i = AlsoStart[at - AlsoWord]; i < AlsoStart[at - AlsoWord + 1]; ++i)
            also.append(AlsoSyllables[i]);
    return also;
}

// The formula's name in `line` that holds `at`, as [start, end), if any.
std::optional<std::pair<qsizetype, qsizetype>> NameAt(QStringView line, qsizetype at)
{
    for (const QString &name : FormulaNames()) {
        const qsizetype from = std::max<qsizetype>(0, at - name.size() + 1);
        const qsizetype found = line.mid(from, at - from + name.size()).indexOf(name);
        if (found >= 0)
            return std::make_pair(from + found, from + found + name.size());
    }
    return std::nullopt;
}

} // namespace

QString Describe(QStringView line, qsizetype at, std::optional<std::pair<qsizetype, qsizetype>> word)
{
    if (word && (word->first < 0 || word->first > at || word->second <= at || word->second > line.size()))
        word.reset();
    QList<Reading> around = Around(line, at);
    auto here = Holding(around, at);
    if (here == around.cend() || here->syllable < 0)
        return {};
    // A formula's name is one word wherever it stands: its characters as the
    // line reads them, under the name.
    qsizetype start = here->wordStart, end = here->wordStart + here->wordLength;
    // Where the field reads the word in two ways, the other one.
    QList<int> also = here->source == Source::Usual ? QList<int>() : AlsoRead(line, start, here->wordLength);
    if (const auto name = word ? word : NameAt(line, at)) {
        also.clear();
        std::tie(start, end) = *name;
        around.clear();
        qsizetype from = start;
        while (from > 0 && start - from < Context && !line[from - 1].isSurrogate()
               && line[from - 1].script() == QChar::Script_Han)
            --from;
        Read(line, from, around, [end](qsizetype next) { return next >= end; });
    }
    QStringList syllables, alsoSyllables, others;
    for (const Reading &part : around) {
        if (part.start < start || part.start >= end)
            continue;
        syllables.append(Syllable(part.syllable));
        const int alsoHere = also.value(part.start - start, -1);
        if (!also.isEmpty())
            alsoSyllables.append(Syllable(alsoHere));
        // The character's other readings in use today, not the neutral tone
        // of the one it has here.
        const QStringView character = line.mid(part.start, part.length);
        QStringList more;
        for (const int other : InUse(character.toUcs4().value(0)) + FieldReadings(character.toUcs4().value(0))) {
            const QString written = Syllable(other);
            if (other != part.syllable && other != alsoHere && !more.contains(written)
                && !(Toneless(other) == Toneless(part.syllable) && written == QString::fromLatin1(Toneless(other))))
                more.append(written);
        }
        if (!more.isEmpty())
            others.append(character.toString() + QStringLiteral(" 又读 ") + more.join(u'、'));
    }
    QStringList lines{line.mid(start, end - start).toString() + u' ' + syllables.join(u' ')};
    if (!alsoSyllables.isEmpty())
        lines.append(QStringLiteral("也读 ") + alsoSyllables.join(u' '));
    lines.append(others);
    return lines.join(u'\n');
}

} // namespace Readings
