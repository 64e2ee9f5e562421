// A sync folder as this computer sees it: its own file, which it alone
// writes, only ever adding to it (or writing it whole again when it was lost),
// and the files of every computer, its own conflict copies included, read
// from where the last reading ended.
#pragma once

#include "Store.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace Sync {

class Folder
{
public:
    Folder(const QString &path, const QString &device);

    QString Path() const { return path_; }
    // brevandil-DEVICE.brvsync
    QString OwnFile() const;
    // The files read: every one whose name begins as ours do, whatever a
    // file-sync service added to it (a conflict copy's mark, say).
    static bool IsShared(const QString &fileName);

    // Adds `lines` to the own file (made with its head when there is none),
    // flushed and synced to disk; tries again for a while when another
    // program holds the file. Empty, or what went wrong.
    // `size`: the file's size after.
    QString Append(const QByteArray &lines, qint64 *size) const;
    // Writes the own file anew with `content`: made aside, synced, then put
    // in its place.
    QString Rewrite(const QByteArray &content) const;
    // The own file still holds what was written: `written` bytes at least,
    // the last of them `tail`.
    bool Holds(qint64 written, const QByteArray &tail) const;

    struct Read
    {
        QList<Progress::Event> events;
        QHash<QString, Progress::Store::FileMark> marks; // of the files read
        QStringList problems;
    };
    // What the folder's files hold past `marks`: a file whose bytes before
    // its mark changed (written anew, rolled back) is read from its start.
    Read ReadNew(const QHash<QString, Progress::Store::FileMark> &marks) const;

    // The bytes kept of a file's end to know it again.
    static constexpr qsizetype TailSize = 32;

private:
    QString path_;
    QString device_;
};

} // namespace Sync
