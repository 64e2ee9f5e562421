#include "Pinyin.h"

#include "PinyinTable.h"

#include <QStringView>

#include <algorithm>
#include <bitset>

namespace Pinyin {

namespace {

// The longest query the matcher follows: no name's reading is longer.
constexpr std::size_t MaxQuery = 128;
using Reach = std::bitset<MaxQuery + 1>;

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
    const QString folded = query.normalized(QString::NormalizationForm_KC);
    std::u32string prepared;
    bool latin = false;
    for (const char32_t c : folded.toUcs4()) {
        if (QChar::isSpace(c))
            continue;
        char32_t lower = QChar::toLower(c);
        if (lower == U'ü' || lower == U'v')
            lower = U'u';
        latin = latin || (lower >= U'a' && lower <= U'z');
        prepared.push_back(lower);
    }
    return latin ? prepared : std::u32string();
}

Name::Name(const QString &name)
{
    for (const char32_t c : name.toUcs4()) {
        Character character{c, Readings(c)};
        if (character.readings.isEmpty()) {
            // A letter or digit in a name reads as itself.
            const char32_t lower = QChar::toLower(c);
            if (lower < 0x80 && ((lower >= U'a' && lower <= U'z') || (lower >= U'0' && lower <= U'9')))
                character.self = lower;
        }
        characters_.append(character);
    }
}

int Name::Match(const std::u32string &query) const
{
    const std::size_t length = query.size();
    if (length == 0 || length > MaxQuery)
        return -1;
    for (qsizetype start = 0; start < characters_.size(); ++start) {
        // reach[j]: the first j characters of the query are spelt out by the
        // name's characters from `start` up to the current one.
        Reach reach;
        reach.set(0);
        for (qsizetype i = start; i < characters_.size() && reach.any(); ++i) {
            const Character &character = characters_[i];
            Reach next;
            for (std::size_t j = 0; j < length; ++j) {
                if (!reach.test(j))
                    continue;
                if (query[j] == character.self)
                    next.set(j + 1);
                for (const char *syllable : character.readings) {
                    for (std::size_t k = 0; syllable[k] && j + k < length && char32_t(syllable[k]) == query[j + k]; ++k)
                        next.set(j + k + 1);
                }
            }
            if (next.test(length))
                return int(start);
            reach = next;
        }
    }
    return -1;
}

} // namespace Pinyin
