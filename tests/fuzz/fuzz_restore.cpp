// A file offered to 恢复… or found where the progress store should be: the
// check that must refuse anything but a whole store of ours, and the opening
// that must move damage aside rather than fail.
#include "Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {
QTemporaryDir *folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv);
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("offered.sqlite"));
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        QFile::remove(file);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    QString why;
    const Progress::Store::Status status = Progress::Store::Check(path, &why);
    if (status != Progress::Store::Status::Ok && why.isEmpty())
        __builtin_trap();
    Progress::Store store;
    if (store.OpenFile(path) == Progress::Store::Status::Ok) {
        store.Cards();
        store.ReviewsSince(0);
        const QString formula = QStringLiteral("补益之剂/四君子汤");
        if (const auto rated = store.Rate(formula, Fsrs::Good, 1772618400, 28800, {}, {}))
            store.Undo(rated->review, formula, 1772618500, {});
    }
    // What restoring the file would lose, as the question before a restore
    // reads it from whatever the file holds.
    Progress::Store current;
    current.OpenMemory();
    current.Rate(QStringLiteral("补益之剂/四君子汤"), Fsrs::Good, 1772618400, 28800, {}, {});
    current.MissingFrom(path);
    return 0;
}
