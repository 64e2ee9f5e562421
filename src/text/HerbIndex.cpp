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

// What a processed form's name begins with, before the herb's own name:
// 炙甘草 is 甘草 honey-fried.
const QString Processing = QStringLiteral("炙炒焦煨炮制酒醋盐蜜煅");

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
                HerbEntry entry;
                entry.name = herb.name;
                herbs.append(entry);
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
    // Other names students write for it.
    for (const Synonym &synonym : table.synonyms)
        if (const auto it = at.constFind(synonym.herb); it != at.cend())
            for (const QString &alias : synonym.aliases) {
                QList<QByteArray> syllables;
                for (const Readings::Reading &reading : Readings::OfLine(alias))
                    syllables << (reading.syllable < 0 ? QByteArray() : QByteArray(Readings::Toneless(reading.syllable)));
                herbs[*it].aliases << alias;
                herbs[*it].aliasToneless << syllables;
            }
    std::stable_sort(herbs.begin(), herbs.end(), [&toneless](const HerbEntry &a, const HerbEntry &b) {
        const QByteArray &x = toneless[a.name], &y = toneless[b.name];
        return x != y ? x < y : a.name < b.name;
    });
    // A processed form under the herb it is made from, where the book has both.
    QHash<QString, int> byName;
    for (int i = 0; i < herbs.size(); ++i)
        byName.insert(herbs[i].name, i);
    for (int i = 0; i < herbs.size(); ++i) {
        const QString &name = herbs[i].name;
        if (name.size() < 3 || !Processing.contains(name.front()))
            continue;
        const int base = byName.value(name.mid(1), -1);
        if (base >= 0) {
            herbs[i].formOf = base;
            herbs[base].forms << i;
        }
    }
    return herbs;
}

QList<int> FormulasOf(const QList<HerbEntry> &herbs, int herb)
{
    if (herb < 0 || herb >= herbs.size())
        return {};
    QList<int> formulas = herbs[herb].formulas;
    for (const int form : herbs[herb].forms)
        formulas += herbs[form].formulas;
    std::sort(formulas.begin(), formulas.end());
    formulas.erase(std::unique(formulas.begin(), formulas.end()), formulas.end());
    return formulas;
}

bool CountsAs(const QList<HerbEntry> &herbs, int herb, const QString &name)
{
    if (herb < 0 || herb >= herbs.size())
        return false;
    if (herbs[herb].name == name)
        return true;
    return std::any_of(herbs[herb].forms.cbegin(), herbs[herb].forms.cend(),
                       [&](int form) { return herbs[form].name == name; });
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
    // The name itself first (茯苓 before 赤茯苓), then names beginning with
    // the query, then the others, each in the list's order.
    QList<int> ranks[3];
    for (int i = 0; i < herbs.size(); ++i) {
        const HerbEntry &herb = herbs[i];
        int rank = herb.name == characters ? 0 : herb.name.startsWith(characters) ? 1 : herb.name.contains(characters) ? 2 : -1;
        if (rank != 0 && !pinyin.empty()) {
            const Pinyin::Matched matched = Pinyin::Name(herb.name, herb.toneless).Match(pinyin, true);
            if (matched.Found()) {
                const int byPinyin = matched.start > 0 ? 2 : matched.length == herb.name.toUcs4().size() ? 0 : 1;
                rank = rank < 0 ? byPinyin : std::min(rank, byPinyin);
            }
        }
        // Another name of it, alike: 山萸肉 or shanyurou for 山茱萸.
        for (qsizetype k = 0; rank != 0 && k < herb.aliases.size(); ++k) {
            const QString &alias = herb.aliases[k];
            int byAlias = alias == characters ? 0 : alias.startsWith(characters) ? 1 : alias.contains(characters) ? 2 : -1;
            if (byAlias != 0 && !pinyin.empty()) {
                const Pinyin::Matched matched = Pinyin::Name(alias, herb.aliasToneless[k]).Match(pinyin, true);
                if (matched.Found()) {
                    const int byPinyin = matched.start > 0 ? 2 : matched.length == alias.toUcs4().size() ? 0 : 1;
                    byAlias = byAlias < 0 ? byPinyin : std::min(byAlias, byPinyin);
                }
            }
            if (byAlias >= 0)
                rank = rank < 0 ? byAlias : std::min(rank, byAlias);
        }
        if (rank >= 0)
            ranks[rank] << i;
    }
    return ranks[0] + ranks[1] + ranks[2];
}

QList<int> Containing(const QList<HerbEntry> &herbs, const QList<int> &chosen)
{
    if (chosen.isEmpty())
        return {};
    QList<int> formulas = FormulasOf(herbs, chosen.first());
    for (qsizetype k = 1; k < chosen.size(); ++k) {
        const QList<int> other = FormulasOf(herbs, chosen[k]);
        QList<int> both;
        std::set_intersection(formulas.cbegin(), formulas.cend(), other.cbegin(), other.cend(), std::back_inserter(both));
        formulas = both;
    }
    return formulas;
}

} // namespace Composition
