// Any bytes found in a sync folder, as a file from its head or as the rest of
// one read before: never a crash, never an event from a line that is not
// whole, each event read written back the same; and merged into a store,
// never a crash either.
#include "Records.h"
#include "Store.h"

#include <QCoreApplication>

namespace {
Progress::Store *store = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    store = new Progress::Store;
    store->OpenMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A store that grows without end would measure memory, not the merge.
    static int inputs = 0;
    if (++inputs % 256 == 0) {
        store->Close();
        store->OpenMemory();
    }
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool head : {true, false}) {
        const Sync::Decoded decoded = Sync::Decode(bytes, head);
        if (decoded.resume < 0 || decoded.resume > bytes.size())
            __builtin_trap();
        // Reading resumes after a line's end, and what lies before it holds
        // every event read.
        if (!decoded.events.isEmpty() && bytes[decoded.resume - 1] != '\n')
            __builtin_trap();
        if (Sync::Decode(bytes.first(decoded.resume), head).events.size() != decoded.events.size())
            __builtin_trap();
        for (const Progress::Event &event : decoded.events) {
            const QByteArray line = Sync::Encode(event);
            const Sync::Decoded again = Sync::Decode(Sync::Head() + line);
            if (again.events.size() != 1 || Sync::Encode(again.events.first()) != line)
                __builtin_trap();
        }
        store->Merge(decoded.events, QStringLiteral("fuzz"));
    }
    return 0;
}
