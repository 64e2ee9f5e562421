#include "Placement.h"

#include <QTextDocument>

#include <memory>

namespace Composition {

namespace {

// The placement of a document's text, kept as a child of the document so
// that it goes with it; found again by its name.
QString PlacedName()
{
    return QStringLiteral("brevandil-composition-placement");
}

class PlacedText : public QObject
{
public:
    explicit PlacedText(QTextDocument *document)
        : QObject(document)
    {
        setObjectName(PlacedName());
    }
    int revision = -1;
    std::unique_ptr<Placement> placement;
};

QStringView LineOf(const TextIndex::Index &index, QStringView text, int line)
{
    return text.mid(index.lines[line].start, index.lines[line].length);
}

} // namespace

Placement::Placement(const Table &table, const QString &text)
    : table_(table)
    , text_(text)
    , index_(TextIndex::Read(text))
{
    // The built-in formulas by their lasting names.
    QHash<QString, int> builtInKeys;
    for (int i = 0; i < table.index.formulas.size(); ++i)
        builtInKeys.insert(table.index.Key(i), i);
    builtIn_.fill(-1, index_.formulas.size());
    for (int i = 0; i < index_.formulas.size(); ++i) {
        const int b = builtInKeys.value(index_.Key(i), -1);
        if (b < 0)
            continue;
        const QList<int> &mine = index_.formulas[i].verses, &book = table.index.formulas[b].verses;
        bool same = mine.size() == book.size();
        for (qsizetype k = 0; same && k < mine.size(); ++k)
            same = LineOf(index_, text, mine[k]) == LineOf(table.index, table.text, book[k]);
        if (!same)
            continue;
        builtIn_[i] = b;
        for (qsizetype k = 0; k < mine.size(); ++k)
            lines_.insert(book[k], mine[k]);
    }
    // Each span once, with every herb it names.
    QHash<QPair<int, int>, int> herbMark; // (box line, column) -> index in marks_[line]
    const auto mark = [this](const Span &span) -> std::optional<Span> {
        const auto line = lines_.constFind(span.line);
        if (line == lines_.cend())
            return std::nullopt;
        return Span{*line, span.column, span.length};
    };
    for (const Formula &formula : table.formulas) {
        for (const QList<Herb> *list : {&formula.herbs, &formula.minus})
            for (const Herb &herb : *list) {
                if (!herb.span)
                    continue;
                const auto at = mark(*herb.span);
                if (!at)
                    continue;
                QList<Mark> &here = marks_[at->line];
                const QPair<int, int> key(at->line, at->column);
                const auto found = herbMark.constFind(key);
                if (found == herbMark.cend()) {
                    herbMark.insert(key, int(here.size()));
                    here.append({*at, {herb.name}, {}});
                } else if (!here[*found].herbs.contains(herb.name)) {
                    here[*found].herbs.append(herb.name);
                }
            }
        for (const Named &named : formula.names)
            if (const auto at = mark(named.span))
                marks_[at->line].append({*at, {}, named.formula});
    }
}

const Placement &PlacementOf(const QTextDocument *document)
{
    auto *mutableDocument = const_cast<QTextDocument *>(document);
    auto *placed = static_cast<PlacedText *>(mutableDocument->findChild<QObject *>(PlacedName(), Qt::FindDirectChildrenOnly));
    if (!placed)
        placed = new PlacedText(mutableDocument);
    if (!placed->placement || placed->revision != document->revision()) {
        placed->placement = std::make_unique<Placement>(BuiltIn(), document->toPlainText());
        placed->revision = document->revision();
    }
    return *placed->placement;
}

std::optional<Placement::Found> Placement::At(int position) const
{
    if (position < 0 || index_.lines.isEmpty())
        return std::nullopt;
    const int line = index_.LineAt(position);
    const int column = position - index_.lines[line].start;
    Found found;
    for (const Mark &m : marks_.value(line)) {
        if (column < m.span.column || column >= m.span.column + m.span.length)
            continue;
        const int start = index_.lines[line].start + m.span.column;
        if (!m.herbs.isEmpty()) {
            found.start = start;
            found.length = m.span.length;
            found.herbs = m.herbs;
        } else if (found.formula.isEmpty()) {
            found.formula = m.formula;
            found.nameStart = start;
            found.nameLength = m.span.length;
        }
    }
    if (found.herbs.isEmpty() && found.formula.isEmpty())
        return std::nullopt;
    if (found.start < 0) {
        found.start = found.nameStart;
        found.length = found.nameLength;
    }
    found.written = text_.mid(found.start, found.length);
    return found;
}

QList<const Formula *> Placement::Described(int formula) const
{
    QList<const Formula *> described;
    if (formula < 0 || formula >= index_.formulas.size())
        return described;
    // By the built-in formula with the same lasting name, intact or not.
    const QString key = index_.Key(formula);
    int book = builtIn_.value(formula, -1);
    for (int i = 0; book < 0 && i < table_.index.formulas.size(); ++i)
        if (table_.index.Key(i) == key)
            book = i;
    if (book < 0)
        return described;
    for (const Formula &f : table_.formulas)
        if (f.text == book)
            described.append(&f);
    return described;
}

bool Placement::Intact(int formula) const
{
    return builtIn_.value(formula, -1) >= 0;
}

std::optional<int> Placement::Where(const Span &span) const
{
    const auto line = lines_.constFind(span.line);
    if (line == lines_.cend())
        return std::nullopt;
    return index_.lines[*line].start + span.column;
}

} // namespace Composition
