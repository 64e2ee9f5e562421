#include "Folder.h"

#include "Records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <filesystem>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace Sync {

namespace {

const QString Prefix = QStringLiteral("brevandil-");

// A file-sync service may hold a file open for a moment (on Windows, without
// letting others write): tried this many times, this far apart.
constexpr int Tries = 5;
constexpr int TryAgainMs = 100;

bool SyncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fsync(file.handle()) == 0;
#endif
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Folder::Folder(const QString &path, const QString &device)
    : path_(path)
    , device_(device)
{
}

QString Folder::OwnFile() const
{
    return path_ + u'/' + Prefix + device_ + QStringLiteral(".brvsync");
}

bool Folder::IsShared(const QString &fileName)
{
    return fileName.startsWith(Prefix, Qt::CaseInsensitive);
}

QString Folder::Append(const QByteArray &lines, qint64 *size) const
{
    QString error;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        if (attempt > 0)
            QThread::msleep(TryAgainMs);
        QFile file(OwnFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            error = file.errorString();
            continue;
        }
        const QByteArray bytes = file.size() == 0 ? Head() + lines : lines;
        if (file.write(bytes) == bytes.size() && SyncToDisk(file)) {
            *size = file.size();
            return {};
        }
        error = file.errorString();
        // Half an event may have been written: the next line begins on a
        // line of its own, and the half is passed over as spoilt.
        file.write("\n");
        return QStringLiteral("无法写入 %1：%2").arg(Native(OwnFile()), error);
    }
    return QStringLiteral("无法写入 %1：%2").arg(Native(OwnFile()), error);
}

QString Folder::Rewrite(const QByteArray &content) const
{
    // Hidden, and named apart from the shared files: never read as one.
    const QString partial = path_ + QStringLiteral("/.") + Prefix + device_ + QStringLiteral(".partial");
    QString error;
    {
        QFile file(partial);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()
            || !SyncToDisk(file))
            error = file.errorString();
    }
    for (int attempt = 0; error.isEmpty() && attempt < Tries; ++attempt) {
        if (attempt > 0)
            QThread::msleep(TryAgainMs);
        std::error_code failed;
        std::filesystem::rename(partial.toStdU16String(), OwnFile().toStdU16String(), failed);
        if (!failed)
            return {};
        if (attempt + 1 == Tries)
            error = QString::fromStdString(failed.message());
    }
    QFile::remove(partial);
    return QStringLiteral("无法写入 %1：%2").arg(Native(OwnFile()), error);
}

bool Folder::Holds(qint64 written, const QByteArray &tail) const
{
    QFile file(OwnFile());
    if (!file.open(QIODevice::ReadOnly))
        return written == 0;
    if (file.size() < written)
        return false;
    return file.seek(written - tail.size()) && file.read(tail.size()) == tail;
}

Folder::Read Folder::ReadNew(const QHash<QString, Progress::Store::FileMark> &marks) const
{
    Read read;
    const QDir folder(path_);
    for (const QFileInfo &info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!IsShared(info.fileName()))
            continue;
        const auto mark = marks.constFind(info.fileName());
        const qint64 size = info.size();
        if (mark != marks.cend() && mark->size == size)
            continue; // nothing new
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            read.problems << QStringLiteral("无法读取 %1：%2").arg(Native(info.filePath()), file.errorString());
            continue;
        }
        // Read on from the mark when the bytes before it are as they were.
        qint64 from = 0;
        if (mark != marks.cend() && mark->offset > 0 && size >= mark->offset
            && file.seek(mark->offset - mark->tail.size()) && file.read(mark->tail.size()) == mark->tail)
            from = mark->offset;
        if (!file.seek(from))
            continue;
        const QByteArray bytes = file.readAll();
        const Decoded decoded = Decode(bytes, from == 0);
        Progress::Store::FileMark next;
        next.size = from + bytes.size();
        next.offset = from + decoded.resume;
        if (decoded.resume >= TailSize || from == 0)
            next.tail = bytes.left(decoded.resume).right(TailSize);
        else
            next.tail = (mark->tail + bytes.left(decoded.resume)).right(TailSize);
        read.marks.insert(info.fileName(), next);
        if (decoded.foreign)
            read.problems << QStringLiteral("%1 不是同步记录，未读").arg(info.fileName());
        read.events += decoded.events;
    }
    return read;
}

} // namespace Sync
