// The progress store's core: opening and closing its file, the review log
// and its replay into cards, rating and taking a rating back, the settings,
// and the names of kinds and ratings. The schema and its migrations are in
// StoreSchema.cpp, backups, restoring and the CSV in StoreBackup.cpp, sharing
// progress between computers in StoreSync.cpp.
#include "Store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cmath>

#include "StoreSql.h"

namespace Progress {

using namespace Sql;

namespace {

// Waits this long for another reader's transaction to end.
constexpr int BusyTimeoutMs = 5000;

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

} // namespace

namespace Sql {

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

} // namespace Sql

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

Fsrs::Parameters Store::StoredParameters()
{
    Fsrs::Parameters parameters;
    bool ok = false;
    const double retention = Setting(RetentionKey, QString()).toDouble(&ok);
    if (ok && std::isfinite(retention))
        parameters.retention = std::clamp(retention, MinimumRetention, MaximumRetention);
    return parameters;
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
