// The composition data as it falls in a text box's text, which the user may
// have edited: a formula of the box whose verse is as the built-in one has its
// spans, shifted to where the verse now stands; one whose verse changed has
// none (never a span on the wrong characters).
#pragma once

#include "Composition.h"

#include <QHash>

class QTextDocument;

#include <optional>

namespace Composition {

class Placement;

// The book's data placed in `document`'s text: one for each document, made
// on first use and again after each edit, shared by all that ask (the
// tooltip, the 组成 window, the practice, the find, the herb index).
const Placement &PlacementOf(const QTextDocument *document);

class Placement
{
public:
    Placement(const Table &table, const QString &text);

    // What the characters at `position` of the text name.
    struct Found
    {
        int start = -1, length = 0; // the herb's characters, or else the name's
        QStringList herbs;          // the herbs they name, in standard names
        QString written;            // the characters
        QString formula;            // the key of the formula a name there names, if any
        int nameStart = -1, nameLength = 0;
    };
    std::optional<Found> At(int position) const;

    const TextIndex::Index &Index() const { return index_; }
    const QString &Text() const { return text_; }
    // The formula of the box at `line` (holding it, or the next), -1 for none.
    int FormulaNear(int line) const { return index_.FormulaNear(line); }
    // The formulas described for the box's formula `formula`: its own, then
    // those its verse defines.
    QList<const Formula *> Described(int formula) const;
    // Whether the box's formula `formula` has its verse as the book has it.
    bool Intact(int formula) const;
    // Where a span of the built-in text is in the box: its offset, when its
    // verse is intact there.
    std::optional<int> Where(const Span &span) const;

private:
    const Table &table_;
    QString text_;
    TextIndex::Index index_;
    QList<int> builtIn_;          // the box's formula -> the built-in one, -1 when none or changed
    QHash<int, int> lines_;       // a built-in verse line -> the box's line, for intact verses
    struct Mark
    {
        Span span; // in the box
        QStringList herbs;
        QString formula; // a name's formula
    };
    QHash<int, QList<Mark>> marks_; // the box's line -> what stands on it
};

} // namespace Composition
