// Reciting a verse line from memory: the line hidden behind a mask of its own
// shape, and what was typed checked against it.
#pragma once

#include <QList>
#include <QString>

namespace Recitation {

// The sign that stands for one hidden character.
inline constexpr char16_t MaskSign = u'□';

// Whether a character is compared: spaces and punctuation, of either width,
// are not.
bool Counts(char32_t c);

// `line` hidden: one mask sign for every character that counts, spaces and
// punctuation kept, so the line keeps its length and rhythm.
QString Mask(QStringView line);
// The mask with the first character of each half-line (either side of the
// ideographic space) shown: 四□□□□□□　参□□□□□□.
QString MaskWithFirsts(QStringView line);

// One character of a checked line as it is shown.
struct Cell
{
    enum Kind {
        Plain,   // a space or punctuation of the line, not compared
        Right,   // recalled
        Wrong,   // something else was typed in its place: `typed`
        Missing, // left out
        Extra,   // typed where the line has nothing
    };
    Kind kind = Plain;
    char32_t character = 0; // the line's character; for Extra, the typed one
    char32_t typed = 0;     // Wrong: what was typed instead
    int number = 0;         // the character's place among the line's compared ones, from 1
};

struct Check
{
    QList<Cell> cells;
    int wrong = 0;
    int missing = 0;
    int extra = 0;      // extra characters typed, shown or not
    int extraShown = 0; // those of them among the cells
    bool Correct() const { return wrong == 0 && missing == 0 && extra == 0; }
};

// At most this many extra characters are shown; the rest are counted.
inline constexpr int MaxExtraShown = 32;

// Compares `typed` with `line`, character by character in order after
// dropping what does not count from both, aligning them the way that needs
// the fewest changes (so one character left out does not make every one after
// it wrong).
// `also`, when given, is another form of what was typed, character for
// character (the simplified form of traditional characters): a character is
// right when either form of it is.
Check Compare(QStringView line, QStringView typed, QStringView also = {});

// What a screen reader says of the marks, e.g. "第3字应为「术」".
QString Describe(const Check &check);

// Rich text `html` with its spaces kept as they are (the ideographic space
// between a verse line's halves would otherwise become a narrow one).
QString Pre(const QString &html);

// The checked line as rich text: wrong and missing characters coloured and
// underlined, extra ones struck out.
QString Html(const Check &check);
// The same a cell at a time, and the sign that more extra characters were
// typed than are shown (empty when none were).
QString CellHtml(const Cell &cell);
QString MoreExtraHtml(const Check &check);
// What the marks of a checked line mean, each shown as it is drawn.
QString LegendHtml();

} // namespace Recitation
