#include "Tracker.h"

#include "TextIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace Progress {

namespace {

constexpr int MaximumNewPerDay = 50;
// In the setting of the kinds today's review takes: it takes 附方 too.
const QString DerivedName = QStringLiteral("derived");
using Fsrs::DayTurnsAt;
// The automatic backups kept: the latest days', and one a week before them.
constexpr int DailyBackups = 7, WeeklyBackups = 4;

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The companions SQLite keeps beside a store in WAL mode.
const QStringList Companions = {QStringLiteral("-wal"), QStringLiteral("-shm")};

} // namespace

QString Tracker::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/progress.sqlite");
}

Tracker::Tracker(QObject *parent, const QString &path)
    : QObject(parent)
    , path_(path)
{
    // The formulas and groups of the built-in text, which the keys name.
    QFile file(QStringLiteral(":/content/fulltext.txt"));
    file.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const TextIndex::Index index = TextIndex::Read(text);
    for (const TextIndex::Category &category : index.categories)
        groups_ << category.name;
    for (int i = 0; i < index.formulas.size(); ++i) {
        const QString key = index.Key(i);
        keys_.insert(key, int(formulas_.size()));
        formulas_.append({key, index.formulas[i].name, std::max(0, index.formulas[i].category), {}});
    }
    OpenExisting();
}

Tracker::~Tracker()
{
    KeepToday();
}

void Tracker::OpenExisting()
{
    notice_.clear();
    if (!QFileInfo::exists(path_)) {
        store_.OpenMemory();
    } else {
        switch (store_.OpenFile(path_)) {
        case Store::Status::Ok:
            break;
        case Store::Status::Damaged:
        case Store::Status::NotAStore: {
            // Kept for whoever wants to look at it, never deleted.
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QString aside = path_ + QStringLiteral(".damaged-") + stamp;
            for (int n = 2; QFileInfo::exists(aside); ++n)
                aside = path_ + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
            const QString why = store_.Error();
            if (QFile::rename(path_, aside)) {
                for (const QString &companion : Companions)
                    QFile::rename(path_ + companion, aside + companion);
                notice_ = QStringLiteral("进度文件无法读取：%1。原文件已移至 %2。").arg(why, Native(aside));
            } else {
                notice_ = QStringLiteral("进度文件无法读取：%1。也无法把它移开。").arg(why);
            }
            store_.OpenMemory();
            break;
        }
        case Store::Status::Newer:
            notice_ = QStringLiteral("进度文件%1，未作改动。").arg(store_.Error());
            store_.OpenMemory();
            break;
        case Store::Status::CannotOpen:
            notice_ = QStringLiteral("无法打开进度文件：%1。").arg(store_.Error());
            store_.OpenMemory();
            break;
        }
    }
    LoadCards();
    LoadSettings();
}

QString Tracker::RecordingText() const
{
    if (Recording())
        return QStringLiteral("进度记录在 %1").arg(Native(path_));
    const QString inMemory = QStringLiteral("进度只保存在本次运行中");
    return notice_.isEmpty() ? inMemory : notice_ + u'\n' + inMemory;
}

void Tracker::LoadSettings()
{
    parameters_ = store_.StoredParameters();
    bool ok = false;
    const int fresh = store_.Setting(NewPerDayKey, QString()).toInt(&ok);
    newPerDay_ = ok ? std::clamp(fresh, 0, MaximumNewPerDay) : 10;
    reviewKinds_.clear();
    const QStringList named = store_.Setting(ReviewKindsKey, KindName(Kind::Verse)).split(u',');
    for (const Kind kind : Kinds)
        if (named.contains(KindName(kind)))
            reviewKinds_.append(kind);
    reviewDerived_ = named.contains(DerivedName);
}

void Tracker::LoadCards()
{
    for (const Kind kind : Kinds)
        cards_[int(kind)] = store_.Cards(kind);
}

QString Tracker::SetReviewKinds(const QList<Kind> &kinds)
{
    QList<Kind> ordered;
    for (const Kind kind : Kinds)
        if (kinds.contains(kind))
            ordered.append(kind);
    return ordered == reviewKinds_ ? QString() : StoreReviewKinds(ordered, reviewDerived_);
}

QString Tracker::SetReviewDerived(bool on)
{
    return on == reviewDerived_ ? QString() : StoreReviewKinds(reviewKinds_, on);
}

QString Tracker::StoreReviewKinds(const QList<Kind> &kinds, bool derived)
{
    // One shared setting: the kinds' names, then 附方's (which a reader that
    // does not know it passes over).
    QStringList names;
    for (const Kind kind : kinds)
        names.append(KindName(kind));
    if (derived)
        names.append(DerivedName);
    if (!SetShared(ReviewKindsKey, names.join(u',')))
        return QStringLiteral("设置未能保存：%1").arg(store_.Error());
    reviewKinds_ = kinds;
    reviewDerived_ = derived;
    emit Changed();
    return {};
}

const QList<Formula> &Tracker::Derived()
{
    if (!derived_)
        derived_ = derivedSource_ ? derivedSource_() : QList<Formula>();
    return *derived_;
}

bool Tracker::SetShared(const QString &key, const QString &value)
{
    const qint64 now = Now();
    if (!store_.SetSharedSetting(key, value, now, OffsetAt(now)))
        return false;
    if (sharing_) {
        Event change;
        change.type = Event::Type::Setting;
        change.key = key;
        change.value = value;
        change.at = now;
        change.offset = OffsetAt(now);
        emit Shared(change);
    }
    return true;
}

void Tracker::ShareUndo(const QString &review, qint64 now)
{
    if (!sharing_)
        return;
    Event undo;
    undo.type = Event::Type::Undo;
    undo.uid = review;
    undo.at = now;
    undo.offset = OffsetAt(now);
    emit Shared(undo);
}

void Tracker::Reload()
{
    LoadSettings();
    LoadCards();
    emit Changed();
}

qint64 Tracker::DayStart(qint64 time)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time).addSecs(-DayTurnsAt * 3600);
    return QDateTime(local.date(), QTime(DayTurnsAt, 0)).toSecsSinceEpoch();
}

qint64 Tracker::DayEnd(qint64 time, int days)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(time).addSecs(-DayTurnsAt * 3600);
    return QDateTime(local.date().addDays(1 + days), QTime(DayTurnsAt, 0)).toSecsSinceEpoch();
}

QString Tracker::SetRetention(double retention)
{
    retention = std::clamp(retention, MinimumRetention, MaximumRetention);
    if (qFuzzyCompare(retention, parameters_.retention))
        return {};
    Fsrs::Parameters parameters = parameters_;
    parameters.retention = retention;
    if (!SetShared(RetentionKey, QString::number(retention, 'f', 2)) || !store_.Reschedule(parameters))
        return QStringLiteral("设置未能保存：%1").arg(store_.Error());
    parameters_ = parameters;
    LoadCards();
    emit Changed();
    return {};
}

QString Tracker::SetNewPerDay(int count)
{
    count = std::clamp(count, 0, MaximumNewPerDay);
    if (count == newPerDay_)
        return {};
    if (!SetShared(NewPerDayKey, QString::number(count)))
        return QStringLiteral("设置未能保存：%1").arg(store_.Error());
    newPerDay_ = count;
    emit Changed();
    return {};
}

std::array<int, 4> Tracker::Intervals(const QString &key, Kind kind) const
{
    const Fsrs::Card card = Card(key, kind);
    const qint64 now = Now();
    std::array<int, 4> days{};
    const qint64 day = Fsrs::StudyDay(now, OffsetAt(now));
    for (int rating = Fsrs::Again; rating <= Fsrs::Easy; ++rating)
        days[rating - 1] = Fsrs::Review(card, Fsrs::Rating(rating), now, day, parameters_).interval;
    return days;
}

int Tracker::OffsetAt(qint64 time)
{
    return QDateTime::fromSecsSinceEpoch(time).offsetFromUtc();
}

QString Tracker::Rate(const QString &key, Fsrs::Rating rating, const ReviewInfo &info, QString *review, Kind kind)
{
    const qint64 now = Now();
    const auto rated = store_.Rate(key, rating, now, OffsetAt(now), parameters_, info, kind);
    if (!rated)
        return QStringLiteral("评分未能保存：%1").arg(store_.Error());
    if (review)
        *review = rated->review;
    cards_[int(kind)].insert(key, rated->outcome.card);
    BackUpToday(now);
    if (sharing_)
        if (const std::optional<Event> event = store_.ReviewEvent(rated->review, {}))
            emit Shared(*event);
    emit Changed();
    return {};
}

QString Tracker::Undo(const QString &review, const QString &key)
{
    const qint64 now = Now();
    const auto card = store_.Undo(review, key, now, parameters_);
    if (!card)
        return QStringLiteral("未能撤销评分：%1").arg(store_.Error());
    unsaved_ = Recording();
    LoadCards();
    ShareUndo(review, now);
    emit Changed();
    return {};
}

QString Tracker::BackupFolder() const
{
    return QFileInfo(path_).absolutePath() + QStringLiteral("/backups");
}

QList<Tracker::Kept> Tracker::Backups() const
{
    // progress-yyyy-MM-dd.sqlite, by the study day it was made on.
    QList<Kept> kept;
    const QDir folder(BackupFolder());
    for (const QString &name : folder.entryList({QStringLiteral("progress-*.sqlite")}, QDir::Files, QDir::Name)) {
        const QDate day = QDate::fromString(name.mid(9, 10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && name.size() == 26)
            kept.prepend({folder.filePath(name), day, QFileInfo(folder.filePath(name)).lastModified()});
    }
    return kept;
}

QList<Tracker::Kept> Tracker::KeptByRestores() const
{
    // progress.sqlite.before-restore-yyyyMMdd-HHmmss, or with -2, -3, ...
    // after it when two restores came within a second.
    QList<Kept> kept;
    const QFileInfo store(path_);
    const QString prefix = store.fileName() + QStringLiteral(".before-restore-");
    const QDir folder = store.absoluteDir();
    for (const QFileInfo &file : folder.entryInfoList({prefix + u'*'}, QDir::Files)) {
        const QDateTime replaced =
            QDateTime::fromString(file.fileName().mid(prefix.size(), 15), QStringLiteral("yyyyMMdd-HHmmss"));
        if (replaced.isValid())
            kept.append({file.filePath(), replaced.date(), replaced});
    }
    std::sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) {
        if (a.written != b.written)
            return a.written > b.written;
        return a.path.size() != b.path.size() ? a.path.size() > b.path.size() : a.path > b.path;
    });
    return kept;
}

void Tracker::BackUpToday(qint64 now)
{
    if (!Recording())
        return;
    unsaved_ = true;
    if (now >= backedUpFrom_ && now < backedUpUntil_)
        return; // written, or tried, on this study day: again on closing
    // The day's first rating. One try a day: a failure does not slow every
    // rating. A file this day has already (from an earlier run) is brought
    // up to date when the practice or the reader closes.
    backedUpFrom_ = DayStart(now);
    backedUpUntil_ = DayEnd(now);
    const QDate day = QDateTime::fromSecsSinceEpoch(backedUpFrom_).date();
    if (QFileInfo::exists(BackupFolder() + QStringLiteral("/progress-%1.sqlite").arg(day.toString(Qt::ISODate))))
        return;
    if (!WriteDayBackup(backedUpFrom_))
        return;
    // The latest days' kept whole; before them, the latest of each week.
    const QList<Kept> backups = Backups();
    QSet<QPair<int, int>> weeks;
    QStringList surplus;
    for (qsizetype i = DailyBackups; i < backups.size(); ++i) {
        int year = 0;
        const int week = backups[i].day.weekNumber(&year);
        if (weeks.size() < WeeklyBackups && !weeks.contains({year, week}))
            weeks.insert({year, week});
        else
            surplus.prepend(backups[i].path); // the oldest first
    }
    for (const QString &file : surplus)
        QFile::remove(file);
}

void Tracker::KeepToday()
{
    if (Recording() && unsaved_ && backedUpUntil_ > backedUpFrom_)
        WriteDayBackup(backedUpFrom_);
}

bool Tracker::WriteDayBackup(qint64 day)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(day).date();
    const QString path = BackupFolder() + QStringLiteral("/progress-%1.sqlite").arg(date.toString(Qt::ISODate));
    // Made under another name and put in place when whole: the day's file
    // is never found half written, nor missing.
    const QString partial = path + QStringLiteral(".partial");
    QString error;
    std::error_code failed;
    if (!QDir().mkpath(BackupFolder()))
        error = QStringLiteral("无法创建文件夹 %1").arg(Native(BackupFolder()));
    else if (!store_.Backup(partial))
        error = store_.Error();
    else if (std::filesystem::rename(partial.toStdU16String(), path.toStdU16String(), failed), failed)
        error = QStringLiteral("无法写入 %1").arg(Native(path));
    if (!error.isEmpty()) {
        QFile::remove(partial);
        if (!backupFailed_)
            backupWarning_ = QStringLiteral("自动备份未能完成（评分已保存）：%1").arg(error);
        backupFailed_ = true;
        return false;
    }
    unsaved_ = false;
    return true;
}

QString Tracker::TakeBackupWarning()
{
    return std::exchange(backupWarning_, QString());
}

void Tracker::Refresh()
{
    LoadCards();
}

Queue Tracker::Today()
{
    return Today(reviewKinds_);
}

Queue Tracker::Today(const QList<Kind> &kinds)
{
    Refresh();
    const qint64 now = Now();
    const qint64 end = DayEnd(now);
    // Today's log: the new cards begun count against their kind's limit for
    // the day; a card whose latest rating today was Again stays in today's
    // review, after the due ones, whatever window was closed since; and a
    // formula one of whose cards was new or failed today shows no other card
    // until tomorrow (its siblings wait: recalled right after it, they would
    // teach nothing).
    // Every formula's key in the text's order, each 附方 after the formula
    // whose verse it is in; 附方 have no verse of their own to recite.
    const QList<Formula> &derived = Derived();
    QHash<QString, QStringList> inVerse;
    QSet<QString> ofDerived;
    for (const Formula &formula : derived) {
        inVerse[formula.inVerseOf] << formula.key;
        ofDerived.insert(formula.key);
    }
    QStringList order;
    for (const Formula &formula : formulas_)
        order << formula.key << inVerse.value(formula.key);
    QSet<QString> known(keys_.keyBegin(), keys_.keyEnd());
    known.unite(ofDerived);
    std::array<int, KindCount> begun{};
    QList<Item> again;
    QSet<QString> buried;
    for (const Review &review : store_.ReviewsSince(DayStart(now))) {
        if (!review.elapsedDays.has_value() || review.rating == Fsrs::Again)
            buried.insert(review.formula);
        if (!kinds.contains(review.kind))
            continue;
        begun[int(review.kind)] += !review.elapsedDays.has_value();
        const Item item{review.formula, review.kind};
        again.removeOne(item);
        if (review.rating == Fsrs::Again && known.contains(review.formula))
            again.append(item);
    }
    struct Due
    {
        double retrievability;
        Item item;
    };
    // The due cards of every kind together, the least well remembered first.
    QList<Due> due;
    std::array<QStringList, KindCount> fresh;
    for (const Kind kind : kinds) {
        const QHash<QString, Fsrs::Card> &cards = cards_[int(kind)];
        for (const QString &key : std::as_const(order)) {
            const bool ofVerse = ofDerived.contains(key);
            if (ofVerse && kind == Kind::Verse)
                continue;
            const auto card = cards.constFind(key);
            if (card == cards.cend() || card->IsNew()) {
                if (!ofVerse || reviewDerived_)
                    fresh[int(kind)].append(key);
            } else if (card->due < end && !buried.contains(key)) {
                due.append({Fsrs::RetrievabilityAt(*card, now, parameters_), {key, kind}});
            }
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.retrievability < b.retrievability; });
    Queue queue;
    QSet<QString> taken; // formulas with a card in the queue
    for (const Due &d : due)
        if (!again.contains(d.item)) {
            queue.items << d.item;
            taken.insert(d.item.key);
        }
    queue.items += again;
    queue.reviews = int(queue.items.size());
    // Then the new ones, a day's worth of each kind in the text's order, the
    // kinds taking turns, and none of a formula that has a card today.
    std::array<qsizetype, KindCount> next{};
    std::array<int, KindCount> room{};
    for (const Kind kind : kinds)
        room[int(kind)] = std::max(0, newPerDay_ - begun[int(kind)]);
    for (bool added = true; added;) {
        added = false;
        for (const Kind kind : kinds) {
            const QStringList &keys = fresh[int(kind)];
            qsizetype &at = next[int(kind)];
            while (room[int(kind)] > 0 && at < keys.size() && (taken.contains(keys[at]) || buried.contains(keys[at])))
                ++at;
            if (room[int(kind)] == 0 || at == keys.size())
                continue;
            queue.items << Item{keys[at], kind};
            taken.insert(keys[at]);
            --room[int(kind)];
            ++at;
            added = true;
        }
    }
    queue.fresh = int(queue.items.size()) - queue.reviews;
    for (const Item &item : std::as_const(queue.items))
        queue.keys << item.key;
    return queue;
}

Summary Tracker::Figures(Kind kind)
{
    const QHash<QString, Fsrs::Card> &cards = cards_[int(kind)];
    Summary summary;
    const qint64 now = Now();
    // The ends of the study days counted, ahead from today and behind to it.
    QList<qint64> ahead, behind;
    for (int i = 0; i < Summary::DaysAhead; ++i)
        ahead << DayEnd(now, i);
    for (int i = Summary::DaysBehind - 1; i >= 0; --i)
        behind << DayEnd(now, -i);
    const auto dayOf = [](const QList<qint64> &ends, qint64 time) {
        return int(std::upper_bound(ends.cbegin(), ends.cend(), time) - ends.cbegin());
    };

    summary.dueByDay.fill(0, Summary::DaysAhead);
    for (const Formula &formula : formulas_) {
        const auto card = cards.constFind(formula.key);
        if (card == cards.cend() || card->IsNew())
            continue;
        ++summary.learnt;
        const int day = dayOf(ahead, card->due);
        if (day < Summary::DaysAhead)
            ++summary.dueByDay[day];
    }
    summary.dueToday = summary.dueByDay[0];
    summary.dueThisWeek = std::accumulate(summary.dueByDay.cbegin(), summary.dueByDay.cbegin() + 7, 0);

    // One read of the log serves the days behind and the retention of the
    // last 30 days, which lie within them.
    summary.reviewedByDay.fill(0, Summary::DaysBehind);
    const qint64 month = now - 30 * Fsrs::Day;
    for (const Review &review : store_.ReviewsSince(DayEnd(now, -Summary::DaysBehind))) {
        if (review.kind != kind)
            continue;
        const int day = dayOf(behind, review.at);
        if (day < Summary::DaysBehind)
            ++summary.reviewedByDay[day];
        if (review.at >= month && review.elapsedDays.value_or(0) >= 1) {
            ++summary.retained;
            summary.recalled += review.rating > Fsrs::Again;
        }
    }
    return summary;
}

QString Tracker::TurnOn()
{
    if (Recording())
        return {};
    if (QFileInfo::exists(path_))
        return QStringLiteral("%1 已存在，未作改动。").arg(Native(path_));
    if (!store_.MoveToFile(path_))
        return QStringLiteral("无法开启进度记录：%1").arg(store_.Error());
    notice_.clear();
    emit Changed();
    return {};
}

QString Tracker::TurnOff()
{
    if (!Recording())
        return {};
    store_.Close();
    QStringList left;
    for (const QString &file : QStringList{path_, path_ + Companions[0], path_ + Companions[1]})
        if (QFileInfo::exists(file) && !QFile::remove(file))
            left << Native(file);
    store_.OpenMemory();
    LoadCards();
    LoadSettings();
    emit Changed();
    return left.isEmpty() ? QString() : QStringLiteral("无法删除 %1").arg(left.join(QStringLiteral("、")));
}

QString Tracker::Backup(const QString &path)
{
    return store_.Backup(path) ? QString() : QStringLiteral("备份失败：%1").arg(store_.Error());
}

QString Tracker::Restore(const QString &path, QString *kept)
{
    QString why, warning;
    if (Store::Check(path, &why) != Store::Status::Ok)
        return QStringLiteral("%1 不是可用的进度备份：%2。当前进度未作改动。").arg(Native(path), why);
    if (Recording()) {
        // The store as it was is kept first, under a name of its own that no
        // later restore reuses: a consistent copy, with no -wal or -shm
        // beside it. Then the backup's contents replace the store's in one
        // transaction, so that a failure leaves the store as it was.
        const QString stamp = QDateTime::fromSecsSinceEpoch(Now()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = path_ + QStringLiteral(".before-restore-") + stamp;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = path_ + QStringLiteral(".before-restore-%1-%2").arg(stamp).arg(n);
        if (!store_.Backup(aside))
            return QStringLiteral("恢复失败：无法先保存当前进度：%1。当前进度未作改动。").arg(store_.Error());
        if (kept)
            *kept = aside;
        // Shared, the ratings the backup does not hold are taken back on
        // every computer: they would come back from the others' otherwise.
        std::optional<QList<Review>> dropped;
        if (sharing_ && !(dropped = store_.MissingFrom(path)))
            return QStringLiteral("恢复失败：%1。当前进度未作改动。").arg(store_.Error());
        if (!store_.LoadFrom(path))
            return QStringLiteral("恢复失败：%1。当前进度未作改动，另存于 %2。").arg(store_.Error(), Native(aside));
        if (dropped && !dropped->isEmpty()) {
            const qint64 now = Now();
            QStringList uids;
            for (const Review &review : std::as_const(*dropped))
                uids << review.uid;
            if (store_.TakeBack(uids, now, OffsetAt(now))) {
                for (const QString &uid : std::as_const(uids))
                    ShareUndo(uid, now);
            } else {
                warning = QStringLiteral("已恢复，但未能在其他电脑上撤销备份之后的评分：%1").arg(store_.Error());
            }
        }
    } else if (!store_.LoadFrom(path)) {
        return QStringLiteral("恢复失败：%1").arg(store_.Error());
    }
    LoadCards();
    LoadSettings();
    unsaved_ = false;
    emit Restored();
    emit Changed();
    return warning;
}

QString Tracker::Export(const QString &path)
{
    return store_.ExportCsv(path) ? QString() : QStringLiteral("导出失败：%1").arg(store_.Error());
}

} // namespace Progress
