#include "Pinyin.h"

#include "PinyinTable.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace Pinyin {

namespace {

// The longest query the matcher follows: no name's reading is longer.
constexpr std::size_t MaxQuery = 128;

} // namespace

QList<const char *> Readings(char32_t c)
{
    using namespace PinyinTable;
    const char32_t *end = Characters + CharacterCount;
    const char32_t *found = std::lower_bound(Characters, end, c);
    if (found == end || *found != c)
        return {};
    const std::uint16_t set = CharacterSets[found - Characters];
    QList<const char *> readings;
    for (std::uint32_t i = SetStart[set]; i < SetStart[set + 1]; ++i)
        readings.append(SyllableText + SyllableOffsets[SetMembers[i]]);
    return readings;
}

std::u32string Prepare(const QString &query)
{
    // Spaces go and the length is bounded before the query is normalised:
    // normalising reorders runs of combining marks in quadratic time, and a
    // query this long cannot match whatever it normalises to.
    QString bounded;
    for (const QChar c : query) {
        if (c.isSpace())
            continue;
        if (bounded.size() >= qsizetype(4 * MaxQuery))
            return {};
        bounded.append(c);
    }
    const QString folded = bounded.normalized(QString::NormalizationForm_KC);
    std::u32string prepared;
    bool latin = false;
    const auto isLatin = [](char32_t c) { return c >= U'a' && c <= U'z'; };
    for (char32_t c : folded.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        // A tone mark goes, with the mark of ü (bái, lǜ: bai, lu), as does a
        // tone's digit after a syllable (bai2).
        while (c >= 0xC0 && c < 0x250 && QChar::decompositionTag(c) == QChar::Canonical) {
            const QString parts = QChar::decomposition(c);
            const char32_t base = parts.isEmpty() ? 0 : parts.at(0).unicode();
            if (base == 0 || base >= 0x250)
                break;
            c = base;
        }
        const bool afterLetter = !prepared.empty() && isLatin(prepared.back());
        if (afterLetter && (QChar::category(c) == QChar::Mark_NonSpacing || (c >= U'1' && c <= U'5')))
            continue;
        char32_t lower = QChar::toLower(c);
        if (lower == U'ü' || lower == U'v')
            lower = U'u';
        latin = latin || isLatin(lower);
        prepared.push_back(lower);
    }
    return latin ? prepared : std::u32string();
}

Name::Name(const QString &name, const QList<QByteArray> &context)
{
    for (const char32_t c : name.toUcs4()) {
        Character character{c, Readings(c), context.value(characters_.size())};
        if (character.readings.isEmpty()) {
            // A letter or digit in a name reads as itself.
            const char32_t lower = QChar::toLower(c);
            if (lower < 0x80 && ((lower >= U'a' && lower <= U'z') || (lower >= U'0' && lower <= U'9')))
                character.self = lower;
        }
        characters_.append(character);
    }
}

Matched Name::Match(const std::u32string &query, bool inContext) const
{
    const std::size_t length = query.size();
    if (length == 0 || length > MaxQuery)
        return {};
    // One pass over the name. from[j]: the earliest character of the name
    // from which the name's characters up to the current one spell out the
    // first j characters of the query; -1 for none. A spelling may begin at
    // any character, so from[0] is always the current one.
    std::array<int, MaxQuery + 1> from, next;
    from.fill(-1);
    Matched earliest;
    for (qsizetype i = 0; i < characters_.size() && earliest.start != 0; ++i) {
        const Character &character = characters_[i];
        from[0] = int(i);
        next.fill(-1);
        const auto reach = [&next](std::size_t j, int start) {
            if (next[j] < 0 || start < next[j])
                next[j] = start;
        };
        for (std::size_t j = 0; j < length; ++j) {
            const int start = from[j];
            if (start < 0)
                continue;
            if (query[j] == character.self)
                reach(j + 1, start);
            const auto spell = [&](const char *syllable) {
                for (std::size_t k = 0; syllable[k] && j + k < length && char32_t(syllable[k]) == query[j + k]; ++k)
                    reach(j + k + 1, start);
            };
            if (inContext && !character.context.isEmpty())
                spell(character.context.constData());
            else
                for (const char *syllable : character.readings)
                    spell(syllable);
        }
        if (next[length] >= 0 && (!earliest.Found() || next[length] < earliest.start))
            earliest = {next[length], int(i) - next[length] + 1};
        from = next;
    }
    return earliest;
}

} // namespace Pinyin
