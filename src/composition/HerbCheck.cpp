#include "HerbCheck.h"

#include <QRegularExpression>
#include <QSet>

namespace Composition {

namespace {

// Words typed beyond this many are not looked at: no formula has half as many herbs.
constexpr qsizetype MostWords = 64;
constexpr qsizetype LongestWord = 32;

// No herb's name has more syllables than this.
constexpr qsizetype MostSyllables = 6;

QString Toneless(const HerbEntry &herb)
{
    QString joined;
    for (const QByteArray &syllable : herb.toneless)
        joined += QString::fromLatin1(syllable);
    return joined;
}

QString Toneless(const QList<QByteArray> &syllables)
{
    QString joined;
    for (const QByteArray &syllable : syllables)
        joined += QString::fromLatin1(syllable);
    return joined;
}

} // namespace

QString PlainPinyin(const QString &word)
{
    QString plain;
    for (const QChar c : word.normalized(QString::NormalizationForm_D)) {
        if (c.isMark() || (c >= u'1' && c <= u'5'))
            continue;
        if (c == u'v' || c == u'V')
            plain += u'u'; // ü, as the readings spell it without its marks
        else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            plain += c.toLower();
        else
            return {};
    }
    return plain;
}

int HerbCheck::Suggested() const
{
    // By the share recalled: every herb named and nothing else 良好, at
    // least half 困难, less 重来; what was typed beyond them counts against it.
    const qsizetype all = right.size() + missing.size() + extra.size();
    if (missing.isEmpty() && extra.isEmpty())
        return 3;
    return 2 * right.size() >= all ? 2 : 1;
}

HerbCheck Check(const Table &table, const QList<HerbEntry> &herbs, const Formula &formula, const QString &typed,
                const std::function<QString(const QString &)> &simplify)
{
    HerbCheck check;
    // What the formula has, what the verse writes for each, and the other
    // names textbooks give them in this formula.
    QStringList own, required;
    QHash<QString, QStringList> writtenFor; // the verse's characters -> the formula's herbs they name
    QHash<QString, QString> alternativeOf;  // 干地黄 -> 熟地黄
    for (const Herb &herb : formula.herbs) {
        own << herb.name;
        if (!herb.adjunct)
            required << herb.name;
        if (!herb.written.isEmpty())
            writtenFor[herb.written] << herb.name;
        for (const Alternative &alternative : herb.alternatives)
            alternativeOf.insert(alternative.name, herb.name);
    }
    // Every herb of the book by its standard name and its toneless pinyin,
    // and its other names by theirs.
    QSet<QString> known;
    QHash<QString, QString> byPinyin;
    for (const HerbEntry &herb : herbs) {
        known.insert(herb.name);
        byPinyin.insert(Toneless(herb), herb.name);
    }
    for (const HerbEntry &herb : herbs)
        for (qsizetype k = 0; k < herb.aliases.size() && k < herb.aliasToneless.size(); ++k)
            if (const QString plain = Toneless(herb.aliasToneless[k]); !byPinyin.contains(plain))
                byPinyin.insert(plain, herb.aliases[k]);
    QSet<QString> typedHerbs;
    static const QRegularExpression separators(QStringLiteral("[\\s、，,；;。.／/]+"));
    const QStringList words = typed.split(separators, Qt::SkipEmptyParts).mid(0, MostWords);
    // What characters name: the formula's own herb by its name, or by the
    // verse's characters for it (甘草 where the verse writes 甘草 for 炙甘草),
    // before any other herb of that name; else a formula's name, standing
    // for its herbs as the verses build one on another.
    const auto named = [&](const QString &simplified) {
        QStringList meant;
        if (own.contains(simplified)) {
            meant << simplified;
        } else if (writtenFor.contains(simplified)) {
            meant = writtenFor.value(simplified);
        } else if (alternativeOf.contains(simplified)) {
            // What the formula's source, or another textbook, writes for it.
            meant << alternativeOf.value(simplified);
        } else if (const QString fried = u'炙' + simplified; own.contains(fried)) {
            // The herb without its preparation: 甘草 for the formula's 炙甘草.
            meant << fried;
        } else if (table.byAlias.contains(simplified)) {
            // Another name: the herb of those it names that the formula has
            // (not yet typed first), else the only one it names.
            const QStringList &herbsNamed = table.byAlias[simplified];
            QString chosen;
            for (const QString &herb : herbsNamed)
                if (own.contains(herb) && (chosen.isEmpty() || (typedHerbs.contains(chosen) && !typedHerbs.contains(herb))))
                    chosen = herb;
            if (chosen.isEmpty() && herbsNamed.size() == 1)
                chosen = herbsNamed.first();
            if (!chosen.isEmpty())
                meant << chosen;
        } else if (known.contains(simplified)) {
            meant << simplified;
        } else {
            // A formula's name: the herbs it passes on, not its adjuncts.
            for (const Formula &other : table.formulas)
                if (other.name == simplified) {
                    for (const Herb &herb : other.herbs)
                        if (!herb.adjunct)
                            meant << herb.name;
                    break;
                }
        }
        return meant;
    };
    // A word typed: in characters, or in pinyin, read as the characters of
    // the herb it spells.
    const auto resolve = [&](const QString &word) {
        const QString plain = PlainPinyin(word);
        if (byPinyin.contains(plain))
            return named(byPinyin.value(plain));
        return named(simplify ? simplify(word) : word);
    };
    QStringList extra;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i].left(LongestWord);
        QStringList meant = resolve(word);
        // Pinyin with its syllables apart, as most type it: bai zhu.
        if (meant.isEmpty() && !PlainPinyin(word).isEmpty()) {
            QString joined = PlainPinyin(word);
            for (qsizetype j = i + 1; j < std::min(words.size(), i + MostSyllables); ++j) {
                const QString next = PlainPinyin(words[j].left(LongestWord));
                if (next.isEmpty())
                    break;
                joined += next;
                if (byPinyin.contains(joined)) {
                    meant = named(byPinyin.value(joined));
                    word = words.mid(i, j - i + 1).join(u' ');
                    i = j;
                    break;
                }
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
        if (typedHerbs.contains(herb))
            check.right << herb;
        else if (required.contains(herb))
            check.missing << herb;
    check.extra = extra;
    return check;
}

} // namespace Composition
