#include "Link.h"

#include "Folder.h"
#include "Records.h"
#include "Tracker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

namespace Sync {

namespace {

// Changes in the folder come in bursts (a service writes a file in pieces):
// merged once they pause this long.
constexpr int SettleMs = 400;
// A folder on a network share may tell of no change: looked at this often
// all the same (with nothing new, a look costs a listing of the folder).
constexpr int LookAgainMs = 2 * 60 * 1000;

QString Minute(qint64 time)
{
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

Link::Link(Progress::Tracker *tracker, QObject *parent)
    : QObject(parent)
    , tracker_(tracker)
    , settle_(new QTimer(this))
    , look_(new QTimer(this))
{
    settle_->setSingleShot(true);
    settle_->setInterval(SettleMs);
    connect(settle_, &QTimer::timeout, this, &Link::Merge);
    look_->setInterval(LookAgainMs);
    connect(look_, &QTimer::timeout, this, &Link::Merge);
    connect(tracker_, &Progress::Tracker::Shared, this, &Link::Shared);
    // Recording stopped (and the store deleted): nothing more shared.
    connect(tracker_, &Progress::Tracker::Changed, this, [this] {
        if (folder_ && !tracker_->Recording())
            Stop();
    });
    device_ = tracker_->Setting(DeviceKey);
    const QString folder = tracker_->Setting(FolderKey);
    if (!folder.isEmpty() && !device_.isEmpty() && tracker_->Recording()) {
        Start(folder);
        Merge();
    }
}

Link::~Link()
{
    tracker_->SetSharing(false);
    delete folder_;
}

QString Link::FolderPath() const
{
    return folder_ ? folder_->Path() : tracker_->Setting(FolderKey);
}

QString Link::Name() const
{
    const QString name = tracker_->Setting(NameKey);
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

void Link::Start(const QString &folder)
{
    delete folder_;
    folder_ = new Folder(folder, device_);
    tracker_->SetSharing(true);
    delete watcher_;
    watcher_ = new QFileSystemWatcher(this);
    // The folder for files coming and going, each file for what is added.
    watcher_->addPath(folder);
    const auto watchFiles = [this] {
        QStringList files;
        for (const QFileInfo &info : QDir(folder_->Path()).entryInfoList(QDir::Files | QDir::Hidden))
            if (Folder::IsShared(info.fileName()) && info.filePath() != folder_->OwnFile())
                files << info.filePath();
        const QStringList watched = watcher_->files();
        for (const QString &file : std::as_const(files))
            if (!watched.contains(file))
                watcher_->addPath(file);
    };
    watchFiles();
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this, watchFiles] {
        watchFiles();
        settle_->start();
    });
    connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
    look_->start();
}

QString Link::TurnOn(const QString &folder, const QString &name)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("%1 不是文件夹。").arg(QDir::toNativeSeparators(folder));
    if (!tracker_->Recording()) {
        const QString error = tracker_->TurnOn();
        if (!error.isEmpty())
            return error;
    }
    if (device_.isEmpty()) {
        // Made once, at random: no two computers share it.
        device_ = QUuid::createUuid().toString(QUuid::Id128).left(16);
        tracker_->SetSetting(DeviceKey, device_);
    }
    const QString path = QDir::cleanPath(info.absoluteFilePath());
    tracker_->SetSetting(NameKey, name.trimmed().isEmpty() ? QSysInfo::machineHostName() : name.trimmed());
    tracker_->SetSetting(NamedAtKey, QString::number(tracker_->Now()));
    Start(path);
    const QString error = WriteOwnFile();
    if (!error.isEmpty()) {
        TurnOff();
        return error;
    }
    tracker_->SetSetting(FolderKey, path);
    Merge();
    return {};
}

void Link::TurnOff()
{
    tracker_->SetSetting(FolderKey, QString());
    Stop();
}

void Link::Stop()
{
    tracker_->SetSharing(false);
    delete watcher_;
    watcher_ = nullptr;
    delete folder_;
    folder_ = nullptr;
    settle_->stop();
    look_->stop();
    problems_.clear();
    report_.clear();
    emit Updated();
}

QString Link::SetName(const QString &name)
{
    const QString trimmed = name.trimmed().left(100);
    if (trimmed.isEmpty() || trimmed == Name())
        return {};
    tracker_->SetSetting(NameKey, trimmed);
    tracker_->SetSetting(NamedAtKey, QString::number(tracker_->Now()));
    if (folder_)
        Shared(NameEvent());
    emit Updated();
    return {};
}

Progress::Event Link::NameEvent() const
{
    Progress::Event event;
    event.type = Progress::Event::Type::Name;
    event.device = device_;
    event.value = Name();
    event.at = tracker_->Setting(NamedAtKey).toLongLong();
    event.offset = Progress::Tracker::OffsetAt(event.at);
    return event;
}

void Link::Shared(Progress::Event event)
{
    if (!folder_)
        return;
    event.device = device_;
    const QByteArray line = Encode(event);
    qint64 size = 0;
    if (!ownLost_ && folder_->Append(line, &size).isEmpty()) {
        Written(size, line);
        return;
    }
    // Kept in the store all the same: the file is written whole again at
    // the next merge.
    ownLost_ = true;
    settle_->start();
}

void Link::Written(qint64 size, const QByteArray &last)
{
    tracker_->SetSetting(WrittenKey, QString::number(size) + u' ' + QString::fromLatin1(last.right(Folder::TailSize).toHex()));
}

QString Link::WriteOwnFile()
{
    const std::optional<QList<Progress::Event>> events = tracker_->SharedStore().OwnEvents(device_);
    if (!events)
        return QStringLiteral("无法读取进度：%1").arg(tracker_->SharedStore().Error());
    QByteArray content = Head();
    content += Encode(NameEvent());
    for (const Progress::Event &event : *events)
        content += Encode(event);
    const QString error = folder_->Rewrite(content);
    if (error.isEmpty()) {
        Written(content.size(), content);
        ownLost_ = false;
    }
    return error;
}

void Link::Merge()
{
    if (!folder_)
        return;
    problems_.clear();
    if (!QFileInfo(folder_->Path()).isDir()) {
        problems_ << QStringLiteral("找不到同步文件夹 %1（未连接的驱动器？），待它回来再同步。")
                         .arg(QDir::toNativeSeparators(folder_->Path()));
        emit Updated();
        return;
    }
    // This computer's file as written, or written whole again: a service
    // may have rolled it back, or someone deleted it.
    const QString mark = tracker_->Setting(WrittenKey);
    const qint64 written = mark.section(u' ', 0, 0).toLongLong();
    const QByteArray tail = QByteArray::fromHex(mark.section(u' ', 1).toLatin1());
    if (ownLost_ || !folder_->Holds(written, tail)) {
        const bool lost = !ownLost_;
        const QString error = WriteOwnFile();
        if (!error.isEmpty())
            problems_ << error;
        else if (lost)
            problems_ << QStringLiteral("本机的同步文件缺失或短于所写（可能被同步服务回退或被删除），已按本机进度重新写出。");
    }
    Progress::Store &store = tracker_->SharedStore();
    const Folder::Read read = folder_->ReadNew(store.FileMarks());
    problems_ += read.problems;
    const std::optional<Progress::Store::Merged> merged = store.Merge(read.events, device_);
    if (!merged) {
        problems_ << QStringLiteral("未能合并：%1").arg(store.Error());
        emit Updated();
        return;
    }
    // Marked read only once merged: what was not merged is read again.
    for (auto it = read.marks.cbegin(); it != read.marks.cend(); ++it)
        store.SetFileMark(it.key(), it.value());
    QStringList devices;
    for (const Progress::Event &event : read.events)
        if (event.device != device_ && !devices.contains(event.device))
            devices << event.device;
    const qint64 now = tracker_->Now();
    store.MarkRead(devices, now);
    report_ = QStringLiteral("上次同步：%1").arg(Minute(now));
    if (merged->reviews || merged->undone)
        report_ += QStringLiteral("，新增评分 %1 次，撤销 %2 次").arg(merged->reviews).arg(merged->undone);
    if (merged->reviews || merged->undone || merged->settings)
        tracker_->Reload();
    emit Updated();
}

QList<Progress::Computer> Link::Computers() const
{
    return tracker_->SharedStore().Computers(device_);
}

} // namespace Sync
