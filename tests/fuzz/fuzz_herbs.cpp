// What is in each formula, from any input: the herb index's filter (the
// input's first line) and its checked herbs, the composition data's reader
// (the rest, as data against the built-in text) and the placement of the
// book's data in an edited text (the rest, as the box's text).
#include "FuzzInput.h"
#include "HerbIndex.h"
#include "Placement.h"

#include <QCoreApplication>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Composition::Table &book = Composition::BuiltIn();
    static const QList<Composition::HerbEntry> herbs = Composition::Herbs(book);
    const auto [query, rest] = FuzzSplit(data, size);

    const QList<int> shown = Composition::Filter(herbs, query, [](const QString &text) { return text; });
    for (const int i : shown)
        if (i < 0 || i >= herbs.size())
            __builtin_trap();
    for (const int f : Composition::Containing(herbs, shown.mid(0, 5)))
        if (f < 0 || f >= book.formulas.size())
            __builtin_trap();

    // The rest as data: whatever it says, every span it resolves lies on
    // its line of the text.
    const Composition::Table table = Composition::Read(rest, book.text);
    for (const Composition::Formula &formula : table.formulas)
        for (const Composition::Herb &herb : formula.herbs)
            if (herb.span && (herb.span->line < 0 || herb.span->line >= table.index.lines.size()
                              || herb.span->column < 0
                              || herb.span->column + herb.span->length > table.index.lines[herb.span->line].length))
                __builtin_trap();
    Composition::Csv(table);

    // The rest as an edited text: a place found lies within the line it was asked of.
    const Composition::Placement placed(book, rest);
    for (int position = 0; position < rest.size(); position += 7)
        if (const auto found = placed.At(position)) {
            const TextIndex::Line &line = placed.Index().lines[placed.Index().LineAt(position)];
            if (found->start < line.start || found->start + found->length > line.start + line.length)
                __builtin_trap();
        }
    return 0;
}
