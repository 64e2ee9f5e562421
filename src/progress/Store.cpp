#include "Store.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

#include "StoreSql.h"

namespace Progress {

using namespace Sql;

namespace {

// Waits this long for another reader's transaction to end.
constexpr int BusyTimeoutMs = 5000;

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

bool IsDamage(int code)
{
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Opens `path` with `flags`; the handle is set even on failure, to be closed.
int OpenHandle(const QString &path, int flags, sqlite3 **db)
{
    *db = nullptr;
    if (!Sqlite::Load())
        return SQLITE_CANTOPEN;
    const int status = Db().open_v2(QFile::encodeName(path).constData(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (*db) {
        Db().extended_result_codes(*db, 1);
        Db().busy_timeout(*db, BusyTimeoutMs);
    }
    return status;
}

int ErrorCode(sqlite3 *db)
{
    return db && Sqlite::Load() ? Db().errcode(db) : SQLITE_CANTOPEN;
}

void CloseHandle(sqlite3 *db)
{
    if (db)
        Db().close_v2(db);
}

// What went wrong, said in Chinese with what the user can do, and SQLite's
// own words as a detail.
QString Message(sqlite3 *db)
{
    if (!Sqlite::Load())
        return QStringLiteral("无法加载 SQLite 库");
    if (!db)
        return QStringLiteral("内存不足");
    QString what;
    switch (Db().errcode(db) & 0xff) {
    case SQLITE_NOTADB:
        what = QStringLiteral("这不是本程序的进度文件");
        break;
    case SQLITE_CORRUPT:
        what = QStringLiteral("文件已损坏");
        break;
    case SQLITE_FULL:
        what = QStringLiteral("磁盘已满，请腾出空间后再试");
        break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        what = QStringLiteral("没有写入权限");
        break;
    case SQLITE_CANTOPEN:
        what = QStringLiteral("无法打开文件");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        what = QStringLiteral("文件正被另一程序使用，请稍后再试");
        break;
    case SQLITE_IOERR:
        what = QStringLiteral("读写文件出错");
        break;
    case SQLITE_NOMEM:
        what = QStringLiteral("内存不足");
        break;
    default:
        what = QStringLiteral("数据库出错");
        break;
    }
    return QStringLiteral("%1 [SQLite：%2]").arg(what, QString::fromUtf8(Db().errmsg(db)));
}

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

qint64 DaysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

// A new review's identity: 32 hexadecimal digits of a random UUID.
QString NewUid()
{
    return QUuid::createUuid().toString(QUuid::Id128);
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

// Whether the store open as `db` has a column `column` in table `table`.
bool HasColumn(sqlite3 *db, const char *table, const char *column)
{
    Statement columns(db, "SELECT 1 FROM pragma_table_info(?) WHERE name = ?");
    columns.Bind(1, QString::fromLatin1(table)).Bind(2, QString::fromLatin1(column));
    return columns.Next();
}

} // namespace

QString IsoTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

std::optional<qint64> ParseIsoTime(const QString &text)
{
    // Years 1 to 9999 only: whatever a damaged store holds, a time stays
    // far enough from the ends of its range to have days added.
    constexpr qint64 First = -62135596800, Last = 253402300799;
    // The store's own form, read quickly: yyyy-MM-ddTHH:mm:ssZ.
    const auto digits = [&text](int from, int count) -> int {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text[i];
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c.unicode() - u'0');
        }
        return value;
    };
    if (text.size() == 20 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':'
        && text[16] == u':' && text[19] == u'Z') {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
                  s = digits(17, 2);
        if (y >= 0 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0
            && s < 61)
            return DaysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + s;
    }
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid() || parsed.toSecsSinceEpoch() < First || parsed.toSecsSinceEpoch() > Last)
        return std::nullopt;
    return parsed.toSecsSinceEpoch();
}

Store::Store() = default;

Store::~Store()
{
    Close();
}

void Store::Close()
{
    if (db_)
        CloseHandle(db_);
    db_ = nullptr;
    open_ = false;
    path_.clear();
}

bool Store::Fail(const QString &what)
{
    error_ = what.isEmpty() ? Message(db_) : what;
    return false;
}

void Store::RollBack()
{
    // The reason the transaction failed, not the rollback's.
    const QString error = error_;
    Exec("ROLLBACK");
    error_ = error;
}

bool Store::Exec(const char *sql)
{
    char *message = nullptr;
    if (Db().exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    Db().free(message);
    error_ = Message(db_);
    return false;
}

void Store::OpenMemory()
{
    Close();
    if (OpenHandle(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db_) != SQLITE_OK) {
        Fail({});
        Close();
        return;
    }
    open_ = true;
    Migrate();
}

Store::Status Store::OpenFile(const QString &path)
{
    Close();
    error_.clear();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error_ = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(info.absolutePath()));
        return Status::CannotOpen;
    }
    if (OpenHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db_) != SQLITE_OK) {
        const Status status = IsDamage(ErrorCode(db_)) ? Status::Damaged : Status::CannotOpen;
        Fail({});
        Close();
        return status;
    }
    const Status status = Inspect(db_, false, &error_);
    if (status != Status::Ok) {
        Close();
        return status;
    }
    // WAL: a rating is one append to the log, and readers never wait for it.
    // synchronous=FULL syncs the log at every commit, so that a rating
    // reported saved outlives a power cut as well as a killed process.
    if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") || !Migrate()) {
        const Status failed = IsDamage(ErrorCode(db_)) ? Status::Damaged : Status::CannotOpen;
        Close();
        return failed;
    }
    open_ = true;
    path_ = path;
    return Status::Ok;
}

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

Fsrs::Parameters Store::StoredParameters()
{
    Fsrs::Parameters parameters;
    bool ok = false;
    const double retention = Setting(RetentionKey, QString()).toDouble(&ok);
    if (ok && std::isfinite(retention))
        parameters.retention = std::clamp(retention, MinimumRetention, MaximumRetention);
    return parameters;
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

QHash<QString, Fsrs::Card> Store::Cards(Kind kind)
{
    QHash<QString, Fsrs::Card> cards;
    if (!db_)
        return cards;
    Statement select(db_, "SELECT " CardColumns ", formula FROM card WHERE kind = ?");
    select.Bind(1, KindName(kind));
    while (select.Next())
        cards.insert(select.Text(7), CardOf(select, 0));
    if (!select.Ok())
        Fail({});
    return cards;
}

std::optional<Rated> Store::Rate(const QString &formula, Fsrs::Rating rating, qint64 now, int offset,
                                 const Fsrs::Parameters &parameters, const ReviewInfo &info, Kind kind)
{
    if (!db_) {
        Fail(QStringLiteral("进度库未打开"));
        return std::nullopt;
    }
    if (!Exec("BEGIN IMMEDIATE"))
        return std::nullopt;
    std::optional<Rated> rated;
    {
        Fsrs::Card card;
        Statement select(db_, "SELECT " CardColumns " FROM card WHERE formula = ? AND kind = ?");
        select.Bind(1, formula).Bind(2, KindName(kind));
        if (select.Next())
            card = CardOf(select, now);
        if (select.Ok()) {
            const Fsrs::Outcome result = Fsrs::Review(card, rating, now, Fsrs::StudyDay(now, offset), parameters);
            const Fsrs::Card &c = result.card;
            Statement log(db_, "INSERT INTO review(formula, reviewed_at, rating, elapsed_days, duration_ms, lines, "
                               "lines_right, stability, difficulty, due, utc_offset, uid, kind) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            log.Bind(1, formula).Bind(2, IsoTime(now)).Bind(3, qint64(rating));
            log.Bind(4, result.elapsedDays ? std::optional<qint64>(*result.elapsedDays) : std::nullopt);
            log.BindKnown(5, info.durationMs).BindKnown(6, info.lines).BindKnown(7, info.linesRight);
            const QString uid = NewUid();
            log.Bind(8, c.stability).Bind(9, c.difficulty).Bind(10, IsoTime(c.due)).Bind(11, qint64(offset)).Bind(12, uid);
            log.Bind(13, KindName(kind));
            // A review of the card that counts and comes later in time (made
            // on another computer whose clock runs ahead, or before this
            // clock was set back): the card is worked out again in time order.
            Statement later(db_, "SELECT count(*) FROM review WHERE formula = ? AND kind = ? AND (reviewed_at > ? "
                                 "OR (reviewed_at = ? AND device IS NOT NULL)) AND " Counted);
            later.Bind(1, formula).Bind(2, KindName(kind)).Bind(3, IsoTime(now)).Bind(4, IsoTime(now));
            const bool inOrder = later.Next() && later.Int(0) == 0;
            if (log.Run() && (inOrder ? WriteCard(formula, kind, c) : later.Ok() && Replay(parameters, &formula, kind))) {
                rated = Rated{result, uid};
                if (!inOrder) {
                    Statement again(db_, "SELECT " CardColumns " FROM card WHERE formula = ? AND kind = ?");
                    again.Bind(1, formula).Bind(2, KindName(kind));
                    rated->outcome.card = again.Next() ? CardOf(again, now) : Fsrs::Card{};
                }
            }
        }
    }
    if (!rated || !Exec("COMMIT")) {
        Fail({});
        RollBack();
        return std::nullopt;
    }
    return rated;
}

bool Store::WriteCard(const QString &formula, Kind kind, const Fsrs::Card &c)
{
    if (c.IsNew()) {
        Statement remove(db_, "DELETE FROM card WHERE formula = ? AND kind = ?");
        remove.Bind(1, formula).Bind(2, KindName(kind));
        return remove.Run();
    }
    Statement write(db_, "INSERT OR REPLACE INTO card(formula, state, due, stability, difficulty, reps, lapses, "
                         "last_review, last_day, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    write.Bind(10, KindName(kind));
    write.Bind(1, formula)
        .Bind(2, qint64(ReviewState))
        .Bind(3, IsoTime(c.due))
        .Bind(4, c.stability)
        .Bind(5, c.difficulty)
        .Bind(6, qint64(c.reps))
        .Bind(7, qint64(c.lapses))
        .Bind(8, IsoTime(c.lastReview))
        .Bind(9, qint64(c.lastDay));
    return write.Run();
}

bool Store::Replay(const Fsrs::Parameters &parameters, const QString *formula, Kind kind)
{
    // The log in time order, whatever order its rows came in (from other
    // computers, late): every store holding the same reviews works out the
    // same cards. One formula's through its index. A card is named by its
    // formula and kind, as the log holds them.
    QHash<QByteArray, Fsrs::Card> cards;
    Statement select(db_, formula ? "SELECT formula || char(31) || kind, reviewed_at, rating, utc_offset FROM review "
                                    "WHERE formula = ? AND kind = ? AND " Counted " ORDER BY " TimeOrder
                                  : "SELECT formula || char(31) || kind, reviewed_at, rating, utc_offset FROM review "
                                    "WHERE " Counted " ORDER BY " TimeOrder);
    LocalOffsets local;
    if (formula)
        select.Bind(1, *formula).Bind(2, KindName(kind));
    while (select.Next()) {
        const int rating = int(select.Int(2));
        const auto at = ParseIsoTime(select.Text(1));
        if (rating < Fsrs::Again || rating > Fsrs::Easy || !at)
            continue;
        const int offset = select.IsNull(3) ? local.At(*at) : int(std::clamp(select.Int(3), -MaximumOffset, MaximumOffset));
        Fsrs::Card &card = cards[select.Bytes(0)];
        card = Fsrs::Review(card, Fsrs::Rating(rating), *at, Fsrs::StudyDay(*at, offset), parameters).card;
    }
    if (!select.Ok())
        return Fail({});
    // Every card is written anew: one whose reviews were all taken back goes.
    if (formula) {
        if (!WriteCard(*formula, kind, cards.value(formula->toUtf8() + '\x1f' + KindName(kind).toUtf8())))
            return Fail({});
    } else {
        if (!Exec("DELETE FROM card"))
            return false;
        for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
            const qsizetype split = it.key().lastIndexOf('\x1f');
            const std::optional<Kind> of = KindNamed(QString::fromUtf8(it.key().mid(split + 1)));
            if (!of)
                continue; // no kind of ours: nothing to schedule
            if (!WriteCard(QString::fromUtf8(it.key().left(split)), *of, it.value()))
                return Fail({});
        }
    }
    return true;
}

bool Store::Reschedule(const Fsrs::Parameters &parameters)
{
    if (!db_ || !Exec("BEGIN IMMEDIATE"))
        return false;
    if (!Replay(parameters, nullptr) || !Exec("COMMIT")) {
        RollBack();
        return false;
    }
    return true;
}

std::optional<Fsrs::Card> Store::Undo(const QString &review, const QString &formula, qint64 now,
                                      const Fsrs::Parameters &parameters)
{
    if (!db_) {
        Fail(QStringLiteral("进度库未打开"));
        return std::nullopt;
    }
    if (!Exec("BEGIN IMMEDIATE"))
        return std::nullopt;
    std::optional<Fsrs::Card> card;
    QString refused;
    {
        Statement find(db_, "SELECT id, kind FROM review WHERE uid = ? AND formula = ? AND " Counted);
        find.Bind(1, review).Bind(2, formula);
        const std::optional<Kind> kind = find.Next() ? KindNamed(find.Text(1)) : std::nullopt;
        if (kind) {
            Statement undo(db_, "INSERT INTO undo(review_id, undone_at) VALUES (?, ?)");
            undo.Bind(1, find.Int(0)).Bind(2, IsoTime(now));
            // Its tombstone, which tells the computers sharing the progress.
            Statement tombstone(db_, "INSERT OR IGNORE INTO tombstone(uid, undone_at, utc_offset) VALUES (?, ?, ?)");
            tombstone.Bind(1, review).Bind(2, IsoTime(now)).Bind(3, qint64(QDateTime::fromSecsSinceEpoch(now).offsetFromUtc()));
            if (undo.Run() && tombstone.Run() && Replay(parameters, &formula, *kind)) {
                Statement select(db_, "SELECT " CardColumns " FROM card WHERE formula = ? AND kind = ?");
                select.Bind(1, formula).Bind(2, KindName(*kind));
                card = select.Next() ? CardOf(select, now) : Fsrs::Card{};
                if (!select.Ok())
                    card.reset();
            }
        } else if (find.Ok()) {
            refused = QStringLiteral("这次评分已撤销或不存在");
        }
    }
    if (!card || !Exec("COMMIT")) {
        Fail(refused);
        RollBack();
        return std::nullopt;
    }
    return card;
}

QString Store::Setting(const QString &key, const QString &fallback)
{
    if (!db_)
        return fallback;
    Statement select(db_, "SELECT value FROM setting WHERE key = ?");
    select.Bind(1, key);
    return select.Next() ? select.Text(0) : fallback;
}

bool Store::SetSetting(const QString &key, const QString &value)
{
    if (!db_)
        return Fail(QStringLiteral("进度库未打开"));
    Statement write(db_, "INSERT OR REPLACE INTO setting(key, value) VALUES (?, ?)");
    write.Bind(1, key).Bind(2, value);
    return write.Run() || Fail({});
}

QList<Review> Store::ReviewsSince(qint64 since)
{
    QList<Review> reviews;
    if (!db_)
        return reviews;
    Statement select(db_, "SELECT formula, reviewed_at, rating, elapsed_days, uid, kind FROM review "
                          "WHERE reviewed_at >= ? AND " Counted " ORDER BY " TimeOrder);
    select.Bind(1, IsoTime(since));
    while (select.Next()) {
        Review review;
        review.formula = select.Text(0);
        review.at = ParseIsoTime(select.Text(1)).value_or(0);
        review.rating = int(select.Int(2));
        if (!select.IsNull(3))
            review.elapsedDays = select.Int(3);
        review.uid = select.Text(4);
        const std::optional<Kind> kind = KindNamed(select.Text(5));
        if (!kind)
            continue;
        review.kind = *kind;
        reviews.append(review);
    }
    return reviews;
}

Progress::Extent Store::ExtentOf(sqlite3 *db)
{
    Progress::Extent extent;
    // A store from before reviews could be taken back has no table of them.
    Statement undo(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'undo'");
    undo.Next();
    Statement select(db, undo.Int(0) ? "SELECT count(*), max(reviewed_at) FROM review WHERE " Counted
                                     : "SELECT count(*), max(reviewed_at) FROM review");
    if (select.Next()) {
        extent.reviews = select.Int(0);
        if (!select.IsNull(1))
            extent.last = ParseIsoTime(select.Text(1));
    }
    return extent;
}

Extent Store::Extent()
{
    return db_ ? ExtentOf(db_) : Progress::Extent{};
}

std::optional<Extent> Store::ExtentOf(const QString &path)
{
    sqlite3 *db = nullptr;
    std::optional<Progress::Extent> extent;
    if (OpenHandle(path, SQLITE_OPEN_READONLY, &db) == SQLITE_OK)
        extent = ExtentOf(db);
    CloseHandle(db);
    return extent;
}

std::optional<QList<Review>> Store::MissingFrom(const QString &path)
{
    if (!db_)
        return std::nullopt;
    sqlite3 *db = nullptr;
    QSet<QString> held;
    bool ok = false;
    if (OpenHandle(path, SQLITE_OPEN_READONLY, &db) == SQLITE_OK) {
        // A store from before reviews had identities: theirs as the
        // migration will name them.
        const bool named = HasColumn(db, "review", "uid");
        Statement select(db, named ? "SELECT uid FROM review"
                                   : "SELECT id, formula, reviewed_at, rating, duration_ms FROM review");
        while (select.Next())
            held.insert(named ? select.Text(0)
                              : LegacyUid(select.Int(0), select.Bytes(1), select.Bytes(2), select.Int(3), select.Bytes(4)));
        ok = select.Ok();
    }
    CloseHandle(db);
    if (!ok)
        return std::nullopt;
    constexpr qint64 YearOne = -62135596800; // before any review
    QList<Review> missing = ReviewsSince(YearOne);
    missing.removeIf([&held](const Review &review) { return held.contains(review.uid); });
    return missing;
}

bool Store::Backup(const QString &path)
{
    if (!db_)
        return Fail(QStringLiteral("进度库未打开"));
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return Fail(QStringLiteral("无法替换 %1").arg(QDir::toNativeSeparators(path)));
    Statement vacuum(db_, "VACUUM INTO ?");
    vacuum.Bind(1, path);
    if (!vacuum.Run()) {
        Fail({});
        QFile::remove(path);
        return false;
    }
    return true;
}

bool Store::MoveToFile(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    // Written beside the target and renamed into place, so that no
    // half-made store is ever found there.
    const QString partial = path + QStringLiteral(".partial");
    if (!Backup(partial))
        return false;
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return Fail(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(path)));
    }
    sqlite3 *memory = db_;
    db_ = nullptr;
    if (OpenFile(path) != Status::Ok) {
        // Stay in memory with what was there.
        const QString error = error_;
        db_ = memory;
        open_ = true;
        error_ = error;
        return false;
    }
    CloseHandle(memory);
    return true;
}

bool Store::LoadFrom(const QString &path)
{
    if (!db_)
        return Fail(QStringLiteral("进度库未打开"));
    // This computer's own settings of sharing the progress stay as they are:
    // they are not the progress, and a backup may be older than them.
    QList<QPair<QString, QString>> own;
    {
        Statement select(db_, "SELECT key, value FROM setting WHERE key LIKE 'sync!_%' ESCAPE '!'");
        while (select.Next())
            own.append({select.Text(0), select.Text(1)});
    }
    sqlite3 *source = nullptr;
    bool ok = false;
    if (OpenHandle(path, SQLITE_OPEN_READONLY, &source) == SQLITE_OK) {
        sqlite3_backup *copy = Db().backup_init(db_, "main", source, "main");
        if (copy) {
            const int status = Db().backup_step(copy, -1);
            ok = Db().backup_finish(copy) == SQLITE_OK && status == SQLITE_DONE;
        }
    }
    if (!ok)
        Fail({});
    CloseHandle(source);
    if (!ok || !Migrate())
        return false;
    for (const auto &[key, value] : std::as_const(own))
        if (!SetSetting(key, value))
            return false;
    return true;
}

bool Store::ExportCsv(const QString &path)
{
    if (!db_)
        return Fail(QStringLiteral("进度库未打开"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(file.errorString());
    const auto field = [](QString value) {
        if (value.contains(u',') || value.contains(u'"') || value.contains(u'\n') || value.contains(u'\r'))
            value = u'"' + value.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return value;
    };
    // A byte-order mark, so that spreadsheets read the Chinese as UTF-8. The
    // log's own columns, then three for reading it: the time of the review on
    // the clock it was made on, with its offset; the rating's name; and when
    // it was taken back, for a review that no longer counts.
    QByteArray out("\xEF\xBB\xBF""id,formula,reviewed_at,rating,elapsed_days,duration_ms,lines,lines_right,"
                   "stability,difficulty,due,utc_offset,reviewed_at_local,rating_name,undone_at,uid,kind\r\n");
    Statement select(db_, "SELECT id, formula, reviewed_at, rating, elapsed_days, duration_ms, lines, lines_right, "
                          "stability, difficulty, due, utc_offset, undone_at, uid, kind FROM review "
                          "LEFT JOIN undo ON undo.review_id = review.id ORDER BY id");
    constexpr int Columns = 12;
    LocalOffsets clock;
    while (select.Next()) {
        QStringList row;
        for (int i = 0; i < Columns; ++i)
            row << (select.IsNull(i) ? QString() : field(select.Text(i)));
        QString local;
        if (const auto at = ParseIsoTime(select.Text(2))) {
            const int offset = select.IsNull(11) ? clock.At(*at)
                                                 : int(std::clamp(select.Int(11), -MaximumOffset, MaximumOffset));
            local = QDateTime::fromSecsSinceEpoch(*at, Qt::OffsetFromUTC, offset).toString(Qt::ISODate);
        }
        row << local << RatingName(int(select.Int(3))) << (select.IsNull(12) ? QString() : field(select.Text(12)))
            << field(select.Text(13)) << field(select.Text(14));
        out += row.join(u',').toUtf8() + "\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out);
            out.clear();
        }
    }
    if (!select.Ok()) {
        file.cancelWriting();
        return Fail({});
    }
    file.write(out);
    return file.commit() || Fail(file.errorString());
}

namespace {

// Each kind as the store writes it and as the user meets it, in Kinds' order.
struct KindNames
{
    const char16_t *stored;
    const char16_t *shown;
};
constexpr KindNames Names[KindCount] = {{u"verse", u"背诵"}, {u"composition", u"组成"}, {u"name", u"方名"}};

} // namespace

QString KindName(Kind kind)
{
    return QString::fromUtf16(Names[int(kind)].stored);
}

std::optional<Kind> KindNamed(QStringView name)
{
    for (const Kind kind : Kinds)
        if (name == QStringView(Names[int(kind)].stored))
            return kind;
    return std::nullopt;
}

QString KindTitle(Kind kind)
{
    return QString::fromUtf16(Names[int(kind)].shown);
}

QString RatingName(int rating)
{
    static const char16_t *const names[] = {u"重来", u"困难", u"良好", u"简单"};
    return rating >= 1 && rating <= 4 ? QString::fromUtf16(names[rating - 1]) : QString();
}

} // namespace Progress
