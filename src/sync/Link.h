// Sharing the progress between computers through a folder that the user's
// own file-sync service carries: this computer writes its events to its own
// file there as they happen, and merges everyone's into its store when the
// progress is first used, when a file there changes and when asked.
#pragma once

#include "Store.h"

#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace Progress {
class Tracker;
}

namespace Sync {

class Folder;

class Link : public QObject
{
    Q_OBJECT

public:
    // This computer's own settings of sharing, kept in the store (never
    // shared, and kept over a restore).
    static inline const QString FolderKey = QStringLiteral("sync_folder");
    static inline const QString DeviceKey = QStringLiteral("sync_device");
    static inline const QString NameKey = QStringLiteral("sync_name");
    static inline const QString NamedAtKey = QStringLiteral("sync_named_at");
    // How long this computer's file was when last written, and its last bytes.
    static inline const QString WrittenKey = QStringLiteral("sync_written");

    // Sharing as the store says: on, and merged at once, when a folder is set.
    explicit Link(Progress::Tracker *tracker, QObject *parent = nullptr);
    ~Link() override;

    bool On() const { return folder_ != nullptr; }
    QString FolderPath() const;
    QString Device() const { return device_; }
    // This computer's name as the others show it: the host name until set.
    QString Name() const;

    // Turns sharing on through `folder` (recording is turned on first):
    // this computer's file is written whole there, then everything merged.
    // Empty, or why not.
    QString TurnOn(const QString &folder, const QString &name);
    // No more writing or reading there; the files stay.
    void TurnOff();
    QString SetName(const QString &name);
    // Reads what is new in the folder into the store.
    void Merge();

    // What the last merge found wrong, and what it did, in words.
    QStringList Problems() const { return problems_; }
    QString Report() const { return report_; }
    QList<Progress::Computer> Computers() const;

signals:
    // A merge ended, or sharing was turned on or off.
    void Updated();

private:
    void Start(const QString &folder);
    // Stops writing and reading the folder.
    void Stop();
    void Shared(Progress::Event event);
    // Writes this computer's file anew from the store.
    QString WriteOwnFile();
    Progress::Event NameEvent() const;
    // Notes that the own file is `size` bytes long, ending in `last`.
    void Written(qint64 size, const QByteArray &last);

    Progress::Tracker *tracker_;
    QString device_;
    Folder *folder_ = nullptr;
    QFileSystemWatcher *watcher_ = nullptr;
    QTimer *settle_ = nullptr;
    QTimer *look_ = nullptr;
    bool ownLost_ = false; // an event could not be added to the own file
    QStringList problems_;
    QString report_;
};

} // namespace Sync
