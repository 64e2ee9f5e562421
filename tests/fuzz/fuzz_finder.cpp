// The find: a query (the input's first line) over a text (the rest).
#include "Finder.h"
#include "FuzzInput.h"

#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto [query, text] = FuzzSplit(data, size);
    QTextDocument document;
    document.setPlainText(text);
    Finder finder(&document);
    const QList<FindResult> results = finder.Search(query);
    if (results.size() > Finder::MaxResults + 1)
        __builtin_trap();
    const QString plain = document.toPlainText();
    for (const Span &span : finder.Occurrences(query))
        if (span.start < 0 || span.length < 0 || span.start + span.length > plain.size())
            __builtin_trap();
    return 0;
}
