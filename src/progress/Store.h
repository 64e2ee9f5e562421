// The progress store: one SQLite file (or, until the user turns recording on,
// a database in memory) holding each formula's card, every review ever made
// and the settings. Every change is one transaction; the card is read again
// inside it, so that two readers rating at once both keep every rating.
#pragma once

#include "Scheduler.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct sqlite3;

namespace Progress {

// What is recalled of a formula: each is a card of its own, scheduled on its
// own. Its verse (背诵), its herbs (组成: typed, or filled into the verse),
// its name from its verse and herbs (方名).
enum class Kind { Verse, Composition, Name };
inline constexpr int KindCount = 3;
inline constexpr Kind Kinds[KindCount] = {Kind::Verse, Kind::Composition, Kind::Name};
// As the store and the CSV write it: verse, composition, name.
QString KindName(Kind kind);
std::optional<Kind> KindNamed(QStringView name);
// As the user meets it: 背诵, 组成, 方名.
QString KindTitle(Kind kind);

// What a rating recorded besides the rating itself.
struct ReviewInfo
{
    qint64 durationMs = -1; // from showing the formula to the rating; -1 unknown
    int lines = -1;         // the formula's lines
    int linesRight = -1;    // of which typed right
};

// A rating's name as the user meets it: 重来, 困难, 良好, 简单 for 1 to 4; empty
// for anything else.
QString RatingName(int rating);

// A rating as the store recorded it.
struct Rated
{
    Fsrs::Outcome outcome;
    QString review; // its identity in the log, to take it back by
};

// How much a store holds: the reviews that count, and the latest one's time.
struct Extent
{
    qint64 reviews = 0;
    std::optional<qint64> last; // UTC seconds
};

// The settings kept in the store.
inline const QString RetentionKey = QStringLiteral("desired_retention");
inline const QString NewPerDayKey = QStringLiteral("new_per_day");
inline const QString ReviewKindsKey = QStringLiteral("review_kinds"); // verse,composition
constexpr double MinimumRetention = 0.80, MaximumRetention = 0.97;

// One review as the log keeps it.
struct Review
{
    QString formula;
    Kind kind = Kind::Verse;
    qint64 at = 0; // UTC seconds
    int rating = 0;
    std::optional<qint64> elapsedDays;
    QString uid; // an identity no other review has, in any store
};

// What one computer did to the progress, as the other computers that share
// it learn of it: a rating, a rating taken back, a change of a setting they
// share, the computer's name. Each is stamped with its time, its clock's
// offset from UTC and the computer that did it.
struct Event
{
    enum class Type { Review, Undo, Setting, Name };
    Type type = Type::Review;
    QString device;
    qint64 at = 0;  // UTC seconds
    int offset = 0; // seconds east of UTC
    // A review's identity, or the identity of the review an undo takes back.
    QString uid;
    // Where a review stands in its computer's log.
    qint64 seq = 0;
    // A review's.
    QString formula;
    Kind kind = Kind::Verse;
    int rating = 0;
    std::optional<qint64> elapsedDays;
    qint64 durationMs = -1;
    int lines = -1, linesRight = -1;
    double stability = 0, difficulty = 0;
    qint64 due = 0;
    // A setting's key and value; a computer's name in `value`.
    QString key, value;
};

// The settings computers sharing progress share: the latest change wins.
bool IsSharedSetting(const QString &key);

// Another computer seen through the events it shared.
struct Computer
{
    QString device;
    QString name;
    std::optional<qint64> lastReview; // UTC seconds
    std::optional<qint64> readAt;     // when its events were last read here
};

class Store
{
public:
    // Written in `PRAGMA application_id` ("BRVD") and `user_version`.
    static constexpr int ApplicationId = 0x42525644;
    static constexpr int SchemaVersion = 5;

    enum class Status { Ok, NotAStore, Damaged, Newer, CannotOpen };

    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // A fresh store in memory.
    void OpenMemory();
    // The store at `path`, made when it does not exist. On failure the store
    // is closed and Error() says why.
    Status OpenFile(const QString &path);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    bool InFile() const { return open_ && !path_.isEmpty(); }
    QString Path() const { return path_; }
    QString Error() const { return error_; }

    // Whether the file at `path` is a store of ours, whole: ok when Status::Ok,
    // else a message in `why`. Opens it read-only and changes nothing.
    static Status Check(const QString &path, QString *why);

    // The cards of `kind`, by formula.
    QHash<QString, Fsrs::Card> Cards(Kind kind = Kind::Verse);
    // Records `rating` of `formula`'s card of `kind` at `now`, on a clock `offset` seconds east
    // of UTC, from the card as the store has it; the card after the rating
    // and the review's row, or nothing (Error() says why).
    std::optional<Rated> Rate(const QString &formula, Fsrs::Rating rating, qint64 now, int offset,
                              const Fsrs::Parameters &parameters, const ReviewInfo &info, Kind kind = Kind::Verse);
    // Takes back the review of `formula` with identity `review`: the log
    // keeps it and notes when it was taken back, and the formula's card of
    // the review's kind is worked out again from the reviews that still count. The card after,
    // new when none is left; nothing when no such review counts.
    std::optional<Fsrs::Card> Undo(const QString &review, const QString &formula, qint64 now,
                                   const Fsrs::Parameters &parameters);
    // Every card worked out again from the review log.
    bool Reschedule(const Fsrs::Parameters &parameters);
    // The scheduler's parameters as the store's settings give them.
    Fsrs::Parameters StoredParameters();

    QString Setting(const QString &key, const QString &fallback);
    bool SetSetting(const QString &key, const QString &value);

    // Reviews that count at or after `since` (UTC seconds), oldest first.
    QList<Review> ReviewsSince(qint64 since);
    Progress::Extent Extent();
    // Of the store at `path`, read-only; nothing when it cannot be opened.
    static std::optional<Progress::Extent> ExtentOf(const QString &path);
    // The reviews that count here and that the store at `path` does not
    // hold (by their identity), oldest first: what replacing this store with
    // that one would lose. Nothing when it cannot be read.
    std::optional<QList<Review>> MissingFrom(const QString &path);

    // Sharing progress with other computers. This computer is `device` in
    // the events it shares; the store names its own events by no device.
    //
    // Sets a shared setting, noting the change as this computer's.
    bool SetSharedSetting(const QString &key, const QString &value, qint64 now, int offset);
    // Every event this computer made, oldest first: its reviews, the ones it
    // took back, its latest change of each shared setting.
    std::optional<QList<Event>> OwnEvents(const QString &device);
    // This computer's review with identity `uid`, as an event.
    std::optional<Event> ReviewEvent(const QString &uid, const QString &device);
    // Takes back, as this computer, the reviews with identities `uids`,
    // whether or not this store holds them, so that no computer counts them.
    bool TakeBack(const QStringList &uids, qint64 now, int offset);
    // Merges events from any computers (this one's included): a union by
    // identity, the same whatever their order and however often each comes.
    // The cards they touch are worked out again from the log in time order.
    struct Merged
    {
        int reviews = 0;       // reviews new here
        int undone = 0;        // reviews newly taken back
        bool settings = false; // a shared setting's value changed
    };
    std::optional<Merged> Merge(const QList<Event> &events, const QString &device);
    // The computers that shared events here, this one left out.
    QList<Computer> Computers(const QString &device);
    // Notes that the events of `devices` were read at `at`.
    bool MarkRead(const QStringList &devices, qint64 at);
    // How far each file of the sync folder was read: to its `offset`, when
    // it was `size` long and ended, at `offset`, in `tail`.
    struct FileMark
    {
        qint64 offset = 0, size = 0;
        QByteArray tail;
    };
    QHash<QString, FileMark> FileMarks();
    bool SetFileMark(const QString &name, const FileMark &mark);

    // A consistent copy at `path`, which must not exist yet.
    bool Backup(const QString &path);
    // Copies the whole store to a new file at `path` and uses that from now on.
    bool MoveToFile(const QString &path);
    // Replaces the contents with those of the store at `path` (already checked).
    bool LoadFrom(const QString &path);
    // The review log as CSV, UTF-8, one row per review.
    bool ExportCsv(const QString &path);

private:
    bool Exec(const char *sql);
    // Ends the transaction in progress, keeping Error() as it was.
    void RollBack();
    bool Prepare();
    bool Fail(const QString &what);
    bool Migrate();
    // Gives each review written before reviews had an identity its own.
    bool NameLegacyReviews();
    // Writes `card` as the card of `formula` of `kind`; a new card is no row at all.
    bool WriteCard(const QString &formula, Kind kind, const Fsrs::Card &card);
    // Works out the cards again from the log: of `formula`'s of `kind`, or of all.
    bool Replay(const Fsrs::Parameters &parameters, const QString *formula, Kind kind = Kind::Verse);
    static Progress::Extent ExtentOf(sqlite3 *db);
    // The shared settings' values worked out again from their changes;
    // true when one of them changed.
    std::optional<bool> SettleSettings(const QString &device);

    sqlite3 *db_ = nullptr;
    bool open_ = false;
    QString path_;
    QString error_;
};

// Times in the store: UTC, ISO 8601 with seconds.
QString IsoTime(qint64 seconds);
std::optional<qint64> ParseIsoTime(const QString &text);

} // namespace Progress
