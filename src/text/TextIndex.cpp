#include "TextIndex.h"

#include <algorithm>

namespace TextIndex {

namespace {

const QChar Ideographic = QChar(0x3001);   // 、 after a heading's ordinal
const QChar FullStop = QChar(0xFF0E);      // ． after a title's number
const QChar FullColon = QChar(0xFF1A);     // ： after 附

bool IsChineseNumeral(QChar c)
{
    return QStringView(u"一二三四五六七八九十百").contains(c);
}

// Offset of the name in a heading line, or -1.
qsizetype HeadingNameOffset(QStringView line)
{
    if (!line.startsWith(u">>>>>>"))
        return -1;
    qsizetype i = 6;
    while (i < line.size() && IsChineseNumeral(line[i]))
        ++i;
    if (i == 6 || i >= line.size() || line[i] != Ideographic || i + 1 >= line.size())
        return -1;
    return i + 1;
}

qsizetype TitleNameOffset(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] >= u'0' && line[i] <= u'9')
        ++i;
    if (i == 0 || i >= line.size() || (line[i] != FullStop && line[i] != u'.') || i + 1 >= line.size())
        return -1;
    return i + 1;
}

} // namespace

LineKind KindOf(QStringView line)
{
    if (line.isEmpty())
        return LineKind::Blank;
    if (HeadingNameOffset(line) >= 0)
        return LineKind::Heading;
    if (TitleNameOffset(line) >= 0)
        return LineKind::Title;
    if (line == u"增辑")
        return LineKind::Marker;
    if (line.size() > 2 && line[0] == u'附' && line[1] == FullColon)
        return LineKind::Appendix;
    if (line.startsWith(u">>>>>>"))
        return LineKind::Other;
    return LineKind::Verse;
}

QStringView TitleName(QStringView line)
{
    const qsizetype offset = TitleNameOffset(line);
    return offset < 0 ? QStringView() : line.mid(offset);
}

QStringView AppendixName(QStringView line)
{
    if (KindOf(line) != LineKind::Appendix)
        return {};
    QStringView name = line.mid(2);
    // An ordinal in brackets of either width: (一) or （一）.
    if (name.startsWith(u'(') || name.startsWith(u'\uFF08')) {
        for (qsizetype i = 1; i + 1 < name.size(); ++i)
            if (name[i] == u')' || name[i] == u'\uFF09')
                return name.mid(i + 1);
    }
    return name;
}

Index Read(QStringView text)
{
    Index index;
    index.lines.reserve(text.count(u'\n') + 1);
    int formula = -1; // the formula whose verse lines come next, if any
    qsizetype start = 0;
    while (true) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        const QStringView content = text.mid(start, end - start);
        Line line{int(start), int(end - start), KindOf(content)};
        const int number = int(index.lines.size());
        switch (line.kind) {
        case LineKind::Heading: {
            const qsizetype offset = HeadingNameOffset(content);
            index.categories.append({content.mid(offset).toString(), number, int(start + offset), -1});
            formula = -1;
            break;
        }
        case LineKind::Title: {
            const qsizetype offset = TitleNameOffset(content);
            const int category = int(index.categories.size()) - 1;
            formula = int(index.formulas.size());
            index.formulas.append({content.mid(offset).toString(), number, int(start + offset), category, {}});
            if (category >= 0 && index.categories[category].firstFormula < 0)
                index.categories[category].firstFormula = formula;
            break;
        }
        case LineKind::Appendix: {
            const QStringView name = AppendixName(content);
            index.categories.append({name.toString(), number, int(start + (name.data() - content.data())), -1, true});
            formula = -1;
            break;
        }
        case LineKind::Verse:
            if (formula >= 0)
                index.formulas[formula].verses.append(number);
            else
                line.kind = LineKind::Other; // a line of verse outside any formula
            break;
        default:
            formula = -1;
            break;
        }
        index.lines.append(line);
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return index;
}

int Index::LineAt(int position) const
{
    const auto after = std::upper_bound(lines.cbegin(), lines.cend(), position,
                                        [](int p, const Line &line) { return p < line.start; });
    return after == lines.cbegin() ? 0 : int(after - lines.cbegin()) - 1;
}

int Index::FormulaAt(int line) const
{
    // The last formula whose title is at or above the line.
    const auto after = std::upper_bound(formulas.cbegin(), formulas.cend(), line,
                                        [](int l, const Formula &f) { return l < f.line; });
    if (after == formulas.cbegin())
        return -1;
    const Formula &formula = *(after - 1);
    const int last = formula.verses.isEmpty() ? formula.line : formula.verses.last();
    return line <= last ? int(after - formulas.cbegin()) - 1 : -1;
}

int Index::CategoryAt(int line) const
{
    const auto after = std::upper_bound(categories.cbegin(), categories.cend(), line,
                                        [](int l, const Category &c) { return l < c.line; });
    return int(after - categories.cbegin()) - 1;
}

int Index::TopLineFor(int line) const
{
    const int formula = FormulaAt(line);
    return formula >= 0 ? formulas[formula].line : line;
}

int Index::FormulaNear(int line) const
{
    if (formulas.isEmpty())
        return -1;
    const int holding = FormulaAt(line);
    if (holding >= 0)
        return holding;
    const auto after = std::upper_bound(formulas.cbegin(), formulas.cend(), line,
                                        [](int l, const Formula &f) { return l < f.line; });
    return after == formulas.cend() ? int(formulas.size()) - 1 : int(after - formulas.cbegin());
}

QString Index::Key(int formula) const
{
    const Formula &f = formulas[formula];
    return f.category >= 0 ? categories[f.category].name + QLatin1Char('/') + f.name : f.name;
}

} // namespace TextIndex
