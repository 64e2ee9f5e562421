#include "Composition.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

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

// A formula by its key, or by its name: in `category` first, else the only
// one of that name.
const Formula *Resolve(const Table &table, const QString &category, const QString &name)
{
    if (name.contains(u'/'))
        return table.Find(name);
    if (const Formula *same = table.Find(category + u'/' + name))
        return same;
    const Formula *found = nullptr;
    for (const Formula &f : table.formulas)
        if (f.name == name) {
            if (found)
                return nullptr;
            found = &f;
        }
    return found;
}

} // namespace

Table Read(const QString &data, const QString &fullText)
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

    QString category;
    int current = -1;                 // the formula of the text whose verse the lines describe
    QList<Span> claimed;              // herb spans of that verse so far
    const auto fail = [&table](int number, const QString &what) {
        table.errors << QStringLiteral("composition.txt:%1: %2").arg(number).arg(what);
    };
    const QStringList rows = QString(data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(u'\n');
    for (int number = 1; number <= rows.size(); ++number) {
        QString row = rows[number - 1].trimmed();
        if (row.startsWith(QStringLiteral("## "))) {
            category = row.mid(3).trimmed();
            current = -1;
            continue;
        }
        // A comment begins with '#' at the start or after a space; a '#'
        // right after a written form says which of its occurrences.
        static const QRegularExpression comment(QStringLiteral("(^|\\s)#"));
        if (const QRegularExpressionMatch match = comment.match(row); match.hasMatch())
            row.truncate(match.capturedStart());
        row = row.trimmed();
        if (row.isEmpty())
            continue;
        const qsizetype colon = row.indexOf(u':');
        if (colon <= 0) {
            fail(number, QStringLiteral("no ':' after the formula's name"));
            continue;
        }
        QString head = row.left(colon).trimmed();
        const QStringList tokens = row.mid(colon + 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        Formula formula;
        formula.category = category;
        // NAME: a formula of the text; NAME<BASE: one its verse defines on
        // BASE; NAME<: one its verse names and lists in full.
        QString baseName;
        bool named = false;
        if (const qsizetype lt = head.indexOf(u'<'); lt > 0) {
            baseName = head.mid(lt + 1).trimmed();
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
        if (table.byKey.contains(formula.key)) {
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
        const auto claim = [&](const Span &span, const QString &what) {
            for (const Span &other : std::as_const(claimed))
                if (other.line == span.line && other.column < span.column + span.length
                    && span.column < other.column + other.length) {
                    fail(number, QStringLiteral("%1: 「%2」 overlaps another herb's characters").arg(head, what));
                    return false;
                }
            claimed.append(span);
            return true;
        };

        QList<Herb> herbs, plus, minus;
        QStringList withWhole; // +@formula: all of another formula's herbs
        bool ok = true;
        for (const QString &token : tokens) {
            // 名=W names this formula, 名@OTHER=W another.
            if (token.startsWith(QStringLiteral("名="))
                || (token.startsWith(QStringLiteral("名@")) && token.indexOf(u'=') > 2)) {
                const qsizetype equals = token.indexOf(u'=');
                const QString target = equals == 1 ? formula.key : token.mid(2, equals - 2);
                if (const auto span = place(ParseWritten(token.mid(equals + 1))))
                    formula.names.append({*span, target});
                else
                    ok = false;
                continue;
            }
            QString body = token;
            const QChar sign = body.front() == u'+' || body.front() == u'-' ? body.front() : QChar();
            if (!sign.isNull())
                body.remove(0, 1);
            if (sign.isNull() != baseName.isEmpty()) {
                fail(number, sign.isNull()
                                 ? QStringLiteral("%1: a derived formula's herbs are added (+) or taken away (-): %2").arg(head, token)
                                 : QStringLiteral("%1: only a formula built on another adds or takes away: %2").arg(head, token));
                ok = false;
                continue;
            }
            const qsizetype equals = body.indexOf(u'=');
            const QString names = equals >= 0 ? body.left(equals) : body;
            QString writtenToken = equals >= 0 ? body.mid(equals + 1) : names;
            if (names.startsWith(u'@')) {
                // Another formula's herbs, named in the verse by `writtenToken`.
                withWhole << names.mid(1);
                if (equals >= 0 && writtenToken != u'~') {
                    if (const auto span = place(ParseWritten(writtenToken)))
                        formula.names.append({*span, names.mid(1)});
                    else
                        ok = false;
                }
                continue;
            }
            const QStringList list = names.split(u'、', Qt::SkipEmptyParts);
            if (list.isEmpty() || (equals < 0 && list.size() > 1)) {
                fail(number, QStringLiteral("%1: cannot read %2").arg(head, token));
                ok = false;
                continue;
            }
            std::optional<Span> span;
            QString written;
            if (writtenToken != u'~') {
                const Written w = ParseWritten(writtenToken);
                span = place(w);
                if (!span || !claim(*span, w.text)) {
                    ok = false;
                    continue;
                }
                written = w.text;
            }
            for (const QString &name : list) {
                const Herb herb{name, written, span};
                (sign == u'+' ? plus : sign == u'-' ? minus : herbs).append(herb);
            }
        }
        if (!ok)
            continue;

        if (!baseName.isEmpty()) {
            const auto resolve = [&table, &category](const QString &name) { return Resolve(table, category, name); };
            const Formula *base = resolve(baseName);
            if (!base) {
                fail(number, QStringLiteral("%1: no formula %2 before it to build on").arg(head, baseName));
                continue;
            }
            formula.base = base->key;
            herbs = base->herbs;
            for (const Herb &taken : std::as_const(minus)) {
                const auto it = std::find_if(herbs.begin(), herbs.end(), [&taken](const Herb &h) { return h.name == taken.name; });
                if (it == herbs.end()) {
                    fail(number, QStringLiteral("%1: takes away %2, which %3 has not").arg(head, taken.name, baseName));
                    ok = false;
                } else {
                    herbs.erase(it);
                }
            }
            for (const QString &whole : std::as_const(withWhole)) {
                const Formula *other = resolve(whole);
                if (!other) {
                    fail(number, QStringLiteral("%1: no formula %2 before it").arg(head, whole));
                    ok = false;
                    continue;
                }
                for (const Herb &herb : other->herbs)
                    if (std::none_of(herbs.cbegin(), herbs.cend(), [&herb](const Herb &h) { return h.name == herb.name; }))
                        herbs.append(herb);
                formula.joined << other->key;
            }
            for (const Herb &more : std::as_const(plus)) {
                if (std::any_of(herbs.cbegin(), herbs.cend(), [&more](const Herb &h) { return h.name == more.name; })) {
                    fail(number, QStringLiteral("%1: adds %2, which it has already").arg(head, more.name));
                    ok = false;
                } else {
                    herbs.append(more);
                }
            }
            formula.plus = plus;
            formula.minus = minus;
        } else {
            if (!withWhole.isEmpty()) {
                fail(number, QStringLiteral("%1: only a derived formula takes another's herbs (+@)").arg(head));
                ok = false;
            }
            // The verse's order, then those it does not name.
            std::stable_sort(herbs.begin(), herbs.end(), [](const Herb &a, const Herb &b) {
                if (a.span.has_value() != b.span.has_value())
                    return a.span.has_value();
                if (!a.span)
                    return false;
                return std::pair(a.span->line, a.span->column) < std::pair(b.span->line, b.span->column);
            });
        }
        QStringList seen;
        for (const Herb &herb : std::as_const(herbs)) {
            if (seen.contains(herb.name)) {
                fail(number, QStringLiteral("%1: %2 twice").arg(head, herb.name));
                ok = false;
            }
            seen << herb.name;
        }
        if (!ok)
            continue;
        formula.herbs = herbs;
        table.byKey.insert(formula.key, int(table.formulas.size()));
        table.formulas.append(formula);
    }
    // What the verses' names name, now that every formula is known: one
    // may name a formula described further on.
    for (Formula &formula : table.formulas)
        for (Named &named : formula.names) {
            if (named.formula == formula.key)
                continue;
            if (const Formula *target = Resolve(table, formula.category, named.formula))
                named.formula = target->key;
            else
                table.errors << QStringLiteral("composition.txt: %1 names %2, which is not described")
                                    .arg(formula.key, named.formula);
        }
    table.index = index;
    table.text = text;
    return table;
}

const Table &BuiltIn()
{
    static const Table table = [] {
        QFile data(QStringLiteral(":/content/composition.txt"));
        QFile text(QStringLiteral(":/content/fulltext.txt"));
        data.open(QIODevice::ReadOnly);
        text.open(QIODevice::ReadOnly);
        return Read(QString::fromUtf8(data.readAll()), QString::fromUtf8(text.readAll()));
    }();
    return table;
}

QStringList Lines(const QList<const Formula *> &described, const Table &table)
{
    const auto join = [](const QList<Herb> &herbs, int inVerse = -1) {
        QStringList list;
        for (const Herb &herb : herbs)
            if (inVerse < 0 || herb.span.has_value() == bool(inVerse))
                list << herb.name;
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
            // 六君子汤：四君子汤加半夏、陈皮（...）; 八珍汤：四物汤合四君子汤（...）
            QString how = base->name;
            for (const QString &key : formula->joined)
                if (const Formula *other = table.Find(key))
                    how += QStringLiteral("合") + other->name;
            if (!formula->minus.isEmpty())
                how += QStringLiteral("去") + join(formula->minus);
            if (!formula->plus.isEmpty())
                how += (formula->minus.isEmpty() ? QStringLiteral("加") : QStringLiteral("，加")) + join(formula->plus);
            lines << QStringLiteral("%1：%2（%3）").arg(formula->name, how, join(formula->herbs));
        } else {
            lines << formula->name + u'：' + join(formula->herbs);
        }
    }
    return lines;
}

QString Csv(const Table &table)
{
    QString out = QStringLiteral("category,section,number,formula,kind,base,herb,written,line,column,in_verse\r\n");
    for (const Formula &formula : table.formulas) {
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
