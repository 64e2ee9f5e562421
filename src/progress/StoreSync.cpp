// The progress store's side of sharing progress between computers: the
// events this computer made, and merging the events of all of them. A merge
// is a union by identity (reviews and tombstones by the review's identity,
// settings by computer, the latest change of each winning), so that any
// order of arrival, and any number of copies, gives the same store.
#include "Store.h"
#include "StoreSql.h"

#include <QSet>

namespace Progress {

using namespace Sql;

namespace {

const QStringList SharedSettings = {RetentionKey, NewPerDayKey, ReviewKindsKey};

// The store names its own events by no device ('' for a setting's change,
// whose key needs one).
QString Own(const QString &device, const QString &own)
{
    return device == own ? QString() : device;
}

void BindDevice(Statement &statement, int i, const QString &device)
{
    if (device.isEmpty())
        statement.BindNull(i);
    else
        statement.Bind(i, device);
}

} // namespace

bool IsSharedSetting(const QString &key)
{
    return SharedSettings.contains(key);
}

bool Store::SetSharedSetting(const QString &key, const QString &value, qint64 now, int offset)
{
    if (!db_)
        return Fail(QStringLiteral("进度库未打开"));
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    Statement set(db_, "INSERT OR REPLACE INTO setting(key, value) VALUES (?, ?)");
    set.Bind(1, key).Bind(2, value);
    Statement change(db_, "INSERT OR REPLACE INTO setting_change(key, device, value, changed_at, utc_offset) "
                          "VALUES (?, '', ?, ?, ?)");
    change.Bind(1, key).Bind(2, value).Bind(3, IsoTime(now)).Bind(4, qint64(offset));
    if (!set.Run() || !change.Run() || !Exec("COMMIT")) {
        Fail({});
        RollBack();
        return false;
    }
    return true;
}

namespace {

#define ReviewColumns                                                                                                \
    "uid, formula, kind, reviewed_at, utc_offset, rating, elapsed_days, duration_ms, lines, lines_right, stability, " \
    "difficulty, due, coalesce(seq, id)"

Event ReviewOf(const Statement &select, const QString &device)
{
    Event event;
    event.type = Event::Type::Review;
    event.device = device;
    event.uid = select.Text(0);
    event.formula = select.Text(1);
    event.kind = KindNamed(select.Text(2)).value_or(Kind::Verse);
    event.at = ParseIsoTime(select.Text(3)).value_or(0);
    event.offset = int(select.Int(4));
    event.rating = int(select.Int(5));
    if (!select.IsNull(6))
        event.elapsedDays = select.Int(6);
    event.durationMs = select.IsNull(7) ? -1 : select.Int(7);
    event.lines = select.IsNull(8) ? -1 : int(select.Int(8));
    event.linesRight = select.IsNull(9) ? -1 : int(select.Int(9));
    event.stability = select.Real(10);
    event.difficulty = select.Real(11);
    event.due = ParseIsoTime(select.Text(12)).value_or(0);
    event.seq = select.Int(13);
    return event;
}

} // namespace

std::optional<QList<Event>> Store::OwnEvents(const QString &device)
{
    if (!db_) {
        Fail(QStringLiteral("进度库未打开"));
        return std::nullopt;
    }
    QList<Event> events;
    {
        // Read in one transaction: the three parts agree.
        if (!Exec("BEGIN"))
            return std::nullopt;
        Statement reviews(db_, "SELECT " ReviewColumns " FROM review WHERE device IS NULL ORDER BY id");
        while (reviews.Next())
            events.append(ReviewOf(reviews, device));
        Statement undone(db_, "SELECT uid, undone_at, utc_offset FROM tombstone WHERE device IS NULL ORDER BY undone_at, uid");
        while (undone.Next()) {
            Event event;
            event.type = Event::Type::Undo;
            event.device = device;
            event.uid = undone.Text(0);
            event.at = ParseIsoTime(undone.Text(1)).value_or(0);
            event.offset = int(undone.Int(2));
            events.append(event);
        }
        Statement settings(db_, "SELECT key, value, changed_at, utc_offset FROM setting_change WHERE device = '' "
                                "ORDER BY changed_at, key");
        while (settings.Next()) {
            Event event;
            event.type = Event::Type::Setting;
            event.device = device;
            event.key = settings.Text(0);
            event.value = settings.Text(1);
            event.at = ParseIsoTime(settings.Text(2)).value_or(0);
            event.offset = int(settings.Int(3));
            events.append(event);
        }
        if (!reviews.Ok() || !undone.Ok() || !settings.Ok()) {
            Fail({});
            RollBack();
            return std::nullopt;
        }
    }
    Exec("COMMIT");
    return events;
}

std::optional<Event> Store::ReviewEvent(const QString &uid, const QString &device)
{
    if (!db_)
        return std::nullopt;
    Statement select(db_, "SELECT " ReviewColumns " FROM review WHERE uid = ? AND device IS NULL");
    select.Bind(1, uid);
    if (!select.Next())
        return std::nullopt;
    return ReviewOf(select, device);
}

bool Store::TakeBack(const QStringList &uids, qint64 now, int offset)
{
    if (!db_)
        return Fail(QStringLiteral("进度库未打开"));
    if (!Exec("BEGIN IMMEDIATE"))
        return false;
    bool ok = true;
    QSet<QPair<QString, QString>> touched;
    for (const QString &uid : uids) {
        Statement tombstone(db_, "INSERT OR IGNORE INTO tombstone(uid, undone_at, utc_offset) VALUES (?, ?, ?)");
        tombstone.Bind(1, uid).Bind(2, IsoTime(now)).Bind(3, qint64(offset));
        Statement undo(db_, "INSERT OR IGNORE INTO undo(review_id, undone_at) SELECT id, ? FROM review WHERE uid = ?");
        undo.Bind(1, IsoTime(now)).Bind(2, uid);
        Statement card(db_, "SELECT formula, kind FROM review WHERE uid = ?");
        card.Bind(1, uid);
        ok = tombstone.Run() && undo.Run();
        if (ok && card.Next())
            touched.insert({card.Text(0), card.Text(1)});
        if (!ok)
            break;
    }
    const Fsrs::Parameters parameters = StoredParameters();
    for (auto it = touched.cbegin(); ok && it != touched.cend(); ++it)
        if (const std::optional<Kind> kind = KindNamed(it->second))
            ok = Replay(parameters, &it->first, *kind);
    if (!ok || !Exec("COMMIT")) {
        Fail({});
        RollBack();
        return false;
    }
    return true;
}

std::optional<bool> Store::SettleSettings(const QString &device)
{
    bool changed = false;
    for (const QString &key : SharedSettings) {
        // The latest change; at the same time, the greater computer's, then
        // the greater value, so that every store settles alike.
        Statement latest(db_, "SELECT value FROM setting_change WHERE key = ? ORDER BY changed_at DESC, "
                              "CASE device WHEN '' THEN ? ELSE device END DESC, value DESC LIMIT 1");
        latest.Bind(1, key).Bind(2, device);
        if (!latest.Next()) {
            if (!latest.Ok())
                return std::nullopt;
            continue;
        }
        const QString value = latest.Text(0);
        Statement current(db_, "SELECT value FROM setting WHERE key = ?");
        current.Bind(1, key);
        if (current.Next() && current.Text(0) == value)
            continue;
        Statement set(db_, "INSERT OR REPLACE INTO setting(key, value) VALUES (?, ?)");
        set.Bind(1, key).Bind(2, value);
        if (!set.Run())
            return std::nullopt;
        changed = true;
    }
    return changed;
}

namespace {

// The statements a merge runs for each event, prepared once.
struct Merging
{
    explicit Merging(sqlite3 *db)
        : review(db, "INSERT OR IGNORE INTO review(uid, formula, kind, reviewed_at, utc_offset, rating, elapsed_days, "
                     "duration_ms, lines, lines_right, stability, difficulty, due, device, seq) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        , waiting(db, "INSERT OR IGNORE INTO undo(review_id, undone_at) SELECT review.id, tombstone.undone_at "
                      "FROM review JOIN tombstone ON tombstone.uid = review.uid WHERE review.uid = ?")
        , tombstone(db, "INSERT OR IGNORE INTO tombstone(uid, undone_at, utc_offset, device) VALUES (?, ?, ?, ?)")
        , undo(db, "INSERT OR IGNORE INTO undo(review_id, undone_at) SELECT id, ? FROM review WHERE uid = ?")
        , card(db, "SELECT formula, kind FROM review WHERE uid = ?")
        , setting(db, "INSERT INTO setting_change(key, device, value, changed_at, utc_offset) "
                      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, device) DO UPDATE SET value = ?3, "
                      "changed_at = ?4, utc_offset = ?5 WHERE (?4, ?3) > (changed_at, value)")
        , name(db, "INSERT INTO computer(device, name, named_at) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(device) DO UPDATE SET name = ?2, named_at = ?3 "
                   "WHERE named_at IS NULL OR (?3, ?2) > (named_at, name)")
    {
    }
    Statement review, waiting, tombstone, undo, card, setting, name;
};

// Inserts the review of `event` when new (and takes it back when its
// tombstone came first); true when it was new.
bool InsertReview(sqlite3 *db, Merging &merging, const Event &event, const QString &device)
{
    Statement &insert = merging.review.Reset();
    insert.Bind(1, event.uid).Bind(2, event.formula).Bind(3, KindName(event.kind)).Bind(4, IsoTime(event.at));
    insert.Bind(5, qint64(event.offset)).Bind(6, qint64(event.rating)).Bind(7, event.elapsedDays);
    insert.BindKnown(8, event.durationMs).BindKnown(9, event.lines).BindKnown(10, event.linesRight);
    insert.Bind(11, event.stability).Bind(12, event.difficulty).Bind(13, IsoTime(event.due));
    BindDevice(insert, 14, Own(event.device, device));
    // Its place in its computer's log, where it was first written (for one
    // of this computer's own come back, the row it had then).
    insert.Bind(15, event.seq > 0 ? std::optional<qint64>(event.seq) : std::nullopt);
    if (!insert.Run() || Db().changes(db) == 0)
        return false;
    merging.waiting.Reset().Bind(1, event.uid).Run();
    return true;
}

} // namespace

std::optional<Store::Merged> Store::Merge(const QList<Event> &events, const QString &device)
{
    if (!db_) {
        Fail(QStringLiteral("进度库未打开"));
        return std::nullopt;
    }
    if (!Exec("BEGIN IMMEDIATE"))
        return std::nullopt;
    Merged merged;
    QSet<QPair<QString, int>> touched; // cards, by formula and kind
    bool ok = true;
    bool settings = false;
    const double retention = StoredParameters().retention;
    {
        Merging merging(db_);
        for (const Event &event : events) {
            switch (event.type) {
            case Event::Type::Review:
                if (event.uid.isEmpty() || event.formula.isEmpty() || event.rating < Fsrs::Again
                    || event.rating > Fsrs::Easy)
                    break;
                if (InsertReview(db_, merging, event, device)) {
                    ++merged.reviews;
                    touched.insert({event.formula, int(event.kind)});
                }
                break;
            case Event::Type::Undo: {
                if (event.uid.isEmpty())
                    break;
                Statement &tombstone = merging.tombstone.Reset();
                tombstone.Bind(1, event.uid).Bind(2, IsoTime(event.at)).Bind(3, qint64(event.offset));
                BindDevice(tombstone, 4, Own(event.device, device));
                ok = tombstone.Run();
                if (!ok || Db().changes(db_) == 0)
                    break;
                ok = merging.undo.Reset().Bind(1, IsoTime(event.at)).Bind(2, event.uid).Run();
                if (!ok || Db().changes(db_) == 0)
                    break;
                Statement &card = merging.card.Reset().Bind(1, event.uid);
                if (card.Next())
                    if (const std::optional<Kind> kind = KindNamed(card.Text(1))) {
                        ++merged.undone;
                        touched.insert({card.Text(0), int(*kind)});
                    }
                break;
            }
            case Event::Type::Setting: {
                if (!IsSharedSetting(event.key) || event.device.isEmpty())
                    break;
                // Each computer's latest change is kept.
                Statement &change = merging.setting.Reset();
                change.Bind(1, event.key).Bind(2, event.device == device ? QStringLiteral("") : event.device);
                change.Bind(3, event.value).Bind(4, IsoTime(event.at)).Bind(5, qint64(event.offset));
                ok = change.Run();
                settings = settings || (ok && Db().changes(db_) > 0);
                break;
            }
            case Event::Type::Name: {
                if (event.device.isEmpty() || event.device == device)
                    break;
                Statement &name = merging.name.Reset();
                name.Bind(1, event.device).Bind(2, event.value.left(100)).Bind(3, IsoTime(event.at));
                ok = name.Run();
                break;
            }
            }
            if (!ok)
                break;
        }
    }
    if (ok && settings) {
        const std::optional<bool> changed = SettleSettings(device);
        ok = changed.has_value();
        merged.settings = changed.value_or(false);
    }
    // The cards touched, worked out again; all of them when the retention
    // they are scheduled for changed, or when most are touched.
    const Fsrs::Parameters parameters = StoredParameters();
    if (ok && (!qFuzzyCompare(parameters.retention, retention) || touched.size() > 100)) {
        ok = Replay(parameters, nullptr);
    } else {
        for (auto it = touched.cbegin(); ok && it != touched.cend(); ++it)
            ok = Replay(parameters, &it->first, Kind(it->second));
    }
    if (!ok || !Exec("COMMIT")) {
        Fail({});
        RollBack();
        return std::nullopt;
    }
    return merged;
}

QList<Computer> Store::Computers(const QString &device)
{
    QList<Computer> computers;
    if (!db_)
        return computers;
    Statement select(db_, "SELECT device, name, read_at, (SELECT max(reviewed_at) FROM review "
                          "WHERE review.device = computer.device) FROM computer WHERE device != ? "
                          "UNION SELECT device, NULL, NULL, max(reviewed_at) FROM review WHERE device IS NOT NULL "
                          "AND device != ? AND device NOT IN (SELECT device FROM computer) GROUP BY device ORDER BY 2, 1");
    select.Bind(1, device).Bind(2, device);
    while (select.Next()) {
        Computer computer;
        computer.device = select.Text(0);
        computer.name = select.Text(1);
        if (!select.IsNull(2))
            computer.readAt = ParseIsoTime(select.Text(2));
        if (!select.IsNull(3))
            computer.lastReview = ParseIsoTime(select.Text(3));
        computers.append(computer);
    }
    return computers;
}

bool Store::MarkRead(const QStringList &devices, qint64 at)
{
    if (!db_)
        return false;
    for (const QString &device : devices) {
        Statement mark(db_, "INSERT INTO computer(device, read_at) VALUES (?1, ?2) "
                            "ON CONFLICT(device) DO UPDATE SET read_at = ?2");
        mark.Bind(1, device).Bind(2, IsoTime(at));
        if (!mark.Run())
            return Fail({});
    }
    return true;
}

QHash<QString, Store::FileMark> Store::FileMarks()
{
    QHash<QString, FileMark> marks;
    if (!db_)
        return marks;
    Statement select(db_, "SELECT name, offset, size, tail FROM sync_file");
    while (select.Next())
        marks.insert(select.Text(0), {select.Int(1), select.Int(2), QByteArray::fromHex(select.Bytes(3))});
    return marks;
}

bool Store::SetFileMark(const QString &name, const FileMark &mark)
{
    if (!db_)
        return false;
    Statement set(db_, "INSERT OR REPLACE INTO sync_file(name, offset, size, tail) VALUES (?, ?, ?, ?)");
    set.Bind(1, name).Bind(2, mark.offset).Bind(3, mark.size).Bind(4, QString::fromLatin1(mark.tail.toHex()));
    return set.Run() || Fail({});
}

} // namespace Progress
