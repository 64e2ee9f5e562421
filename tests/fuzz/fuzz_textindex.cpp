// The full text's structure, read from any text, and every question asked of it.
#include "FuzzInput.h"
#include "TextIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzText(data, size);
    const TextIndex::Index index = TextIndex::Read(text);
    for (int line = 0; line < index.lines.size(); ++line) {
        const TextIndex::Line &l = index.lines[line];
        if (l.start < 0 || l.start + l.length > text.size() || index.LineAt(l.start) != line)
            __builtin_trap();
        const int formula = index.FormulaAt(line);
        const int near = index.FormulaNear(line);
        if (formula >= index.formulas.size() || near >= index.formulas.size())
            __builtin_trap();
        if (index.TopLineFor(line) > line)
            __builtin_trap();
        const QStringView content = QStringView(text).mid(l.start, l.length);
        TextIndex::TitleName(content);
        TextIndex::AppendixName(content);
    }
    for (int formula = 0; formula < index.formulas.size(); ++formula)
        if (!index.Key(formula).endsWith(index.formulas[formula].name))
            __builtin_trap();
    return 0;
}
