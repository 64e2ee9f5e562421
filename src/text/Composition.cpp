#include "Composition.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace Composition {

namespace {

// A place a token of the data names: its characters in the verse and which
// of their occurrences (from 1; 0 when not said).
struct Written
{
    QString text;
    int occurrence = 0;
};

Written ParseWritten(const QString &token)
{
    const qsizetype hash = token.lastIndexOf(u'#');
    if (hash > 0) {
        bool ok = false;
        const int n = token.mid(hash + 1).toInt(&ok);
        if (ok && n > 0)
            return {token.left(hash), n};
    }
    return {token, 0};
}

// Every place of `written` in the verse lines `verses` of `index`.
QList<Span> Places(const TextIndex::Index &index, QStringView text, const QList<int> &verses, const QString &written)
{
    QList<Span> places;
    for (const int line : verses) {
        const QStringView content = text.mid(index.lines[line].start, index.lines[line].length);
        for (qsizetype at = content.indexOf(written); at >= 0; at = content.indexOf(written, at + 1))
            places.append({line, int(at), int(written.size())});
    }
    return places;
}

QString Field(QString value)
{
    if (value.contains(u',') || value.contains(u'"') || value.contains(u'\n') || value.contains(u'\r'))
        value = u'"' + value.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return value;
}

// The number on a title line: what stands before its full stop.
QString TitleNumber(QStringView line)
{
    const qsizetype stop = line.indexOf(QRegularExpression(QStringLiteral("[．.]")));
    return stop > 0 ? line.left(stop).toString() : QString();
}

// What a token of the data says of herbs, a line of the data, and what the
// reader makes of them before the formulas are put together.
struct Item
{
    enum class Kind { Herbs, Whole, Name };
    Kind kind = Kind::Herbs;
    QChar sign;          // '+' added, '-' taken away, or none
    QList<Herb> herbs;   // Herbs: each with its written characters and span
    bool untied = false; // Herbs: "=~", not named by the verse
    QString formula;     // Whole, Name: the formula named, as the data writes it
    std::optional<Span> span;
};

struct Row
{
    int number = 0; // of the data's line
    Formula formula;
    QString baseName;
    QList<Item> items;
    enum class State { Waiting, Resolving, Done, Failed };
    State state = State::Waiting;
};

// A herb's name in the data: NAME, NAME（用法） for an adjunct of the
// directions, then |原ALT (the source's) or |或ALT (another textbook's).
bool ParseHerbName(const QString &token, Herb &herb, QString &why)
{
    const QStringList parts = token.split(u'|');
    QString name = parts.first();
    static const QString adjunct = QStringLiteral("（用法）");
    if (name.endsWith(adjunct)) {
        herb.adjunct = true;
        name.chop(adjunct.size());
    }
    static const QRegularExpression sigils(QStringLiteral("[=~#@+|（）()、]"));
    const auto plain = [](const QString &n) { return !n.isEmpty() && !n.contains(sigils); };
    if (!plain(name)) {
        why = QStringLiteral("cannot read the herb's name in %1").arg(token);
        return false;
    }
    herb.name = name;
    for (qsizetype k = 1; k < parts.size(); ++k) {
        const QString &part = parts[k];
        if (!part.startsWith(u'原') && !part.startsWith(u'或')) {
            why = QStringLiteral("%1: say whose the alternative is, 原 (the formula's source) or 或 (another textbook): |原%2")
                      .arg(token, part);
            return false;
        }
        const Alternative alternative{part.mid(1), part.startsWith(u'原')};
        if (!plain(alternative.name) || alternative.name == name || herb.alternatives.contains(alternative)) {
            why = QStringLiteral("cannot read the alternative in %1").arg(token);
            return false;
        }
        herb.alternatives.append(alternative);
    }
    return true;
}

// The synonyms' file: "正名: 别名、别名  # why", a line each.
void ReadSynonyms(Table &table, const QString &data)
{
    QSet<QString> herbs;
    for (const Formula &formula : table.formulas)
        for (const Herb &herb : formula.herbs)
            herbs.insert(herb.name);
    const QStringList rows = QString(data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    const auto fail = [&table](int number, const QString &what) {
        table.errors << QStringLiteral("synonyms.txt:%1: %2").arg(number).arg(what);
    };
    QSet<QString> standard;
    for (int number = 1; number <= rows.size(); ++number) {
        const QString row = rows[number - 1].trimmed();
        if (row.isEmpty() || row.startsWith(u'#'))
            continue;
        static const QRegularExpression comment(QStringLiteral("\\s#"));
        const QRegularExpressionMatch match = comment.match(row);
        const QString entry = match.hasMatch() ? row.left(match.capturedStart()).trimmed() : row;
        const QString reason = match.hasMatch() ? row.mid(match.capturedEnd()).trimmed() : QString();
        const qsizetype colon = entry.indexOf(u':');
        if (colon <= 0) {
            fail(number, QStringLiteral("no ':' after the standard name"));
            continue;
        }
        Synonym synonym{entry.left(colon).trimmed(), entry.mid(colon + 1).trimmed().split(u'、', Qt::SkipEmptyParts), reason};
        for (QString &alias : synonym.aliases)
            alias = alias.trimmed();
        if (reason.isEmpty()) {
            fail(number, QStringLiteral("%1: say why (after '#')").arg(synonym.herb));
            continue;
        }
        if (!herbs.contains(synonym.herb)) {
            fail(number, QStringLiteral("%1 is no herb of the data").arg(synonym.herb));
            continue;
        }
        if (standard.contains(synonym.herb)) {
            fail(number, QStringLiteral("%1 has a line already").arg(synonym.herb));
            continue;
        }
        bool ok = !synonym.aliases.isEmpty();
        if (!ok)
            fail(number, QStringLiteral("%1: no other name").arg(synonym.herb));
        for (const QString &alias : std::as_const(synonym.aliases)) {
            if (herbs.contains(alias)) {
                fail(number, QStringLiteral("%1 is a herb's standard name, not another name of %2").arg(alias, synonym.herb));
                ok = false;
            } else if (alias.contains(QRegularExpression(QStringLiteral("[\\s:#|=~@+]"))) || synonym.aliases.count(alias) > 1) {
                fail(number, QStringLiteral("cannot read %1").arg(alias));
                ok = false;
            }
        }
        if (!ok)
            continue;
        standard.insert(synonym.herb);
        for (const QString &alias : std::as_const(synonym.aliases))
            table.byAlias[alias] << synonym.herb;
        table.synonyms.append(synonym);
    }
}

} // namespace

QString Herb::Shown() const
{
    QString shown = name;
    if (!alternatives.isEmpty()) {
        QStringList others;
        for (const Alternative &alternative : alternatives)
            others << (alternative.source ? QStringLiteral("原方") : QStringLiteral("或用")) + alternative.name;
        shown += u'（' + others.join(u'，') + u'）';
    }
    return shown;
}

Table Read(const QString &data, const QString &fullText, const QString &synonyms)
{
    Table table;
    const QString text = QString(fullText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const TextIndex::Index index = TextIndex::Read(text);
    // Which formulas of the text stand in the 增辑 part of their category.
    QList<bool> added(index.formulas.size(), false);
    bool marker = false;
    for (int line = 0, formula = 0; line < index.lines.size(); ++line) {
        const TextIndex::LineKind kind = index.lines[line].kind;
        if (kind == TextIndex::LineKind::Heading || kind == TextIndex::LineKind::Appendix)
            marker = false;
        else if (kind == TextIndex::LineKind::Marker)
            marker = true;
        while (formula < index.formulas.size() && index.formulas[formula].line == line)
            added[formula++] = marker;
    }

    const auto fail = [&table](int number, const QString &what) {
        table.errors << QStringLiteral("composition.txt:%1: %2").arg(number).arg(what);
    };

    // First every line as it stands: its formula, and what each token names
    // in the verse it describes.
    QList<Row> rows;
    QSet<QString> keys;
    QString category;
    int current = -1;    // the formula of the text whose verse the lines describe
    QList<Span> claimed; // herb spans of that verse so far
    const QStringList lines = QString(data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (int number = 1; number <= lines.size(); ++number) {
        QString line = lines[number - 1].trimmed();
        if (line.startsWith(QStringLiteral("## "))) {
            category = line.mid(3).trimmed();
            current = -1;
            continue;
        }
        // A comment begins with '#' at the start or after a space; a '#'
        // right after a written form says which of its occurrences.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#"));
        if (const QRegularExpressionMatch match = comment.match(line); match.hasMatch())
            line.truncate(match.capturedStart());
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(u':');
        if (colon <= 0) {
            fail(number, QStringLiteral("no ':' after the formula's name"));
            continue;
        }
        QString head = line.left(colon).trimmed();
        const QStringList tokens = line.mid(colon + 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        Row row;
        row.number = number;
        Formula &formula = row.formula;
        formula.category = category;
        // NAME: a formula of the text; NAME<BASE: one its verse defines on
        // BASE; NAME<: one its verse names and lists in full.
        bool named = false;
        if (const qsizetype lt = head.indexOf(u'<'); lt > 0) {
            row.baseName = head.mid(lt + 1).trimmed();
            head = head.left(lt).trimmed();
            named = true;
        }
        formula.name = head;
        formula.key = category + u'/' + head;
        if (!named) {
            current = -1;
            claimed.clear();
            for (int i = 0; i < index.formulas.size(); ++i)
                if (index.formulas[i].name == head && index.Key(i) == formula.key)
                    current = i;
            if (current < 0) {
                fail(number, QStringLiteral("no formula %1 in the text").arg(formula.key));
                continue;
            }
        } else if (current < 0) {
            fail(number, QStringLiteral("%1 is derived before any formula of the text").arg(head));
            continue;
        }
        if (keys.contains(formula.key)) {
            fail(number, QStringLiteral("%1 is described twice").arg(formula.key));
            continue;
        }
        const TextIndex::Formula &of = index.formulas[current];
        formula.text = current;
        formula.added = added[current];
        formula.number = TitleNumber(QStringView(text).mid(index.lines[of.line].start, index.lines[of.line].length));
        formula.inVerseOf = named;

        // A place in the verse for `written`: the one said, or the only one.
        const auto place = [&](const Written &written) -> std::optional<Span> {
            const QList<Span> places = Places(index, text, of.verses, written.text);
            if (places.isEmpty()) {
                fail(number, QStringLiteral("%1: 「%2」 is not in the verse").arg(head, written.text));
                return std::nullopt;
            }
            if (written.occurrence == 0 && places.size() > 1) {
                fail(number, QStringLiteral("%1: 「%2」 stands %3 times in the verse: say which (#n)")
                                 .arg(head, written.text)
                                 .arg(places.size()));
                return std::nullopt;
            }
            if (written.occurrence > places.size()) {
                fail(number, QStringLiteral("%1: 「%2」 stands only %3 times in the verse")
                                 .arg(head, written.text)
                                 .arg(places.size()));
                return std::nullopt;
            }
            return places[std::max(1, written.occurrence) - 1];
        };
        // A derived formula may name again what its verse already ties to
        // its base's herbs (败毒散's 姜 and 薄荷, from 人参败毒散's line).
        const auto claim = [&](const Span &span, const QString &what) {
            if (named && claimed.contains(span))
                return true;
            for (const Span &other : std::as_const(claimed))
                if (other.line == span.line && other.column < span.column + span.length
                    && span.column < other.column + other.length) {
                    fail(number, QStringLiteral("%1: 「%2」 overlaps another herb's characters").arg(head, what));
                    return false;
                }
            claimed.append(span);
            return true;
        };

        bool ok = true;
        for (const QString &token : tokens) {
            Item item;
            // 名=W names this formula, 名@OTHER=W another.
            if (token.startsWith(QStringLiteral("名="))
                || (token.startsWith(QStringLiteral("名@")) && token.indexOf(u'=') > 2)) {
                const qsizetype equals = token.indexOf(u'=');
                item.kind = Item::Kind::Name;
                item.formula = equals == 1 ? formula.key : token.mid(2, equals - 2);
                item.span = place(ParseWritten(token.mid(equals + 1)));
                if (!item.span)
                    ok = false;
                else
                    formula.names.append({*item.span, item.formula});
                row.items.append(item);
                continue;
            }
            QString body = token;
            if (body.front() == u'+' || body.front() == u'-') {
                item.sign = body.front();
                body.remove(0, 1);
            }
            if (!item.sign.isNull() && !named) {
                fail(number, QStringLiteral("%1: only a formula built on another adds or takes away: %2").arg(head, token));
                ok = false;
                continue;
            }
            const qsizetype equals = body.indexOf(u'=');
            const QString names = equals >= 0 ? body.left(equals) : body;
            const QString writtenToken = equals >= 0 ? body.mid(equals + 1) : names;
            if (names.startsWith(u'@')) {
                // Another formula's herbs, named in the verse by `writtenToken`.
                if (item.sign != u'+' || row.baseName.isEmpty()) {
                    fail(number, QStringLiteral("%1: only a formula built on another takes another's herbs (+@): %2")
                                     .arg(head, token));
                    ok = false;
                    continue;
                }
                item.kind = Item::Kind::Whole;
                item.formula = names.mid(1);
                if (equals >= 0 && writtenToken != u'~') {
                    item.span = place(ParseWritten(writtenToken));
                    if (!item.span)
                        ok = false;
                    else
                        formula.names.append({*item.span, item.formula});
                }
                row.items.append(item);
                continue;
            }
            if (named && row.baseName.isEmpty() && !item.sign.isNull()) {
                fail(number, QStringLiteral("%1: only a formula built on another adds or takes away: %2").arg(head, token));
                ok = false;
                continue;
            }
            const QStringList list = names.split(u'、');
            if (list.isEmpty() || (equals < 0 && list.size() > 1)) {
                fail(number, QStringLiteral("%1: cannot read %2").arg(head, token));
                ok = false;
                continue;
            }
            bool read = true;
            for (const QString &name : list) {
                Herb herb;
                QString why;
                if (!ParseHerbName(name, herb, why)) {
                    fail(number, QStringLiteral("%1: %2").arg(head, why));
                    read = false;
                    break;
                }
                item.herbs.append(herb);
            }
            if (!read) {
                ok = false;
                continue;
            }
            if (item.sign == u'-' && std::any_of(item.herbs.cbegin(), item.herbs.cend(), [](const Herb &h) {
                    return h.adjunct || !h.alternatives.isEmpty();
                })) {
                fail(number, QStringLiteral("%1: what is taken away is named only: %2").arg(head, token));
                ok = false;
                continue;
            }
            if (writtenToken == u'~') {
                item.untied = true;
            } else {
                const Written w = equals >= 0 ? ParseWritten(writtenToken) : Written{item.herbs.first().name, 0};
                const std::optional<Span> span = place(w);
                if (!span || !claim(*span, w.text)) {
                    ok = false;
                    continue;
                }
                item.span = span;
                for (Herb &herb : item.herbs) {
                    herb.written = w.text;
                    herb.span = span;
                }
            }
            row.items.append(item);
        }
        if (ok) {
            keys.insert(formula.key);
            rows.append(row);
        }
    }

    // A formula by its key, or by its name: in `category` first, else the
    // only one of that name; -1 for none.
    QHash<QString, int> rowByKey, rowByName; // a name of two formulas: -1
    for (int i = 0; i < rows.size(); ++i) {
        rowByKey.insert(rows[i].formula.key, i);
        const auto it = rowByName.constFind(rows[i].formula.name);
        rowByName.insert(rows[i].formula.name, it == rowByName.cend() ? i : -1);
    }
    const auto lookup = [&rowByKey, &rowByName](const QString &category, const QString &name) {
        if (name.contains(u'/'))
            return rowByKey.value(name, -1);
        if (const auto it = rowByKey.constFind(category + u'/' + name); it != rowByKey.cend())
            return *it;
        return rowByName.value(name, -1);
    };

    // Then each formula's herbs: a derived one's from its base and the
    // formulas it joins, which may stand anywhere in the data, first.
    std::function<bool(int)> resolve = [&](int r) -> bool {
        Row &row = rows[r];
        if (row.state == Row::State::Done)
            return true;
        if (row.state == Row::State::Failed)
            return false;
        Formula &formula = row.formula;
        const QString &head = formula.name;
        if (row.state == Row::State::Resolving) {
            fail(row.number, QStringLiteral("%1 is built on itself, through its bases").arg(head));
            return false;
        }
        row.state = Row::State::Resolving;
        const auto failed = [&row] {
            row.state = Row::State::Failed;
            return false;
        };
        QList<Herb> herbs;
        if (row.baseName.isEmpty()) {
            for (const Item &item : std::as_const(row.items))
                if (item.kind == Item::Kind::Herbs)
                    herbs += item.herbs;
            // The verse's order, then those it does not name.
            std::stable_sort(herbs.begin(), herbs.end(), [](const Herb &a, const Herb &b) {
                if (a.span.has_value() != b.span.has_value())
                    return a.span.has_value();
                if (!a.span)
                    return false;
                return std::pair(a.span->line, a.span->column) < std::pair(b.span->line, b.span->column);
            });
        } else {
            const QList<int> &verses = index.formulas[formula.text].verses;
            // Where this line's verse names formula `key` (by 名@ or +@), if it does.
            const auto namedHere = [&](const QString &key) -> std::optional<Span> {
                for (const Item &item : std::as_const(row.items))
                    if ((item.kind == Item::Kind::Name || item.kind == Item::Kind::Whole) && item.span) {
                        const int other = lookup(formula.category, item.formula);
                        if (other >= 0 && rows[other].formula.key == key)
                            return item.span;
                    }
                return std::nullopt;
            };
            // What another formula brings: its herbs less its adjuncts, tied
            // here only where this verse names that formula.
            const auto brought = [&](const Formula &from) {
                QList<Herb> list;
                const std::optional<Span> there = namedHere(from.key);
                for (Herb herb : from.herbs) {
                    if (herb.adjunct)
                        continue;
                    herb.alternatives.clear();
                    if (herb.span && !verses.contains(herb.span->line)) {
                        herb.span = there;
                        herb.written = there ? text.mid(index.lines[there->line].start + there->column, there->length)
                                             : QString();
                    }
                    list.append(herb);
                }
                return list;
            };
            const int b = lookup(formula.category, row.baseName);
            if (b < 0) {
                fail(row.number, QStringLiteral("%1: no formula %2 to build on").arg(head, row.baseName));
                return failed();
            }
            if (!resolve(b)) // said where it failed
                return failed();
            formula.base = rows[b].formula.key;
            herbs = brought(rows[b].formula);
            bool ok = true;
            const auto has = [&herbs](const QString &name) {
                return std::find_if(herbs.begin(), herbs.end(), [&name](const Herb &h) { return h.name == name; });
            };
            for (const Item &item : std::as_const(row.items))
                if (item.kind == Item::Kind::Herbs && item.sign == u'-')
                    for (const Herb &taken : item.herbs) {
                        if (const auto it = has(taken.name); it == herbs.end()) {
                            fail(row.number, QStringLiteral("%1: takes away %2, which %3 has not").arg(head, taken.name, row.baseName));
                            ok = false;
                        } else {
                            herbs.erase(it);
                        }
                        formula.minus.append(taken);
                    }
            for (const Item &item : std::as_const(row.items)) {
                if (item.kind != Item::Kind::Whole)
                    continue;
                const int other = lookup(formula.category, item.formula);
                if (other < 0)
                    fail(row.number, QStringLiteral("%1: no formula %2 to take the herbs of").arg(head, item.formula));
                if (other < 0 || !resolve(other)) {
                    ok = false;
                    continue;
                }
                for (const Herb &herb : brought(rows[other].formula))
                    if (has(herb.name) == herbs.end())
                        herbs.append(herb);
                formula.joined << rows[other].formula.key;
            }
            for (const Item &item : std::as_const(row.items))
                if (item.kind == Item::Kind::Herbs && item.sign == u'+')
                    for (const Herb &more : item.herbs) {
                        if (has(more.name) != herbs.end()) {
                            fail(row.number, QStringLiteral("%1: adds %2, which it has already").arg(head, more.name));
                            ok = false;
                        } else {
                            herbs.append(more);
                            formula.plus.append(more);
                        }
                    }
            // A herb it has said again: tied to this verse's characters, or
            // not, an adjunct here, its alternatives here.
            for (const Item &item : std::as_const(row.items))
                if (item.kind == Item::Kind::Herbs && item.sign.isNull())
                    for (const Herb &again : item.herbs) {
                        if (const auto it = has(again.name); it == herbs.end()) {
                            fail(row.number, QStringLiteral("%1: names %2, which it has not from %3 (add it with +)")
                                                 .arg(head, again.name, row.baseName));
                            ok = false;
                        } else {
                            *it = again;
                        }
                    }
            if (!ok)
                return failed();
        }
        QStringList seen;
        for (const Herb &herb : std::as_const(herbs)) {
            if (seen.contains(herb.name)) {
                fail(row.number, QStringLiteral("%1: %2 twice").arg(head, herb.name));
                return failed();
            }
            seen << herb.name;
        }
        formula.herbs = herbs;
        row.state = Row::State::Done;
        return true;
    };
    for (int r = 0; r < rows.size(); ++r)
        if (resolve(r)) {
            table.byKey.insert(rows[r].formula.key, int(table.formulas.size()));
            table.formulas.append(rows[r].formula);
        }
    // What the verses' names name, now that every formula is known.
    for (Formula &formula : table.formulas)
        for (Named &named : formula.names) {
            if (named.formula == formula.key)
                continue;
            const int other = lookup(formula.category, named.formula);
            if (other >= 0 && table.byKey.contains(rows[other].formula.key))
                named.formula = rows[other].formula.key;
            else
                table.errors << QStringLiteral("composition.txt: %1 names %2, which is not described")
                                    .arg(formula.key, named.formula);
        }
    table.index = index;
    table.text = text;
    ReadSynonyms(table, synonyms);
    return table;
}

const Table &BuiltIn()
{
    static const Table table = [] {
        QFile data(QStringLiteral(":/content/composition.txt"));
        QFile text(QStringLiteral(":/content/fulltext.txt"));
        QFile synonyms(QStringLiteral(":/content/synonyms.txt"));
        data.open(QIODevice::ReadOnly);
        text.open(QIODevice::ReadOnly);
        synonyms.open(QIODevice::ReadOnly);
        return Read(QString::fromUtf8(data.readAll()), QString::fromUtf8(text.readAll()),
                    QString::fromUtf8(synonyms.readAll()));
    }();
    return table;
}

QStringList Lines(const QList<const Formula *> &described, const Table &table)
{
    const auto join = [](const QList<Herb> &herbs, int inVerse = -1, int adjunct = -1) {
        QStringList list;
        for (const Herb &herb : herbs)
            if ((inVerse < 0 || herb.span.has_value() == bool(inVerse)) && (adjunct < 0 || herb.adjunct == bool(adjunct)))
                list << herb.Shown();
        return list.join(u'、');
    };
    QStringList lines;
    for (const Formula *formula : described) {
        const Formula *base = table.Find(formula->base);
        if (!formula->Derived()) {
            QString line = QStringLiteral("组成：") + join(formula->herbs, 1);
            const QString unsaid = join(formula->herbs, 0);
            if (!unsaid.isEmpty())
                line += QStringLiteral("；诗中未言：") + unsaid;
            lines << line;
        } else if (base) {
            // 六君子汤：四君子汤加半夏、陈皮（...；用法：生姜、大枣）;
            // 八珍汤：四物汤合四君子汤（...）. What the directions add is
            // said apart: it is no part of how the verse builds it.
            QString how = base->name;
            for (const QString &key : formula->joined)
                if (const Formula *other = table.Find(key))
                    how += QStringLiteral("合") + other->name;
            if (!formula->minus.isEmpty())
                how += QStringLiteral("去") + join(formula->minus);
            if (const QString added = join(formula->plus, -1, 0); !added.isEmpty())
                how += (formula->minus.isEmpty() ? QStringLiteral("加") : QStringLiteral("，加")) + added;
            QString herbs = join(formula->herbs, -1, 0);
            if (const QString directions = join(formula->herbs, -1, 1); !directions.isEmpty())
                herbs += QStringLiteral("；用法：") + directions;
            lines << QStringLiteral("%1：%2（%3）").arg(formula->name, how, herbs);
        } else {
            lines << formula->name + u'：' + join(formula->herbs);
        }
    }
    return lines;
}

QString Csv(const Table &table, const QString &category)
{
    QString out = QStringLiteral("category,section,number,formula,kind,base,herb,written,line,column,in_verse\r\n");
    for (const Formula &formula : table.formulas) {
        if (!category.isEmpty() && formula.category != category)
            continue;
        const Formula *base = formula.Derived() ? table.Find(formula.base) : nullptr;
        for (const Herb &herb : formula.herbs) {
            const QStringList row = {
                Field(formula.category),
                formula.added ? QStringLiteral("增辑") : QStringLiteral("正文"),
                Field(formula.number),
                Field(formula.name),
                formula.Derived() ? QStringLiteral("derived") : QStringLiteral("main"),
                base ? Field(base->name) : QString(),
                Field(herb.name),
                Field(herb.written),
                herb.span ? QString::number(herb.span->line + 1) : QString(),
                herb.span ? QString::number(herb.span->column + 1) : QString(),
                herb.span ? QStringLiteral("1") : QStringLiteral("0"),
            };
            out += row.join(u',') + QStringLiteral("\r\n");
        }
    }
    return out;
}

} // namespace Composition
