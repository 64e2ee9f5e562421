// The progress store's schema: the tables as a new store makes them, each
// migration from one version to the next, the identities given to reviews
// written before reviews had one, and the check that a file is a whole store
// of ours.
#include "Store.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "StoreSql.h"

namespace Progress {

using namespace Sql;

namespace {

const char *const Schema = R"(
CREATE TABLE card(
    formula TEXT PRIMARY KEY,
    state INTEGER NOT NULL,
    due TEXT NOT NULL,
    stability REAL NOT NULL,
    difficulty REAL NOT NULL,
    reps INTEGER NOT NULL,
    lapses INTEGER NOT NULL,
    last_review TEXT NOT NULL);
CREATE TABLE review(
    id INTEGER PRIMARY KEY,
    formula TEXT NOT NULL,
    reviewed_at TEXT NOT NULL,
    rating INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 4),
    elapsed_days INTEGER,
    duration_ms INTEGER,
    lines INTEGER,
    lines_right INTEGER,
    stability REAL NOT NULL,
    difficulty REAL NOT NULL,
    due TEXT NOT NULL);
CREATE INDEX review_time ON review(reviewed_at);
CREATE INDEX review_formula ON review(formula, id);
CREATE TABLE setting(key TEXT PRIMARY KEY, value);
)";

// Version 2: study days. Each review keeps the offset of the clock it was made
// on, each card the study day of its last review; a rating taken back is a
// row of `undo`, and the log itself is never rewritten, only grows.
const char *const StudyDays = R"(
ALTER TABLE review ADD COLUMN utc_offset INTEGER;
ALTER TABLE card ADD COLUMN last_day INTEGER NOT NULL DEFAULT 0;
CREATE TABLE undo(review_id INTEGER PRIMARY KEY REFERENCES review(id), undone_at TEXT NOT NULL);
)";

// Version 3: every review has an identity no other review has, in any store:
// a row's id is used again once a restore has taken the rows after it away,
// and two computers' logs share ids. A review made from now on gets 128
// random bits; one made before gets a digest of what the row holds (see
// LegacyUid), so that a store and a backup made of it before the change name
// the same review alike.
const char *const Identities = "ALTER TABLE review ADD COLUMN uid TEXT";
const char *const IdentityIndex = "CREATE UNIQUE INDEX review_uid ON review(uid)";

// Version 4: a formula has a card for each kind of recall (see Kind), and
// each review says whose it is; what was there before is the verse's. The
// card table is made anew with the kind in its key, the log only gains a
// column (no row of it is rewritten).
const char *const CardKinds = R"(
ALTER TABLE review ADD COLUMN kind TEXT NOT NULL DEFAULT 'verse';
CREATE TABLE card_by_kind(
    formula TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'verse',
    state INTEGER NOT NULL,
    due TEXT NOT NULL,
    stability REAL NOT NULL,
    difficulty REAL NOT NULL,
    reps INTEGER NOT NULL,
    lapses INTEGER NOT NULL,
    last_review TEXT NOT NULL,
    last_day INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (formula, kind));
INSERT INTO card_by_kind(formula, kind, state, due, stability, difficulty, reps, lapses, last_review, last_day)
    SELECT formula, 'verse', state, due, stability, difficulty, reps, lapses, last_review, last_day FROM card;
DROP TABLE card;
ALTER TABLE card_by_kind RENAME TO card;
DROP INDEX review_formula;
CREATE INDEX review_formula ON review(formula, kind, id);
)";

// Version 5: progress shared between computers (see Event). A review says
// which computer made it (none: this one) and where in that computer's log
// it stands (none: its row here). A rating taken back is also kept
// by the review's identity, as a tombstone: one taken back elsewhere may come
// before its review does. A shared setting keeps each computer's latest
// change; the value is the latest of them. The files of a sync folder read
// so far, and the computers seen there.
const char *const SharedProgress = R"(
ALTER TABLE review ADD COLUMN device TEXT;
ALTER TABLE review ADD COLUMN seq INTEGER;
CREATE TABLE tombstone(uid TEXT PRIMARY KEY, undone_at TEXT NOT NULL, utc_offset INTEGER, device TEXT);
INSERT INTO tombstone(uid, undone_at)
    SELECT review.uid, undo.undone_at FROM undo JOIN review ON review.id = undo.review_id;
CREATE TABLE setting_change(key TEXT NOT NULL, device TEXT NOT NULL, value, changed_at TEXT NOT NULL,
    utc_offset INTEGER, PRIMARY KEY (key, device));
INSERT INTO setting_change(key, device, value, changed_at)
    SELECT key, '', value, '1970-01-01T00:00:00Z' FROM setting
    WHERE key IN ('desired_retention', 'new_per_day', 'review_kinds');
CREATE TABLE sync_file(name TEXT PRIMARY KEY, offset INTEGER NOT NULL, size INTEGER NOT NULL, tail BLOB);
CREATE TABLE computer(device TEXT PRIMARY KEY, name TEXT, named_at TEXT, read_at TEXT);
)";

// LegacyUid as an SQL function of the same five columns, so that one UPDATE
// names a whole log.
void LegacyUidFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto bytes = [values](int i) {
        return QByteArray(reinterpret_cast<const char *>(Db().value_text(values[i])), Db().value_bytes(values[i]));
    };
    const QByteArray uid =
        LegacyUid(Db().value_int64(values[0]), bytes(1), bytes(2), Db().value_int64(values[3]), bytes(4)).toLatin1();
    Db().result_text(context, uid.constData(), int(uid.size()), SQLITE_TRANSIENT);
}

} // namespace

namespace Sql {

// Checks the header, the tables and the file of an open store; `full`, for a
// file offered to replace the store: the whole file, and an empty database
// is no store of ours.
Store::Status Inspect(sqlite3 *db, bool full, QString *why)
{
    Statement id(db, "PRAGMA application_id");
    if (!id.Next()) {
        *why = Message(db);
        return IsDamage(ErrorCode(db)) ? Store::Status::Damaged : Store::Status::CannotOpen;
    }
    const qint64 application = id.Int(0);
    Statement version(db, "PRAGMA user_version");
    version.Next();
    const qint64 schema = version.Int(0);
    Statement tables(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('card', 'review', 'setting')");
    if (!tables.Next()) {
        *why = Message(db);
        return IsDamage(ErrorCode(db)) ? Store::Status::Damaged : Store::Status::CannotOpen;
    }
    if (application == 0 && schema == 0 && tables.Int(0) == 0 && !full) {
        Statement any(db, "SELECT count(*) FROM sqlite_schema");
        any.Next();
        if (any.Int(0) == 0)
            return Store::Status::Ok; // empty: a store still to be made
    }
    if (application != Store::ApplicationId) {
        *why = QStringLiteral("不是本程序的进度文件");
        return Store::Status::NotAStore;
    }
    if (schema > Store::SchemaVersion) {
        *why = QStringLiteral("由较新版本的程序写成（格式 %1，本程序只认到 %2）").arg(schema).arg(Store::SchemaVersion);
        return Store::Status::Newer;
    }
    if (tables.Int(0) != 3) {
        *why = QStringLiteral("缺少进度表");
        return Store::Status::NotAStore;
    }
    // In full for a file that is to replace the store. On opening, only the
    // small tables and the log's last page: the whole file would take tens of
    // milliseconds after years of use, and damage found later in the log is
    // reported when a rating cannot be saved.
    const QList<const char *> checks = full ? QList<const char *>{"PRAGMA integrity_check"}
                                            : QList<const char *>{"PRAGMA quick_check(card)", "PRAGMA quick_check(setting)",
                                                                  "SELECT 'ok' FROM review WHERE id = (SELECT max(id) FROM review) "
                                                                  "UNION ALL SELECT 'ok' WHERE NOT EXISTS (SELECT 1 FROM review)"};
    for (const char *sql : checks) {
        Statement check(db, sql);
        QStringList problems;
        while (check.Next())
            problems << check.Text(0);
        if (!check.Ok()) {
            *why = Message(db);
            return IsDamage(ErrorCode(db)) ? Store::Status::Damaged : Store::Status::CannotOpen;
        }
        if (problems != QStringList{QStringLiteral("ok")}) {
            *why = QStringLiteral("文件已损坏：%1").arg(problems.value(0));
            return Store::Status::Damaged;
        }
    }
    return Store::Status::Ok;
}

// The identity of a review written before reviews had one, from the row as
// it stands in every copy of its store: its id, formula, time, rating and
// the milliseconds it took. A row of another computer's log that matches in
// all five is, for any purpose, the same review.
QString LegacyUid(qint64 id, const QByteArray &formula, const QByteArray &at, qint64 rating, const QByteArray &duration)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("review:") + QByteArray::number(id) + '\x1f' + formula + '\x1f' + at + '\x1f'
                 + QByteArray::number(rating) + '\x1f' + duration);
    return QString::fromLatin1(hash.result().left(16).toHex());
}

// Whether the store open as `db` has a column `column` in table `table`.
bool HasColumn(sqlite3 *db, const char *table, const char *column)
{
    Statement columns(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    columns.Bind(1, QString::fromLatin1(table)).Bind(2, QString::fromLatin1(column));
    return columns.Next();
}

} // namespace Sql

bool Store::Migrate()
{
    // Read and finished at once: a statement left open would keep a table
    // that a step drops locked.
    const auto version = [this]() -> std::optional<qint64> {
        Statement read(db_, "PRAGMA user_version");
        return read.Next() ? std::optional<qint64>(read.Int(0)) : std::nullopt;
    };
    const std::optional<qint64> was = version();
    if (!was)
        return Fail({});
    if (*was >= SchemaVersion)
        return true;
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    // Each step takes the schema one version on, in one transaction with the
    // others: a store is either as it was or wholly migrated.
    bool ok = true;
    const qint64 from = version().value_or(0); // another reader may have made it meanwhile
    if (from < 1)
        ok = Exec(Schema);
    if (ok && from < 2)
        ok = Exec(StudyDays);
    if (ok && from < 3)
        ok = Exec(Identities) && NameLegacyReviews() && Exec(IdentityIndex);
    if (ok && from < 4)
        ok = Exec(CardKinds);
    if (ok && from < 5)
        ok = Exec(SharedProgress);
    // The study days of version 2 give every card again, from the log.
    if (ok && from < 2)
        ok = Replay(StoredParameters(), nullptr);
    const QByteArray finish = QByteArrayLiteral("PRAGMA application_id=") + QByteArray::number(ApplicationId)
                              + QByteArrayLiteral("; PRAGMA user_version=") + QByteArray::number(SchemaVersion);
    ok = ok && Exec(finish.constData()) && Exec("COMMIT");
    if (!ok) {
        RollBack();
    }
    return ok;
}

bool Store::NameLegacyReviews()
{
    if (Db().create_function_v2(db_, "brevandil_legacy_uid", 5, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                LegacyUidFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return Fail({});
    return Exec("UPDATE review SET uid = brevandil_legacy_uid(id, formula, reviewed_at, rating, duration_ms) "
                "WHERE uid IS NULL");
}

Store::Status Store::Check(const QString &path, QString *why)
{
    if (!QFileInfo(path).isFile()) {
        *why = QStringLiteral("文件不存在");
        return Status::CannotOpen;
    }
    sqlite3 *db = nullptr;
    Status status = Status::NotAStore;
    if (OpenHandle(path, SQLITE_OPEN_READONLY, &db) != SQLITE_OK) {
        *why = Message(db);
    } else {
        status = Inspect(db, true, why);
    }
    CloseHandle(db);
    return status;
}

} // namespace Progress
