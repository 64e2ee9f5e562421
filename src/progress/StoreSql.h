// What the progress store's files share of SQLite: the library, opening a
// handle and its errors, prepared statements, a card's columns, the reviews
// that count, and the schema's checks. Only the store's own sources include it.
#pragma once

#include "Scheduler.h"
#include "Sqlite.h"
#include "Store.h"

#include <QDateTime>
#include <QTimeZone>

#include <limits>
#include <optional>

namespace Progress::Sql {

// The library, which every handle's opening has loaded.
inline const Sqlite::Api &Db()
{
    return *Sqlite::Load();
}

// The offset of this computer's clock at a time, for the reviews made before
// offsets were kept. A clock keeps its offset from one transition of its
// zone to the next, and a log is read in time order: one look-up serves
// every review until the next transition.
class LocalOffsets
{
public:
    int At(qint64 time)
    {
        if (time >= from_ && time < to_)
            return offset_;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(time, Qt::UTC);
        offset_ = zone_.offsetFromUtc(at);
        const QTimeZone::OffsetData next = zone_.nextTransition(at);
        const QTimeZone::OffsetData previous = zone_.previousTransition(at.addSecs(1));
        to_ = next.atUtc.isValid() ? next.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        from_ = previous.atUtc.isValid() ? previous.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        return offset_;
    }

private:
    const QTimeZone zone_ = QTimeZone::systemTimeZone();
    qint64 from_ = 1, to_ = 0; // where offset_ holds
    int offset_ = 0;
};

// The reviews that count: every one not taken back.
#define Counted "id NOT IN (SELECT review_id FROM undo)"
// The log's order in time, the same in every store: reviews made in the same
// second in the order their computer made them (this one's own are named by
// no device, and numbered by their rows), then by their identities.
#define TimeOrder                                                                                               \
    "reviewed_at, coalesce(device, (SELECT value FROM setting WHERE key = 'sync_device'), ''), coalesce(seq, id), " \
    "uid"

// The widest offset of a clock from UTC, in seconds.
constexpr qint64 MaximumOffset = 18 * 3600;

// A card in review, in the numbering flashcard schedulers use (0 new,
// 1 learning, 2 review, 3 relearning): with no learning steps every rated
// card is in review.
constexpr int ReviewState = 2;

// A prepared statement, finalised when it goes.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) { status_ = Db().prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { Db().finalize(statement_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &Reset()
    {
        Db().reset(statement_);
        Db().clear_bindings(statement_);
        return *this;
    }
    bool Ok() const { return status_ == SQLITE_OK || status_ == SQLITE_ROW || status_ == SQLITE_DONE; }
    Statement &Bind(int i, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        Db().bind_text(statement_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement &Bind(int i, qint64 value)
    {
        Db().bind_int64(statement_, i, value);
        return *this;
    }
    Statement &Bind(int i, double value)
    {
        Db().bind_double(statement_, i, value);
        return *this;
    }
    Statement &BindNull(int i)
    {
        Db().bind_null(statement_, i);
        return *this;
    }
    // `value`, or NULL where it is not known.
    Statement &Bind(int i, const std::optional<qint64> &value) { return value ? Bind(i, *value) : BindNull(i); }
    // `value`, or NULL where it is unknown (negative).
    Statement &BindKnown(int i, qint64 value) { return value >= 0 ? Bind(i, value) : BindNull(i); }
    // The next row; false at the end or on an error (see Ok()).
    bool Next()
    {
        if (!statement_)
            return false;
        status_ = Db().step(statement_);
        return status_ == SQLITE_ROW;
    }
    bool Run()
    {
        Next();
        return status_ == SQLITE_DONE || status_ == SQLITE_ROW;
    }
    qint64 Int(int i) const { return Db().column_int64(statement_, i); }
    double Real(int i) const { return Db().column_double(statement_, i); }
    bool IsNull(int i) const { return Db().column_type(statement_, i) == SQLITE_NULL; }
    QByteArray Bytes(int i) const
    {
        return QByteArray(reinterpret_cast<const char *>(Db().column_text(statement_, i)),
                          Db().column_bytes(statement_, i));
    }
    QString Text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(Db().column_text(statement_, i)),
                                 Db().column_bytes(statement_, i));
    }

private:
    sqlite3_stmt *statement_ = nullptr;
    int status_ = SQLITE_OK;
};

// A card's columns, as CardOf reads them.
#define CardColumns "reps, lapses, stability, difficulty, last_review, due, last_day"

// The card in the current row of `select`, whose first columns are
// CardColumns; a time that cannot be read counts as `unknown`.
inline Fsrs::Card CardOf(const Statement &select, qint64 unknown)
{
    Fsrs::Card card;
    card.reps = int(select.Int(0));
    card.lapses = int(select.Int(1));
    card.stability = select.Real(2);
    card.difficulty = select.Real(3);
    card.lastReview = ParseIsoTime(select.Text(4)).value_or(unknown);
    card.due = ParseIsoTime(select.Text(5)).value_or(unknown);
    card.lastDay = select.Int(6);
    return card;
}

// A handle to a store's file (Store.cpp).
bool IsDamage(int code);
// Opens `path` with `flags`; the handle is set even on failure, to be closed.
int OpenHandle(const QString &path, int flags, sqlite3 **db);
int ErrorCode(sqlite3 *db);
void CloseHandle(sqlite3 *db);
// What went wrong, in the user's words with SQLite's as a detail.
QString Message(sqlite3 *db);

// The schema (StoreSchema.cpp).
// Checks the header, the tables and the file of an open store; `full` for a
// file offered to replace the store.
Store::Status Inspect(sqlite3 *db, bool full, QString *why);
// The identity of a review written before reviews had one.
QString LegacyUid(qint64 id, const QByteArray &formula, const QByteArray &at, qint64 rating, const QByteArray &duration);
// Whether the store open as `db` has a column `column` in table `table`.
bool HasColumn(sqlite3 *db, const char *table, const char *column);

} // namespace Progress::Sql
