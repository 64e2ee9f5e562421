#include "HerbCheck.h"

#include <QRegularExpression>
#include <QSet>

namespace Composition {

namespace {

// Words typed beyond this many are not looked at: no formula has half as many herbs.
constexpr qsizetype MostWords = 64;
constexpr qsizetype LongestWord = 32;

QString Toneless(const HerbEntry &herb)
{
    QString joined;
    for (const QByteArray &syllable : herb.toneless)
        joined += QString::fromLatin1(syllable);
    return joined;
}

} // namespace

int HerbCheck::Suggested() const
{
    const qsizetype wrong = missing.size() + extra.size();
    return wrong == 0 ? 3 : wrong == 1 ? 2 : 1;
}

HerbCheck Check(const Table &table, const QList<HerbEntry> &herbs, const Formula &formula, const QString &typed,
                const std::function<QString(const QString &)> &simplify)
{
    HerbCheck check;
    // What the formula has, and what the verse writes for each.
    QStringList own;
    QHash<QString, QStringList> writtenFor; // the verse's characters -> the formula's herbs they name
    for (const Herb &herb : formula.herbs) {
        own << herb.name;
        if (!herb.written.isEmpty())
            writtenFor[herb.written] << herb.name;
    }
    // Every herb of the book by its standard name and its toneless pinyin.
    QSet<QString> known;
    QHash<QString, QString> byPinyin;
    for (const HerbEntry &herb : herbs) {
        known.insert(herb.name);
        byPinyin.insert(Toneless(herb), herb.name);
    }
    static const QRegularExpression separators(QStringLiteral("[\\s、，,；;。.／/]+"));
    const QStringList words = typed.split(separators, Qt::SkipEmptyParts).mid(0, MostWords);
    QSet<QString> typedHerbs;
    QStringList extra;
    for (const QString &raw : words) {
        const QString word = raw.left(LongestWord);
        QString simplified = simplify ? simplify(word) : word;
        QStringList meant;
        // The formula's own herb by its name, or by the verse's characters
        // for it (甘草 where the verse writes 甘草 for 炙甘草), before any
        // other herb of that name.
        if (own.contains(simplified)) {
            meant << simplified;
        } else if (writtenFor.contains(simplified)) {
            meant = writtenFor.value(simplified);
        } else if (known.contains(simplified)) {
            meant << simplified;
        } else if (const QString lower = simplified.toLower(); byPinyin.contains(lower)) {
            meant << byPinyin.value(lower);
        } else {
            // A formula's name: its herbs, as the verses build one on another.
            for (const Formula &other : table.formulas)
                if (other.name == simplified) {
                    for (const Herb &herb : other.herbs)
                        meant << herb.name;
                    break;
                }
        }
        check.words.append({word, meant.join(u'、')});
        if (meant.isEmpty()) {
            if (!extra.contains(word))
                extra << word;
            continue;
        }
        for (const QString &herb : std::as_const(meant)) {
            typedHerbs.insert(herb);
            if (!own.contains(herb) && !extra.contains(herb))
                extra << herb;
        }
    }
    for (const QString &herb : std::as_const(own))
        (typedHerbs.contains(herb) ? check.right : check.missing) << herb;
    check.extra = extra;
    return check;
}

} // namespace Composition
