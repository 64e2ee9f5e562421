#include "Tracker.h"

#include "TextIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <numeric>

namespace Progress {

namespace {

const QString RetentionKey = QStringLiteral("desired_retention");
const QString NewPerDayKey = QStringLiteral("new_per_day");
constexpr double MinimumRetention = 0.80, MaximumRetention = 0.97;
constexpr int MaximumNewPerDay = 50;
constexpr int DayTurnsAt = 4; // o'clock, local time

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
        formulas_.append({key, index.formulas[i].name, std::max(0, index.formulas[i].category)});
    }
    OpenExisting();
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
    cards_ = store_.Cards();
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
    bool ok = false;
    const double retention = store_.Setting(RetentionKey, QString()).toDouble(&ok);
    parameters_.retention = ok ? std::clamp(retention, MinimumRetention, MaximumRetention) : 0.9;
    const int fresh = store_.Setting(NewPerDayKey, QString()).toInt(&ok);
    newPerDay_ = ok ? std::clamp(fresh, 0, MaximumNewPerDay) : 10;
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
    if (!store_.SetSetting(RetentionKey, QString::number(retention, 'f', 2)) || !store_.Reschedule(parameters))
        return QStringLiteral("设置未能保存：%1").arg(store_.Error());
    parameters_ = parameters;
    cards_ = store_.Cards();
    emit Changed();
    return {};
}

QString Tracker::SetNewPerDay(int count)
{
    count = std::clamp(count, 0, MaximumNewPerDay);
    if (count == newPerDay_)
        return {};
    if (!store_.SetSetting(NewPerDayKey, QString::number(count)))
        return QStringLiteral("设置未能保存：%1").arg(store_.Error());
    newPerDay_ = count;
    emit Changed();
    return {};
}

std::array<int, 4> Tracker::Intervals(const QString &key) const
{
    const Fsrs::Card card = Card(key);
    const qint64 now = Now();
    std::array<int, 4> days{};
    for (int rating = Fsrs::Again; rating <= Fsrs::Easy; ++rating)
        days[rating - 1] = Fsrs::Review(card, Fsrs::Rating(rating), now, parameters_).interval;
    return days;
}

QString Tracker::Rate(const QString &key, Fsrs::Rating rating, const ReviewInfo &info)
{
    const auto outcome = store_.Rate(key, rating, Now(), parameters_, info);
    if (!outcome)
        return QStringLiteral("评分未能保存：%1").arg(store_.Error());
    cards_.insert(key, outcome->card);
    emit Changed();
    return {};
}

void Tracker::Refresh()
{
    cards_ = store_.Cards();
}

Queue Tracker::Today()
{
    Refresh();
    const qint64 now = Now();
    const qint64 end = DayEnd(now);
    struct Due
    {
        double retrievability;
        int order;
    };
    QList<Due> due;
    QList<int> fresh;
    for (int i = 0; i < formulas_.size(); ++i) {
        const auto card = cards_.constFind(formulas_[i].key);
        if (card == cards_.cend() || card->IsNew())
            fresh.append(i);
        else if (card->due < end)
            due.append({Fsrs::RetrievabilityAt(*card, now, parameters_), i});
    }
    std::stable_sort(due.begin(), due.end(), [](const Due &a, const Due &b) { return a.retrievability < b.retrievability; });
    // New formulas already begun today count against the day's limit.
    int begun = 0;
    for (const Review &review : store_.ReviewsSince(DayStart(now)))
        begun += !review.elapsedDays.has_value();
    const int room = std::max(0, newPerDay_ - begun);
    Queue queue;
    for (const Due &d : due)
        queue.keys << formulas_[d.order].key;
    queue.reviews = int(due.size());
    queue.fresh = int(std::min<qsizetype>(room, fresh.size()));
    for (int i = 0; i < queue.fresh; ++i)
        queue.keys << formulas_[fresh[i]].key;
    return queue;
}

Summary Tracker::Figures()
{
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
        const auto card = cards_.constFind(formula.key);
        if (card == cards_.cend() || card->IsNew())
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
    cards_.clear();
    LoadSettings();
    emit Changed();
    return left.isEmpty() ? QString() : QStringLiteral("无法删除 %1").arg(left.join(QStringLiteral("、")));
}

QString Tracker::Backup(const QString &path)
{
    return store_.Backup(path) ? QString() : QStringLiteral("备份失败：%1").arg(store_.Error());
}

QString Tracker::Restore(const QString &path)
{
    QString why;
    if (Store::Check(path, &why) != Store::Status::Ok)
        return QStringLiteral("%1 不是可用的进度备份：%2。当前进度未作改动。").arg(Native(path), why);
    if (!Recording()) {
        if (!store_.LoadFrom(path))
            return QStringLiteral("恢复失败：%1").arg(store_.Error());
    } else {
        // Made whole beside the store first; then the store steps aside as .bak.
        const QString incoming = path_ + QStringLiteral(".restoring");
        for (const QString &file : QStringList{incoming, incoming + Companions[0], incoming + Companions[1]})
            QFile::remove(file);
        {
            Store fresh;
            if (fresh.OpenFile(incoming) != Store::Status::Ok || !fresh.LoadFrom(path)) {
                const QString error = fresh.Error();
                fresh.Close();
                QFile::remove(incoming);
                return QStringLiteral("恢复失败：%1。当前进度未作改动。").arg(error);
            }
        }
        store_.Close();
        const QString kept = path_ + QStringLiteral(".bak");
        QFile::remove(kept);
        if (!QFile::rename(path_, kept)) {
            OpenExisting();
            return QStringLiteral("恢复失败：无法替换 %1").arg(Native(path_));
        }
        if (!QFile::rename(incoming, path_)) {
            QFile::rename(kept, path_);
            OpenExisting();
            return QStringLiteral("恢复失败：无法替换 %1").arg(Native(path_));
        }
        OpenExisting();
    }
    cards_ = store_.Cards();
    LoadSettings();
    emit Changed();
    return {};
}

QString Tracker::Export(const QString &path)
{
    return store_.ExportCsv(path) ? QString() : QStringLiteral("导出失败：%1").arg(store_.Error());
}

} // namespace Progress
