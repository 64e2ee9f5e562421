#include "HerbIndex.h"

#include "Pinyin.h"
#include "Readings.h"

#include <QSet>

#include <algorithm>

namespace Composition {

namespace {

// A query longer than this matches no herb: no name, nor its pinyin, is
// anywhere near as long, and a pasted page costs nothing.
constexpr qsizetype LongestQuery = 64;

} // namespace

QList<HerbEntry> Herbs(const Table &table)
{
    QHash<QString, int> at;
    QList<HerbEntry> herbs;
    for (int f = 0; f < table.formulas.size(); ++f)
        for (const Herb &herb : table.formulas[f].herbs) {
            auto it = at.find(herb.name);
            if (it == at.end()) {
                it = at.insert(herb.name, int(herbs.size()));
                herbs.append({herb.name, {}, {}, {}});
            }
            QList<int> &formulas = herbs[*it].formulas;
            if (formulas.isEmpty() || formulas.last() != f)
                formulas.append(f);
        }
    QHash<QString, QByteArray> toneless;
    for (HerbEntry &herb : herbs) {
        QStringList syllables;
        QByteArray plain;
        for (const Readings::Reading &reading : Readings::OfLine(herb.name)) {
            if (reading.syllable < 0) {
                herb.toneless << QByteArray();
                continue;
            }
            syllables << Readings::Syllable(reading.syllable);
            herb.toneless << Readings::Toneless(reading.syllable);
            plain += herb.toneless.last() + ' ';
        }
        herb.pinyin = syllables.join(u' ');
        toneless.insert(herb.name, plain);
    }
    std::stable_sort(herbs.begin(), herbs.end(), [&toneless](const HerbEntry &a, const HerbEntry &b) {
        const QByteArray &x = toneless[a.name], &y = toneless[b.name];
        return x != y ? x < y : a.name < b.name;
    });
    return herbs;
}

QList<int> Filter(const QList<HerbEntry> &herbs, const QString &query,
                  const std::function<QString(const QString &)> &simplify)
{
    QList<int> found;
    const QString trimmed = query.trimmed();
    if (trimmed.size() > LongestQuery)
        return found;
    if (trimmed.isEmpty()) {
        for (int i = 0; i < herbs.size(); ++i)
            found << i;
        return found;
    }
    const std::u32string pinyin = Pinyin::Prepare(trimmed);
    QString characters = trimmed;
    characters.remove(u' ');
    if (simplify)
        characters = simplify(characters);
    for (int i = 0; i < herbs.size(); ++i) {
        const HerbEntry &herb = herbs[i];
        bool match = herb.name.contains(characters);
        if (!match && !pinyin.empty())
            match = Pinyin::Name(herb.name, herb.toneless).Match(pinyin, true).Found();
        if (match)
            found << i;
    }
    return found;
}

QList<int> Containing(const QList<HerbEntry> &herbs, const QList<int> &chosen)
{
    if (chosen.isEmpty())
        return {};
    QList<int> formulas = herbs.value(chosen.first()).formulas;
    for (qsizetype k = 1; k < chosen.size(); ++k) {
        const QList<int> &other = herbs.value(chosen[k]).formulas;
        QList<int> both;
        std::set_intersection(formulas.cbegin(), formulas.cend(), other.cbegin(), other.cend(), std::back_inserter(both));
        formulas = both;
    }
    return formulas;
}

} // namespace Composition
