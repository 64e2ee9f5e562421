// A student's progress through the 307 formulas: the cards and review log in
// the store, today's review queue, the figures the progress window shows, and
// the switch that turns recording to a file on and off. Until recording is on
// the store lives in memory and nothing is written.
#pragma once

#include "Scheduler.h"
#include "Store.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace Progress {

// A formula of the built-in text, under its lasting key.
struct Formula
{
    QString key;   // 攻里之剂/大承气汤
    QString name;  // 大承气汤
    int group = 0; // index in Tracker::Groups()
    // A formula a verse defines on another (六君子汤 in 四君子汤's): the key
    // of the formula whose verse it is in; empty for the text's own.
    QString inVerseOf;
};

// A card: a formula's, of one kind.
struct Item
{
    QString key;
    Kind kind = Kind::Verse;
    bool operator==(const Item &other) const { return key == other.key && kind == other.kind; }
};

struct Queue
{
    QList<Item> items; // due ones, the least well remembered first, then new ones
    QStringList keys;  // their formulas, in the same order
    int reviews = 0;
    int fresh = 0;
};

struct Summary
{
    static constexpr int DaysAhead = 30, DaysBehind = 90;

    int learnt = 0;      // formulas rated at least once
    int dueToday = 0;    // due before the study day ends
    int dueThisWeek = 0; // due within seven study days
    int retained = 0;    // reviews of the last 30 days, a day or more after the one before,
    int recalled = 0;    // and of those, the ones not rated Again
    QList<int> dueByDay;      // cards due on each of the next DaysAhead study days (today's with the overdue)
    QList<int> reviewedByDay; // reviews on each of the last DaysBehind study days, today last
};

class Tracker : public QObject
{
    Q_OBJECT

public:
    // Opens the store file if there is one; otherwise keeps progress in memory.
    explicit Tracker(QObject *parent = nullptr, const QString &path = DefaultPath());
    // Brings the day's backup up to date with the ratings made since.
    ~Tracker() override;

    // progress.sqlite in the user's data folder.
    static QString DefaultPath();

    const QList<Formula> &Formulas() const { return formulas_; }
    const QStringList &Groups() const { return groups_; }
    int IndexOf(const QString &key) const { return keys_.value(key, -1); }

    bool Recording() const { return store_.InFile(); }
    QString Path() const { return path_; }
    // What happened to the file on opening, when it could not be used.
    QString Notice() const { return notice_; }
    // Where progress is kept, as the windows say it.
    QString RecordingText() const;

    // The time now, UTC seconds; the tests set their own clock.
    qint64 Now() const { return clock_ ? clock_() : QDateTime::currentSecsSinceEpoch(); }
    void SetClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // The study day turns at 04:00 local time: where the one holding `time` began
    // and ends, and the end of the one `days` later.
    static qint64 DayStart(qint64 time);
    static qint64 DayEnd(qint64 time, int days = 0);
    // The local clock's offset from UTC at `time`, in seconds.
    static int OffsetAt(qint64 time);

    double Retention() const { return parameters_.retention; }
    int NewPerDay() const { return newPerDay_; }
    // The kinds today's review takes, in Kinds' order: the verse alone
    // until the user turns others on. Kept in the store.
    QList<Kind> ReviewKinds() const { return reviewKinds_; }
    QString SetReviewKinds(const QList<Kind> &kinds);
    // The formulas the verses define on others (附方) have 组成 and 方名
    // cards of their own. Told by whoever knows them, asked on first need,
    // each after the formula whose verse it is in.
    void SetDerived(std::function<QList<Formula>()> source) { derivedSource_ = std::move(source); }
    // Whether today's review takes their new cards too (含附方; off until the
    // user turns it on); their cards once studied come back when due.
    bool ReviewDerived() const { return reviewDerived_; }
    QString SetReviewDerived(bool on);
    // A setting of a window's, kept in the store with the progress (so
    // written only once recording is on).
    QString Setting(const QString &key, const QString &fallback = {}) { return store_.Setting(key, fallback); }
    void SetSetting(const QString &key, const QString &value) { store_.SetSetting(key, value); }
    // Kept in the store; a new retention reschedules every card from its history.
    QString SetRetention(double retention);
    QString SetNewPerDay(int count);
    Fsrs::Parameters Parameters() const { return parameters_; }

    Fsrs::Card Card(const QString &key, Kind kind = Kind::Verse) const { return cards_[int(kind)].value(key); }
    // The days to the next review for each rating, Again to Easy, if rated now.
    std::array<int, 4> Intervals(const QString &key, Kind kind = Kind::Verse) const;
    // Records a rating; an empty string, or why it could not be saved. The
    // review's identity in `review`, to take it back by. The first rating of
    // a study day backs the store up (see Backups()).
    QString Rate(const QString &key, Fsrs::Rating rating, const ReviewInfo &info, QString *review = nullptr,
                 Kind kind = Kind::Verse);
    // Takes back the rating of formula `key` with identity `review`; an
    // empty string, or why not.
    QString Undo(const QString &review, const QString &key);
    // A failed automatic backup, said once a run; empty otherwise.
    QString TakeBackupWarning();

    // A copy of the progress kept: its file, the study day it was made on
    // (an automatic backup) or the time the progress was replaced (a copy
    // kept by a restore), and when the file was last written.
    struct Kept
    {
        QString path;
        QDate day;
        QDateTime written;
    };
    // The automatic backups, newest first: the last seven study days with a
    // rating, and before them one for each of four weeks.
    QList<Kept> Backups() const;
    QString BackupFolder() const;
    // The copies that restores kept of the progress they replaced, newest first.
    QList<Kept> KeptByRestores() const;
    // Writes the day's backup again when ratings were made or taken back
    // since it was written: when the practice closes and when the reader does.
    void KeepToday();

    // Reads the cards again, for ratings another reader made.
    void Refresh();
    // Today's review, of the kinds turned on.
    Queue Today();
    Queue Today(const QList<Kind> &kinds);
    // The figures of one kind's cards.
    Summary Figures(Kind kind = Kind::Verse);

    // Each returns an empty string, or what went wrong.
    QString TurnOn();
    QString TurnOff();
    QString Backup(const QString &path);
    // Replaces the progress with the backup at `path`; a store on disk is
    // kept first, its copy's path in `kept`.
    QString Restore(const QString &path, QString *kept = nullptr);
    // How much is held now, as Store::ExtentOf tells of a backup.
    Extent Held() { return store_.Extent(); }
    // The reviews that restoring the store at `path` would lose.
    std::optional<QList<Review>> LostBy(const QString &path) { return store_.MissingFrom(path); }
    QString Export(const QString &path);

    // Sharing the progress with other computers, through a folder that a
    // file-sync service carries (the sync window turns it on): while on, each
    // rating, undo and change of a shared setting is told by Shared() before
    // it shows as done, and a restore takes back on every computer the
    // ratings it drops.
    bool Sharing() const { return sharing_; }
    void SetSharing(bool sharing) { sharing_ = sharing; }
    Store &SharedStore() { return store_; }
    // The store changed under the tracker (a merge): its settings and cards
    // read again.
    void Reload();

signals:
    void Changed();
    // Something this computer did, to be shared (its device left empty).
    void Shared(const Progress::Event &event);
    // The progress was replaced by a backup's: ratings made before can no
    // longer be taken back, and today's review is another.
    void Restored();

private:
    void LoadSettings();
    // Stores the kinds today's review takes, and whether it takes 附方.
    QString StoreReviewKinds(const QList<Kind> &kinds, bool derived);
    // The formulas SetDerived() tells of, asked once.
    const QList<Formula> &Derived();
    // Sets a setting the computers sharing the progress share.
    bool SetShared(const QString &key, const QString &value);
    // Tells, while sharing, that the review `review` was taken back at `now`.
    void ShareUndo(const QString &review, qint64 now);
    void LoadCards();
    void OpenExisting();
    void BackUpToday(qint64 now);
    // Writes the backup of the study day that began at `day` (replacing the
    // file); false, and a warning once a run, when it cannot.
    bool WriteDayBackup(qint64 day);

    QString path_;
    QString notice_;
    Store store_;
    QList<Formula> formulas_;
    QStringList groups_;
    QHash<QString, int> keys_;
    std::array<QHash<QString, Fsrs::Card>, KindCount> cards_; // by Kind
    QList<Kind> reviewKinds_{Kind::Verse};
    bool reviewDerived_ = false;
    std::function<QList<Formula>()> derivedSource_;
    std::optional<QList<Formula>> derived_;
    Fsrs::Parameters parameters_;
    int newPerDay_ = 10;
    std::function<qint64()> clock_;
    qint64 backedUpFrom_ = 0, backedUpUntil_ = 0; // the study day last backed up, or tried
    bool backupFailed_ = false;
    bool sharing_ = false;
    bool unsaved_ = false; // ratings made or taken back since the day's backup was written
    QString backupWarning_;
};

} // namespace Progress
