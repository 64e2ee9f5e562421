// The structure of the full text, read from the text as it stands: category
// headings, formula titles, verse lines and the lines between them.
#pragma once

#include <QList>
#include <QString>

namespace TextIndex {

enum class LineKind { Heading, Title, Verse, Marker, Appendix, Blank, Other };

struct Line
{
    int start = 0;  // offset of the line's first character in the text
    int length = 0; // without the line break
    LineKind kind = LineKind::Other;
};

// A category under its heading, or one of the appendix groups that follow
// the categories (附：(一)便用杂方 is the group 便用杂方).
struct Category
{
    QString name;     // e.g. 补益之剂
    int line = 0;     // the heading line
    int nameStart = 0; // offset of the name in the text
    int firstFormula = -1; // index of its first formula, -1 when it has none
    bool appendix = false; // an appendix group, not a heading
};

struct Formula
{
    QString name;      // e.g. 四君子汤
    int line = 0;      // the title line
    int nameStart = 0; // offset of the name in the text
    int category = -1; // index of its category or group, -1 above the first heading
    QList<int> verses; // its verse lines, in order
};

struct Index
{
    QList<Line> lines;
    QList<Category> categories;
    QList<Formula> formulas;

    // The offset of line `line`'s first character.
    int LineStart(int line) const { return lines[line].start; }
    // The line that holds offset `position` (a line break belongs to the line it ends).
    int LineAt(int position) const;
    // The formula that holds `line`, or -1: a formula runs from its title to
    // the last of its verse lines.
    int FormulaAt(int line) const;
    // The category or appendix group that holds `line`: the last whose
    // heading is at or above it, or -1 above the first.
    int CategoryAt(int line) const;
    // The line to bring to the top of the view for a place on `line`: the
    // title of the formula holding it (so the whole formula shows), else the
    // line itself.
    int TopLineFor(int line) const;
    // The formula for a reader standing on `line`: the one holding it, else
    // the next one after the line (so on a heading, the category's first),
    // else the last one; -1 when there are none.
    int FormulaNear(int line) const;
    // The formula's lasting name: its group's and its own, as in
    // "攻里之剂/大承气汤"; the name alone above the first heading.
    QString Key(int formula) const;
};

// Reads the structure of `text`, whose lines are separated by "\n" (as a text
// document's plain text gives them). Offsets are the text's UTF-16 offsets.
Index Read(QStringView text);

// What a line of the full text is, from its content alone.
LineKind KindOf(QStringView line);

// The name in a title line ("12．name" or "12.name"), or an empty view.
QStringView TitleName(QStringView line);

// The group's name in an appendix line ("附：(一)便用杂方" gives 便用杂方).
QStringView AppendixName(QStringView line);

} // namespace TextIndex
