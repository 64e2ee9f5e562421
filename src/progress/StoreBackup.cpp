// The progress store's copies: how much a store holds, what replacing it
// with another would lose, backups, moving the store from memory to a file,
// restoring from a backup, and the review log exported as CSV.
#include "Store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

#include "StoreSql.h"

namespace Progress {

using namespace Sql;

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

} // namespace Progress
