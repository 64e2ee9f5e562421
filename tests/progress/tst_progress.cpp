// Progress that lasts: the scheduler against the reference figures, the
// study day and today's queue, and the store on disk through every fault a
// student's machine can throw at it.
#include "Scheduler.h"
#include "Store.h"
#include "Tracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace Progress;

namespace {

// 2026-03-04T10:00:00Z, the reference histories' first review.
constexpr qint64 Start = 1772618400;

struct Step
{
    double gapDays;
    Fsrs::Rating rating;
    double stability;
    double difficulty;
    int interval;
};

// A store file in `folder`, and a tracker over it with a clock the test sets.
struct Fixture
{
    QTemporaryDir folder;
    qint64 now = Start;
    QString Path() const { return folder.filePath(QStringLiteral("data/progress.sqlite")); }
    std::unique_ptr<Tracker> Open()
    {
        auto tracker = std::make_unique<Tracker>(nullptr, Path());
        tracker->SetClock([this] { return now; });
        return tracker;
    }
};

// The first column of each row that `sql` gives on the store at `path`,
// read directly; SQLite's message in its place where the query fails.
QStringList Rows(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    QStringList rows;
    int step = SQLITE_ERROR;
    while (statement && (step = sqlite3_step(statement)) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    if (step != SQLITE_DONE)
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

QString IntegrityOf(const QString &path)
{
    return Rows(path, "PRAGMA integrity_check").value(0);
}

QStringList ReviewedFormulas(const QString &path)
{
    return Rows(path, "SELECT formula FROM review ORDER BY id");
}

// The child process of the kill and two-reader tests: rates formulas in a
// loop on the store at `path`, saying on its output each rating reported
// saved, until it has made `count` of them.
int RateInLoop(const QString &path, const QString &tag, int count)
{
    Tracker tracker(nullptr, path);
    if (!tracker.Recording() && !tracker.TurnOn().isEmpty())
        return 2;
    for (int i = 0; i < count; ++i) {
        const QString key = tracker.Formulas()[i % tracker.Formulas().size()].key;
        const QString error = tracker.Rate(key, Fsrs::Rating(1 + i % 4), {1000, 4, i % 5});
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("saved %s %d\n", qPrintable(tag), i);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void schedule_data();
    void schedule();
    void clockSetBack();
    void studyDay();
    void elapsedStudyDays_data();
    void elapsedStudyDays();
    void migrationReplaysTheLog();
    void undoRating();
    void automaticBackups();
    void todaysQueue();
    void nothingWrittenUntilTurnedOn();
    void recordingLastsAndStops();
    void retentionReschedules();
    void badFiles_data();
    void badFiles();
    void unwritableFolder();
    void fullDisk();
    void killedWhileRating();
    void twoReaders();
    void backupRestoreExport();
    void migrationNamesReviews();
    void kindsAreCardsOfTheirOwn();
    void identityAcrossRestores_data();
    void identityAcrossRestores();
    void daysBackupKeptCurrent();
};

void TestProgress::schedule_data()
{
    QTest::addColumn<double>("retention");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QList<Step>>("history");
    using Fsrs::Again, Fsrs::Hard, Fsrs::Good, Fsrs::Easy;
    // Stability and difficulty as the reference implementation gives them.
    QTest::newRow("good, good, good") << 0.9 << 36500
                                      << QList<Step>{{0, Good, 2.3065, 2.1181, 2},
                                                     {2, Good, 10.9643, 2.1112, 11},
                                                     {10, Good, 43.9317, 2.1043, 44}};
    QTest::newRow("again, good, good") << 0.9 << 36500
                                       << QList<Step>{{0, Again, 0.2120, 6.4133, 1},
                                                      {1, Good, 1.8868, 6.4021, 2},
                                                      {3, Good, 7.6382, 6.3909, 8}};
    QTest::newRow("easy, easy") << 0.9 << 36500
                                << QList<Step>{{0, Easy, 8.2956, 1.0, 8}, {15, Easy, 95.5078, 1.0, 96}};
    QTest::newRow("same day") << 0.9 << 36500
                              << QList<Step>{{0, Good, 2.3065, 2.1181, 2},
                                             {0, Good, 2.3065, 2.1112, 2},
                                             {0.25, Again, 0.7751, 7.3922, 1},
                                             {0.25, Hard, 0.7751, 8.2541, 1},
                                             {2, Good, 2.9563, 8.2410, 3}};
    QTest::newRow("again after a long interval")
        << 0.9 << 36500
        << QList<Step>{{0, Good, 2.3065, 2.1181, 2},   {3, Good, 13.8269, 2.1112, 14},
                       {12, Good, 52.3944, 2.1043, 52}, {200, Again, 3.7180, 7.3900, 4},
                       {1, Good, 5.7247, 7.3778, 6},    {5, Hard, 10.2786, 8.2445, 10}};
    QTest::newRow("late, then a lapse after half a day")
        << 0.9 << 36500
        << QList<Step>{{0, Good, 2.3065, 2.1181, 2}, {100, Good, 51.0584, 2.1112, 51}, {2.5, Again, 2.6131, 7.3922, 3}};
    QTest::newRow("retention 0.85") << 0.85 << 36500
                                    << QList<Step>{{0, Good, 2.3065, 2.1181, 4},
                                                   {3, Hard, 9.2349, 4.7529, 18},
                                                   {9, Good, 30.3042, 4.7433, 58},
                                                   {30, Easy, 137.9025, 2.9720, 263}};
    QTest::newRow("retention 0.95") << 0.95 << 36500
                                    << QList<Step>{{0, Hard, 1.2931, 5.1122, 1},
                                                   {1, Good, 4.5460, 5.1023, 2},
                                                   {4, Good, 14.7755, 5.0924, 6},
                                                   {10, Again, 1.6193, 8.3721, 1},
                                                   {1, Good, 3.0910, 8.3590, 1}};
    QTest::newRow("the maximum interval") << 0.9 << 365
                                          << QList<Step>{{0, Easy, 8.2956, 1.0, 8},
                                                         {8, Easy, 65.6242, 1.0, 66},
                                                         {90, Easy, 475.4989, 1.0, 365},
                                                         {800, Easy, 2910.8282, 1.0, 365}};
    QTest::newRow("the default maximum") << 0.9 << 36500
                                         << QList<Step>{{0, Easy, 8.2956, 1.0, 8},     {8, Easy, 65.6242, 1.0, 66},
                                                        {90, Easy, 475.4989, 1.0, 475}, {800, Easy, 2910.8282, 1.0, 2911},
                                                        {9000, Easy, 18535.3813, 1.0, 18535},
                                                        {20000, Easy, 50426.0, 1.0, 36500}};
}

void TestProgress::schedule()
{
    QFETCH(double, retention);
    QFETCH(int, maximum);
    QFETCH(QList<Step>, history);
    Fsrs::Parameters parameters;
    parameters.retention = retention;
    parameters.maximumInterval = maximum;
    Fsrs::Card card;
    qint64 now = Start;
    for (int i = 0; i < history.size(); ++i) {
        const Step &step = history[i];
        now += qint64(step.gapDays * Fsrs::Day);
        const Fsrs::Outcome outcome = Fsrs::Review(card, step.rating, now, Fsrs::StudyDay(now, 0), parameters);
        card = outcome.card;
        const QByteArray where = QByteArray::number(i + 1);
        if (step.stability < 50000) // the last row checks the cap only
            QVERIFY2(qAbs(card.stability - step.stability) < 5e-5 * std::max(1.0, step.stability),
                     where + ": S " + QByteArray::number(card.stability, 'f', 6));
        QVERIFY2(qAbs(card.difficulty - step.difficulty) < 5e-5, where + ": D " + QByteArray::number(card.difficulty));
        QCOMPARE(outcome.interval, step.interval);
        QCOMPARE(card.due, now + step.interval * Fsrs::Day);
        QCOMPARE(card.reps, i + 1);
    }
}

void TestProgress::clockSetBack()
{
    const Fsrs::Parameters parameters;
    Fsrs::Card card = Fsrs::Review({}, Fsrs::Good, Start, Fsrs::StudyDay(Start, 0), parameters).card;
    for (const std::int64_t back : {std::int64_t(1), Fsrs::Day, 400 * Fsrs::Day}) {
        for (int rating = Fsrs::Again; rating <= Fsrs::Easy; ++rating) {
            const Fsrs::Outcome outcome
                = Fsrs::Review(card, Fsrs::Rating(rating), Start - back, Fsrs::StudyDay(Start - back, 0), parameters);
            QVERIFY(outcome.interval >= 1);
            QVERIFY(outcome.card.due > Start - back);
            QVERIFY(outcome.card.stability > 0 && std::isfinite(outcome.card.stability));
            QCOMPARE(outcome.elapsedDays, std::optional<qint64>(0));
        }
    }
    QCOMPARE(Fsrs::RetrievabilityAt(card, Start - Fsrs::Day, parameters), 1.0);
}

void TestProgress::studyDay()
{
    // Local time, whatever zone the machine is in: the day turns at 04:00.
    const QDate date(2026, 5, 10);
    const auto at = [&date](int day, int hour, int minute) {
        return QDateTime(date.addDays(day), QTime(hour, minute)).toSecsSinceEpoch();
    };
    QCOMPARE(Tracker::DayEnd(at(0, 3, 59)), at(0, 4, 0));
    QCOMPARE(Tracker::DayEnd(at(0, 4, 0)), at(1, 4, 0));
    QCOMPARE(Tracker::DayEnd(at(0, 23, 30)), at(1, 4, 0));
    QCOMPARE(Tracker::DayStart(at(1, 2, 0)), at(0, 4, 0));
    QCOMPARE(Tracker::DayEnd(at(0, 12, 0), 6), at(7, 4, 0));

    // A formula due at 03:00 belongs to the day before: it is in that
    // evening's queue, and one due at 05:00 is not.
    Fixture fixture;
    auto tracker = fixture.Open();
    tracker->SetNewPerDay(0);
    const QString early = tracker->Formulas()[0].key, late = tracker->Formulas()[1].key;
    fixture.now = at(-1, 3, 0); // rated a day (interval 1 after Hard) before
    QVERIFY(tracker->Rate(early, Fsrs::Hard, {}).isEmpty());
    fixture.now = at(-1, 5, 0);
    QVERIFY(tracker->Rate(late, Fsrs::Hard, {}).isEmpty());
    fixture.now = at(-1, 22, 0);
    QCOMPARE(tracker->Today().keys, QStringList{early});
    fixture.now = at(0, 3, 30);
    QCOMPARE(tracker->Today().keys, QStringList{early});
    fixture.now = at(0, 4, 30);
    QCOMPARE(tracker->Today().keys, (QStringList{early, late}));
}

void TestProgress::elapsedStudyDays_data()
{
    // Each review at a time on the clock it was made on, with that clock's
    // offset: the elapsed days of the last are study days apart, whatever the
    // hours between.
    QTest::addColumn<QStringList>("times");
    QTest::addColumn<qint64>("elapsed");
    QTest::newRow("evening, then the next morning") << QStringList{"2026-05-10T21:00:00+08:00", "2026-05-11T08:00:00+08:00"} << qint64(1);
    QTest::newRow("03:59, then 04:01") << QStringList{"2026-05-10T03:59:00+08:00", "2026-05-10T04:01:00+08:00"} << qint64(1);
    QTest::newRow("04:01, then 03:59 the next date") << QStringList{"2026-05-10T04:01:00+08:00", "2026-05-11T03:59:00+08:00"} << qint64(0);
    QTest::newRow("morning, then after midnight") << QStringList{"2026-05-10T08:00:00+00:00", "2026-05-11T01:00:00+00:00"} << qint64(0);
    QTest::newRow("a week") << QStringList{"2026-05-10T23:00:00+08:00", "2026-05-17T05:00:00+08:00"} << qint64(7);
    // 22 hours, across a flight west: two study days of their own zones.
    QTest::newRow("east, then west") << QStringList{"2026-05-10T22:00:00+08:00", "2026-05-11T05:00:00-07:00"} << qint64(1);
    // Two hours, from before 04:00 in one zone to evening in the next.
    QTest::newRow("west, then east") << QStringList{"2026-05-10T03:00:00-07:00", "2026-05-10T20:00:00+08:00"} << qint64(1);
    QTest::newRow("clock set back a day") << QStringList{"2026-05-11T09:00:00+08:00", "2026-05-10T09:00:00+08:00"} << qint64(0);
}

void TestProgress::elapsedStudyDays()
{
    QFETCH(QStringList, times);
    QFETCH(qint64, elapsed);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    const QString formula = QStringLiteral("补益之剂/四君子汤");
    const Fsrs::Parameters parameters;
    std::optional<Rated> rated;
    {
        Store store;
        QCOMPARE(store.OpenFile(path), Store::Status::Ok);
        for (const QString &time : times) {
            const QDateTime at = QDateTime::fromString(time, Qt::ISODate);
            rated = store.Rate(formula, Fsrs::Good, at.toSecsSinceEpoch(), at.offsetFromUtc(), parameters, {});
            QVERIFY(rated);
        }
    }
    QCOMPARE(rated->outcome.elapsedDays, std::optional<qint64>(elapsed));
    const QDateTime last = QDateTime::fromString(times.last(), Qt::ISODate);
    QCOMPARE(Rows(path, "SELECT utc_offset FROM review ORDER BY id").last(), QString::number(last.offsetFromUtc()));
    // The card the rating wrote is the one a replay of the log gives, in
    // any zone the store is opened in later.
    Store store;
    QCOMPARE(store.OpenFile(path), Store::Status::Ok);
    QVERIFY(store.Reschedule(parameters));
    const Fsrs::Card card = store.Cards().value(formula);
    QCOMPARE(card.stability, rated->outcome.card.stability);
    QCOMPARE(card.lastDay, rated->outcome.card.lastDay);
    QCOMPARE(card.due, rated->outcome.card.due);
}

void TestProgress::migrationReplaysTheLog()
{
    // A store of the first version, as it was written: elapsed days in
    // 24-hour periods, no offsets, no undo.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    const QString formula = QStringLiteral("补益之剂/四君子汤");
    const QDateTime evening(QDate(2026, 5, 10), QTime(21, 0)), morning(QDate(2026, 5, 11), QTime(8, 0));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        const QByteArray sql = QStringLiteral(R"(
PRAGMA application_id=1112692292; PRAGMA user_version=1; PRAGMA journal_mode=WAL;
CREATE TABLE card(formula TEXT PRIMARY KEY, state INTEGER NOT NULL, due TEXT NOT NULL, stability REAL NOT NULL,
    difficulty REAL NOT NULL, reps INTEGER NOT NULL, lapses INTEGER NOT NULL, last_review TEXT NOT NULL);
CREATE TABLE review(id INTEGER PRIMARY KEY, formula TEXT NOT NULL, reviewed_at TEXT NOT NULL,
    rating INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 4), elapsed_days INTEGER, duration_ms INTEGER, lines INTEGER,
    lines_right INTEGER, stability REAL NOT NULL, difficulty REAL NOT NULL, due TEXT NOT NULL);
CREATE INDEX review_time ON review(reviewed_at);
CREATE INDEX review_formula ON review(formula, id);
CREATE TABLE setting(key TEXT PRIMARY KEY, value);
INSERT INTO setting VALUES ('desired_retention', '0.90');
INSERT INTO review VALUES (1, '%1', '%2', 3, NULL, 5000, 4, 4, 2.3065, 2.1181, '2026-05-12T13:00:00Z');
INSERT INTO review VALUES (2, '%1', '%3', 3, 0, 4000, 4, 4, 2.3065, 2.1112, '2026-05-13T00:00:00Z');
INSERT INTO card VALUES ('%1', 2, '2026-05-13T00:00:00Z', 2.3065, 2.1112, 2, 0, '%3');
)")
                                  .arg(formula, IsoTime(evening.toSecsSinceEpoch()), IsoTime(morning.toSecsSinceEpoch()))
                                  .toUtf8();
        QCOMPARE(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    Fixture fixture; // for its clock only
    Tracker tracker(nullptr, path);
    QVERIFY(tracker.Recording());
    QCOMPARE(Rows(path, "PRAGMA user_version"), QStringList{"5"});
    // Each review named, alike in every copy of the store made before.
    QCOMPARE(Rows(path, "SELECT count(DISTINCT uid) FROM review WHERE length(uid) = 32"), QStringList{"2"});
    // Nothing of the log is lost or rewritten: the reviews made before have
    // no offset of their own and are read on this computer's clock as it was
    // then. The card is the replay under study days: the morning review a
    // day after the evening's, no longer the same day's.
    QCOMPARE(Rows(path, "SELECT duration_ms FROM review ORDER BY id"), (QStringList{"5000", "4000"}));
    QCOMPARE(Rows(path, "SELECT count(*) FROM review WHERE utc_offset IS NULL"), QStringList{"2"});
    const Fsrs::Parameters parameters;
    const Fsrs::Card first = Fsrs::Review({}, Fsrs::Good, evening.toSecsSinceEpoch(),
                                          Fsrs::StudyDay(evening.toSecsSinceEpoch(), evening.offsetFromUtc()), parameters)
                                 .card;
    const Fsrs::Outcome second = Fsrs::Review(first, Fsrs::Good, morning.toSecsSinceEpoch(),
                                              Fsrs::StudyDay(morning.toSecsSinceEpoch(), morning.offsetFromUtc()),
                                              parameters);
    QCOMPARE(second.elapsedDays, std::optional<qint64>(1));
    const Fsrs::Card card = tracker.Card(formula);
    QCOMPARE(card.reps, 2);
    QCOMPARE(card.stability, second.card.stability);
    QVERIFY(card.stability > 2.3065);
    QCOMPARE(card.due, second.card.due);
    QCOMPARE(IntegrityOf(path), QStringLiteral("ok"));
    // The export gives their local time all the same.
    const QString csv = folder.filePath(QStringLiteral("log.csv"));
    QCOMPARE(tracker.Export(csv), QString());
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(exported.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(QDateTime::fromString(rows[2].split(u',')[12], Qt::ISODate), morning);
    QCOMPARE(QDateTime::fromString(rows[2].split(u',')[12], Qt::ISODate).offsetFromUtc(), morning.offsetFromUtc());
}

void TestProgress::undoRating()
{
    Fixture fixture;
    auto tracker = fixture.Open();
    QCOMPARE(tracker->TurnOn(), QString());
    const QString key = tracker->Formulas()[4].key, other = tracker->Formulas()[5].key;
    QString first, second, third;
    QVERIFY(tracker->Rate(key, Fsrs::Good, {}, &first).isEmpty());
    const Fsrs::Card afterFirst = tracker->Card(key);
    fixture.now += 2 * Fsrs::Day;
    QVERIFY(tracker->Rate(key, Fsrs::Again, {}, &second).isEmpty());
    QVERIFY(tracker->Rate(other, Fsrs::Easy, {}, &third).isEmpty());
    const QRegularExpression uid(QStringLiteral("^[0-9a-f]{32}$"));
    QVERIFY(uid.match(first).hasMatch() && uid.match(second).hasMatch() && uid.match(third).hasMatch());
    QCOMPARE(QSet<QString>({first, second, third}).size(), 3);

    // Taken back: the card is the one before, the log keeps the review and
    // the undo, and the review counts nowhere.
    QVERIFY(!tracker->Undo(second, other).isEmpty()); // only with its own formula
    QCOMPARE(tracker->Undo(second, key), QString());
    const Fsrs::Card card = tracker->Card(key);
    QCOMPARE(card.reps, afterFirst.reps);
    QCOMPARE(card.stability, afterFirst.stability);
    QCOMPARE(card.due, afterFirst.due);
    QCOMPARE(card.lapses, 0);
    QCOMPARE(Rows(fixture.Path(), "SELECT count(*) FROM review"), QStringList{"3"});
    QCOMPARE(Rows(fixture.Path(), "SELECT review.uid FROM undo JOIN review ON review.id = undo.review_id"),
             QStringList{second});
    QCOMPARE(tracker->Held().reviews, 2);
    QCOMPARE(tracker->Today().keys.first(), key); // due today, and no longer as today's Again
    QVERIFY(!tracker->Undo(second, key).isEmpty()); // once only
    QCOMPARE(tracker->Card(other).reps, 1);       // the other formula untouched

    // The card is its replay, also from a tracker opened afresh.
    QCOMPARE(tracker->Undo(first, key), QString());
    QVERIFY(tracker->Card(key).IsNew());
    auto again = fixture.Open();
    QVERIFY(again->Card(key).IsNew());
    QCOMPARE(again->Card(other).reps, 1);
    const QString csv = fixture.folder.filePath(QStringLiteral("log.csv"));
    QCOMPARE(again->Export(csv), QString());
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(exported.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4);
    // undone_at, then the review's identity and kind
    QCOMPARE(rows[1].section(u',', -3), IsoTime(fixture.now) + u',' + first + QStringLiteral(",verse"));
    QCOMPARE(rows[2].section(u',', -3), IsoTime(fixture.now) + u',' + second + QStringLiteral(",verse"));
    QCOMPARE(rows[3].section(u',', -3), u',' + third + QStringLiteral(",verse"));
}

void TestProgress::automaticBackups()
{
    Fixture fixture;
    auto tracker = fixture.Open();
    const QString key = tracker->Formulas()[0].key;
    QVERIFY(tracker->Rate(key, Fsrs::Good, {}).isEmpty()); // in memory: nothing written
    QVERIFY(!QFileInfo::exists(tracker->BackupFolder()));
    QCOMPARE(tracker->TurnOn(), QString());

    // Forty study days, two ratings on most: one backup on each, named by
    // the day; the last seven kept, and the latest of four weeks before them.
    QList<QDate> days;
    const auto noon = [](int day) { return QDateTime(QDate(2026, 3, 4).addDays(day), QTime(12, 0)).toSecsSinceEpoch(); };
    for (int day = 0; day < 40; ++day) {
        fixture.now = noon(day);
        if (day % 9 == 4)
            continue; // a day off
        days.prepend(QDateTime::fromSecsSinceEpoch(Tracker::DayStart(fixture.now)).date());
        QVERIFY(tracker->Rate(key, Fsrs::Good, {}).isEmpty());
        fixture.now += 3600;
        QVERIFY(tracker->Rate(key, Fsrs::Hard, {}).isEmpty());
    }
    const QList<Tracker::Kept> kept = tracker->Backups();
    QList<QDate> expected = days.mid(0, 7);
    QSet<int> weeks;
    for (const QDate &day : days.mid(7))
        if (weeks.size() < 4 && !weeks.contains(day.weekNumber())) {
            weeks.insert(day.weekNumber());
            expected << day;
        }
    QList<QDate> found;
    for (const Tracker::Kept &backup : kept) {
        found << backup.day;
        QCOMPARE(QFileInfo(backup.path).fileName(),
                 QStringLiteral("progress-%1.sqlite").arg(backup.day.toString(Qt::ISODate)));
    }
    QCOMPARE(found, expected);
    QCOMPARE(QDir(tracker->BackupFolder()).entryList(QDir::Files).size(), 11); // no partial copy left
    // Each a whole store, as it was after the day's first rating.
    const QString latest = kept.first().path;
    QCOMPARE(IntegrityOf(latest), QStringLiteral("ok"));
    // (the first in memory, before recording began)
    QCOMPARE(Rows(latest, "SELECT count(*) FROM review"), QStringList{QString::number(2 * days.size())});
    QCOMPARE(tracker->TakeBackupWarning(), QString());

    // A backup that cannot be made blocks no rating, and is said once.
    QVERIFY(QDir(tracker->BackupFolder()).removeRecursively());
    QFile blocker(tracker->BackupFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (int day = 40; day < 43; ++day) {
        fixture.now = noon(day);
        QCOMPARE(tracker->Rate(key, Fsrs::Good, {}), QString());
        const QString warning = tracker->TakeBackupWarning();
        QCOMPARE(warning.isEmpty(), day > 40);
        if (day == 40)
            QVERIFY2(warning.contains(QStringLiteral("自动备份未能完成")), qPrintable(warning));
    }
    QCOMPARE(tracker->Card(key).reps, 2 * int(days.size()) + 4);
}

void TestProgress::todaysQueue()
{
    Fixture fixture;
    auto tracker = fixture.Open();
    const QList<Formula> formulas = tracker->Formulas(); // kept over a tracker opened again
    QCOMPARE(formulas.size(), 307);
    QCOMPARE(tracker->Groups().size(), 22);
    QCOMPARE(formulas.first().key, QStringLiteral("补益之剂/四君子汤"));
    QVERIFY(tracker->IndexOf(QStringLiteral("攻里之剂/大承气汤")) >= 0);
    QVERIFY(tracker->IndexOf(QStringLiteral("幼科/回春丹")) >= 0);
    QCOMPARE(formulas.last().key, QStringLiteral("幼科/保赤丹"));
    QCOMPARE(tracker->Groups()[formulas.last().group], QStringLiteral("幼科"));

    // Nothing rated: the first ten formulas in text order.
    Queue queue = tracker->Today();
    QCOMPARE(queue.reviews, 0);
    QCOMPARE(queue.fresh, 10);
    QCOMPARE(queue.keys.first(), formulas[0].key);
    QCOMPARE(queue.keys.last(), formulas[9].key);

    // Three begun today: seven new ones left. The one rated Again stays in
    // today's review, read from the log by a tracker opened afresh, until it
    // is rated again today; new ones come after.
    for (int i = 0; i < 3; ++i)
        QVERIFY(tracker->Rate(formulas[i].key, i == 0 ? Fsrs::Again : Fsrs::Good, {}).isEmpty());
    QCOMPARE(tracker->TurnOn(), QString());
    tracker = fixture.Open();
    queue = tracker->Today();
    QCOMPARE(queue.fresh, 7);
    QCOMPARE(queue.reviews, 1);
    QCOMPARE(queue.keys.mid(0, 2), (QStringList{formulas[0].key, formulas[3].key}));
    QVERIFY(tracker->Rate(formulas[0].key, Fsrs::Again, {}).isEmpty());
    QCOMPARE(tracker->Today().keys.first(), formulas[0].key);
    QVERIFY(tracker->Rate(formulas[0].key, Fsrs::Hard, {}).isEmpty());
    QCOMPARE(tracker->Today().keys.first(), formulas[3].key);
    QVERIFY(tracker->Rate(formulas[0].key, Fsrs::Again, {}).isEmpty()); // again, at the end of the day
    QCOMPARE(tracker->Today().keys.first(), formulas[0].key);
    QVERIFY(tracker->Rate(formulas[0].key, Fsrs::Good, {}).isEmpty());

    // Days later: the least well remembered first.
    QVERIFY(tracker->Rate(formulas[10].key, Fsrs::Easy, {}).isEmpty());
    fixture.now += 20 * Fsrs::Day;
    queue = tracker->Today();
    QCOMPARE(queue.reviews, 4);
    QCOMPARE(queue.keys.mid(0, 4), (QStringList{formulas[0].key, formulas[1].key, formulas[2].key, formulas[10].key}));
    QCOMPARE(queue.fresh, 10);
    QCOMPARE(queue.keys[4], formulas[3].key);
    const Summary figures = tracker->Figures();
    QCOMPARE(figures.learnt, 4);
    QCOMPARE(figures.dueToday, 4);

    tracker->SetNewPerDay(0);
    QCOMPARE(tracker->Today().keys.size(), 4);
    QCOMPARE(tracker->SetNewPerDay(500), QString());
    QCOMPARE(tracker->NewPerDay(), 50);
}

void TestProgress::nothingWrittenUntilTurnedOn()
{
    Fixture fixture;
    const QString folder = QFileInfo(fixture.Path()).absolutePath();
    {
        auto tracker = fixture.Open();
        QVERIFY(!tracker->Recording());
        QVERIFY(tracker->Rate(tracker->Formulas()[5].key, Fsrs::Good, {}).isEmpty());
        tracker->SetRetention(0.85);
        tracker->SetNewPerDay(3);
        tracker->Today();
        tracker->Figures();
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // Turned on: this run's ratings and settings go into the new file.
        QCOMPARE(tracker->TurnOn(), QString());
        QVERIFY(tracker->Recording());
        QVERIFY(QFileInfo::exists(fixture.Path()));
        QVERIFY(!QFileInfo::exists(fixture.Path() + QStringLiteral(".partial")));
    }
    auto again = fixture.Open();
    QVERIFY(again->Recording());
    QCOMPARE(again->Card(again->Formulas()[5].key).reps, 1);
    QCOMPARE(again->Retention(), 0.85);
    QCOMPARE(again->NewPerDay(), 3);
}

void TestProgress::recordingLastsAndStops()
{
    Fixture fixture;
    const QString key = QStringLiteral("攻里之剂/大承气汤");
    {
        auto tracker = fixture.Open();
        QCOMPARE(tracker->TurnOn(), QString());
        QVERIFY(tracker->Rate(key, Fsrs::Good, {5000, 4, 4}).isEmpty());
    }
    fixture.now += 2 * Fsrs::Day;
    auto tracker = fixture.Open();
    QCOMPARE(tracker->Card(key).reps, 1);
    QCOMPARE(tracker->Today().keys.first(), key);
    QVERIFY(tracker->Rate(key, Fsrs::Good, {}).isEmpty());
    QCOMPARE(tracker->Card(key).due, fixture.now + 11 * Fsrs::Day); // the reference's second row

    QCOMPARE(tracker->TurnOff(), QString());
    QVERIFY(!tracker->Recording());
    QCOMPARE(QDir(QFileInfo(fixture.Path()).absolutePath()).entryList(QDir::Files), QStringList());
    QCOMPARE(tracker->Card(key).reps, 0);
}

void TestProgress::retentionReschedules()
{
    Fixture fixture;
    auto tracker = fixture.Open();
    QCOMPARE(tracker->TurnOn(), QString());
    const QString key = tracker->Formulas()[0].key;
    QVERIFY(tracker->Rate(key, Fsrs::Good, {}).isEmpty());
    fixture.now += 2 * Fsrs::Day;
    QVERIFY(tracker->Rate(key, Fsrs::Good, {}).isEmpty());
    const qint64 reviewed = fixture.now;
    QCOMPARE(tracker->Card(key).due, reviewed + 11 * Fsrs::Day);

    fixture.now += Fsrs::Day;
    QCOMPARE(tracker->SetRetention(0.85), QString());
    // The same history, due when recall falls to 85%: 10.9643 x 1.9063 days.
    QCOMPARE(tracker->Card(key).due, reviewed + 21 * Fsrs::Day);
    QCOMPARE(tracker->Card(key).reps, 2);
    tracker->SetRetention(0.5); // held to the range
    QCOMPARE(tracker->Retention(), 0.80);
    auto again = fixture.Open();
    QCOMPARE(again->Retention(), 0.80);
    QCOMPARE(again->Card(key).due, tracker->Card(key).due);
}

void TestProgress::badFiles_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("movedAside");
    QTest::addColumn<QString>("said");
    QTest::newRow("not a database") << QByteArray("text") << true << "无法读取：这不是本程序的进度文件 [SQLite：";
    QTest::newRow("truncated") << QByteArray("truncated") << true << "无法读取：文件已损坏 [SQLite：";
    QTest::newRow("another program's database") << QByteArray("foreign") << true << "无法读取：不是本程序的进度文件";
    QTest::newRow("a newer version's store") << QByteArray("newer") << false << "由较新版本的程序写成";
}

void TestProgress::badFiles()
{
    QFETCH(QByteArray, kind);
    QFETCH(bool, movedAside);
    QFETCH(QString, said);
    Fixture fixture;
    {
        auto tracker = fixture.Open();
        QCOMPARE(tracker->TurnOn(), QString());
        for (int i = 0; i < 300; ++i)
            QVERIFY(tracker->Rate(tracker->Formulas()[i].key, Fsrs::Good, {}).isEmpty());
    }
    QFile file(fixture.Path());
    if (kind == "text") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("四君子汤中和义\n").repeated(500));
    } else if (kind == "truncated") {
        QVERIFY(file.size() > 16384);
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QFile::remove(fixture.Path());
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(fixture.Path()).constData(), &db);
        const char *sql = kind == "foreign" ? "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES ('x');"
                                            : "PRAGMA application_id=1112692292; PRAGMA user_version=99;"
                                              "CREATE TABLE card(formula TEXT);";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    file.close();
    const QByteArray before = [&] {
        QFile f(fixture.Path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    auto tracker = fixture.Open();
    QVERIFY(!tracker->Recording());
    // The window is told why in Chinese; SQLite's own words are only a detail.
    QVERIFY2(tracker->Notice().contains(said), qPrintable(tracker->Notice()));
    const QStringList left = QDir(QFileInfo(fixture.Path()).absolutePath())
                                 .entryList({QStringLiteral("progress.sqlite*")}, QDir::Files);
    if (movedAside) {
        QCOMPARE(left.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^progress\\.sqlite\\.damaged-\\d{8}-\\d{6}$")).match(left[0]).hasMatch());
        QVERIFY(tracker->Notice().contains(left[0]));
        QFile aside(QFileInfo(fixture.Path()).absolutePath() + u'/' + left[0]);
        aside.open(QIODevice::ReadOnly);
        QCOMPARE(aside.readAll(), before); // kept whole, never deleted
        // Practice goes on, and recording can start again in a new file.
        QVERIFY(tracker->Rate(tracker->Formulas()[0].key, Fsrs::Good, {}).isEmpty());
        QCOMPARE(tracker->TurnOn(), QString());
        QCOMPARE(IntegrityOf(fixture.Path()), QStringLiteral("ok"));
    } else {
        QCOMPARE(left, QStringList{QStringLiteral("progress.sqlite")});
        QVERIFY(tracker->Rate(tracker->Formulas()[0].key, Fsrs::Good, {}).isEmpty());
        QVERIFY(!tracker->TurnOn().isEmpty()); // never overwritten
        QFile f(fixture.Path());
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), before);
    }
}

void TestProgress::unwritableFolder()
{
    // A data folder that cannot be made (a file stands where its parent
    // should be), which holds for root as for anyone.
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Tracker tracker(nullptr, folder.filePath(QStringLiteral("data/brevandil/progress.sqlite")));
    QVERIFY(tracker.Rate(tracker.Formulas()[0].key, Fsrs::Good, {}).isEmpty());
    const QString error = tracker.TurnOn();
    QVERIFY2(error.contains(QStringLiteral("无法")), qPrintable(error));
    QVERIFY(!tracker.Recording());
    QCOMPARE(tracker.Card(tracker.Formulas()[0].key).reps, 1); // this run's progress kept
    QVERIFY(tracker.Rate(tracker.Formulas()[0].key, Fsrs::Good, {}).isEmpty());
}

void TestProgress::fullDisk()
{
    // A small tmpfs, filled up: ratings fail with a message and nothing else
    // goes wrong; once there is room again, the next rating is saved.
#ifndef Q_OS_LINUX
    QSKIP("a small file system to fill is a tmpfs, which Linux has");
#else
    QTemporaryDir folder;
    if (::mount("tmpfs", QFile::encodeName(folder.path()).constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("mounting a tmpfs needs root");
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    {
        Tracker tracker(nullptr, path);
        QCOMPARE(tracker.TurnOn(), QString());
        QFile filler(folder.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QString error;
        int saved = 0;
        for (int i = 0; i < 200 && error.isEmpty(); ++i) {
            error = tracker.Rate(tracker.Formulas()[i].key, Fsrs::Good, {60000, 4, 4});
            saved += error.isEmpty();
        }
        QVERIFY2(error.contains(QStringLiteral("未能保存")), qPrintable(error));
        QVERIFY(tracker.Recording());
        QFile::remove(folder.filePath(QStringLiteral("filler")));
        QCOMPARE(tracker.Rate(tracker.Formulas()[300].key, Fsrs::Good, {}), QString());
        const QStringList reviewed = ReviewedFormulas(path);
        QCOMPARE(reviewed.size(), saved + 1);
        QCOMPARE(reviewed.last(), tracker.Formulas()[300].key);
    }
    QCOMPARE(IntegrityOf(path), QStringLiteral("ok"));
    QVERIFY(::umount(QFile::encodeName(folder.path()).constData()) == 0);
#endif
}

void TestProgress::killedWhileRating()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    {
        Tracker first(nullptr, path);
        QCOMPARE(first.TurnOn(), QString());
    }
    QStringList reported;
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANDIL_RATE"), path);
        environment.insert(QStringLiteral("BREVANDIL_RATE_TAG"), QString::number(round));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Killed at a random moment once it is rating, so while ratings are
        // being written.
        QVERIFY(child.waitForReadyRead(20000));
        QTest::qWait(int(QRandomGenerator::global()->bounded(0, 200)));
        child.kill(); // SIGKILL; on Windows, TerminateProcess
        child.waitForFinished();
        const QStringList said = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        reported += said;
        QCOMPARE(IntegrityOf(path), QStringLiteral("ok"));
        // Every rating reported saved is in the store.
        const QStringList stored = ReviewedFormulas(path);
        QVERIFY2(stored.size() >= reported.size(),
                 qPrintable(QStringLiteral("%1 stored, %2 reported").arg(stored.size()).arg(reported.size())));
    }
    QVERIFY2(reported.size() > 0, "no rating was made before the kills");
    Tracker tracker(nullptr, path);
    QVERIFY(tracker.Recording());
    QVERIFY(tracker.Notice().isEmpty());
}

void TestProgress::twoReaders()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    {
        Tracker first(nullptr, path);
        QCOMPARE(first.TurnOn(), QString());
    }
    constexpr int Each = 150;
    QList<QProcess *> children;
    for (const char *tag : {"a", "b"}) {
        auto *child = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BREVANDIL_RATE"), path);
        environment.insert(QStringLiteral("BREVANDIL_RATE_TAG"), QString::fromLatin1(tag));
        environment.insert(QStringLiteral("BREVANDIL_RATE_COUNT"), QString::number(Each));
        child->setProcessEnvironment(environment);
        child->start(QCoreApplication::applicationFilePath(), {});
        children << child;
    }
    for (QProcess *child : children) {
        QVERIFY(child->waitForFinished(60000));
        QCOMPARE(child->exitCode(), 0);
        QCOMPARE(child->readAllStandardOutput().count('\n'), Each);
        delete child;
    }
    QCOMPARE(ReviewedFormulas(path).size(), 2 * Each);
    // Each formula was rated by both: its card counts both readers' ratings.
    Tracker tracker(nullptr, path);
    QCOMPARE(tracker.Card(tracker.Formulas()[0].key).reps, 2);
    QCOMPARE(IntegrityOf(path), QStringLiteral("ok"));
}

void TestProgress::backupRestoreExport()
{
    Fixture fixture;
    auto tracker = fixture.Open();
    const QString key = QStringLiteral("幼科/回春丹");
    QVERIFY(tracker->Rate(key, Fsrs::Hard, {1234, 4, 3}).isEmpty());
    const QString backup = fixture.folder.filePath(QStringLiteral("backup.sqlite"));
    QCOMPARE(tracker->Backup(backup), QString()); // from memory, nothing else written
    QVERIFY(!QFileInfo::exists(fixture.Path()));
    QCOMPARE(IntegrityOf(backup), QStringLiteral("ok"));

    // A file that is no backup of ours is refused, and nothing changes.
    QCOMPARE(tracker->TurnOn(), QString());
    QVERIFY(tracker->Rate(key, Fsrs::Good, {}).isEmpty());
    const QString bogus = fixture.folder.filePath(QStringLiteral("notes.sqlite"));
    QFile(bogus).open(QIODevice::WriteOnly);
    QFile text(fixture.folder.filePath(QStringLiteral("text.txt")));
    text.open(QIODevice::WriteOnly);
    text.write("id,formula\n");
    text.close();
    for (const QString &wrong : {bogus, text.fileName(), fixture.folder.filePath(QStringLiteral("missing"))}) {
        const QString error = tracker->Restore(wrong);
        QVERIFY2(error.contains(QStringLiteral("不是可用的进度备份")), qPrintable(error));
        // Said in Chinese: SQLite's English words only follow, as a detail.
        const QString why = error.section(QStringLiteral("备份："), 1);
        QVERIFY2(!why.isEmpty() && why.at(0).unicode() > 0x7f, qPrintable(error));
        QCOMPARE(tracker->Card(key).reps, 2);
    }
    QVERIFY(QDir(QFileInfo(fixture.Path()).absolutePath())
                .entryList({QStringLiteral("*before-restore*")}, QDir::Files)
                .isEmpty());

    // The backup replaces the store, which is kept beside it under a name
    // of its own: two restores in a row keep both stores they replaced.
    const QDir data(QFileInfo(fixture.Path()).absolutePath());
    const auto kept = [&data] {
        return data.entryList({QStringLiteral("progress.sqlite.before-restore-*")}, QDir::Files, QDir::Name);
    };
    QString first, second;
    QCOMPARE(tracker->Restore(backup, &first), QString());
    QCOMPARE(tracker->Card(key).reps, 1);
    QVERIFY(tracker->Recording());
    QCOMPARE(kept(), QStringList{QFileInfo(first).fileName()});
    QVERIFY(QRegularExpression(QStringLiteral("before-restore-\\d{8}-\\d{6}$")).match(first).hasMatch());
    QVERIFY(tracker->Rate(key, Fsrs::Easy, {}).isEmpty());
    QCOMPARE(tracker->Restore(backup, &second), QString()); // the same second: a name of its own still
    QCOMPARE(kept().size(), 2);
    QVERIFY(second != first);
    QCOMPARE(Rows(first, "SELECT rating FROM review ORDER BY id"), (QStringList{"2", "3"}));
    QCOMPARE(Rows(second, "SELECT rating FROM review ORDER BY id"), (QStringList{"2", "4"}));
    for (const QString &copy : {first, second}) {
        QCOMPARE(IntegrityOf(copy), QStringLiteral("ok"));
        QVERIFY(!QFileInfo::exists(copy + QStringLiteral("-wal")) && !QFileInfo::exists(copy + QStringLiteral("-shm")));
    }
    QCOMPARE(IntegrityOf(fixture.Path()), QStringLiteral("ok"));
    QCOMPARE(fixture.Open()->Card(key).reps, 1);

    const QString csv = fixture.folder.filePath(QStringLiteral("log.csv"));
    QCOMPARE(tracker->Export(csv), QString());
    QFile exported(csv);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(exported.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].endsWith(QStringLiteral("id,formula,reviewed_at,rating,elapsed_days,duration_ms,lines,lines_right,"
                                            "stability,difficulty,due,utc_offset,reviewed_at_local,rating_name,undone_at,uid,kind")));
    QVERIFY2(rows[1].startsWith(QStringLiteral("1,幼科/回春丹,2026-03-04T10:00:00Z,2,,1234,4,3,1.2931,")),
             qPrintable(rows[1]));
    // The same moment on the clock it was made on, with its offset; the rating by name.
    const QStringList columns = rows[1].split(u',');
    QCOMPARE(columns.size(), 17);
    const int offset = QDateTime::fromSecsSinceEpoch(Start).offsetFromUtc();
    QCOMPARE(columns[11], QString::number(offset));
    const QDateTime local = QDateTime::fromString(columns[12], Qt::ISODate);
    QCOMPARE(local.toSecsSinceEpoch(), Start);
    QCOMPARE(local.offsetFromUtc(), offset);
    QCOMPARE(columns[13], QStringLiteral("困难"));
    QCOMPARE(columns[14], QString());
    QCOMPARE(columns[15], Rows(fixture.Path(), "SELECT uid FROM review").value(0));
    QVERIFY(!tracker->Export(fixture.folder.filePath(QStringLiteral("no/such/folder/log.csv"))).isEmpty());
}

void TestProgress::migrationNamesReviews()
{
    // A store of version 2, with a rating taken back, and a backup made of
    // it before the program that names reviews came.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    const QString backup = folder.filePath(QStringLiteral("backup.sqlite"));
    {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        const char *sql = R"(
PRAGMA application_id=1112692292; PRAGMA user_version=2;
CREATE TABLE card(formula TEXT PRIMARY KEY, state INTEGER NOT NULL, due TEXT NOT NULL, stability REAL NOT NULL,
    difficulty REAL NOT NULL, reps INTEGER NOT NULL, lapses INTEGER NOT NULL, last_review TEXT NOT NULL,
    last_day INTEGER NOT NULL DEFAULT 0);
CREATE TABLE review(id INTEGER PRIMARY KEY, formula TEXT NOT NULL, reviewed_at TEXT NOT NULL,
    rating INTEGER NOT NULL CHECK (rating BETWEEN 1 AND 4), elapsed_days INTEGER, duration_ms INTEGER, lines INTEGER,
    lines_right INTEGER, stability REAL NOT NULL, difficulty REAL NOT NULL, due TEXT NOT NULL, utc_offset INTEGER);
CREATE INDEX review_time ON review(reviewed_at);
CREATE INDEX review_formula ON review(formula, id);
CREATE TABLE setting(key TEXT PRIMARY KEY, value);
CREATE TABLE undo(review_id INTEGER PRIMARY KEY REFERENCES review(id), undone_at TEXT NOT NULL);
INSERT INTO review VALUES (1, '补益之剂/四君子汤', '2026-05-10T13:00:00Z', 3, NULL, 5000, 4, 4, 2.3, 2.1, '2026-05-12T13:00:00Z', 28800);
INSERT INTO review VALUES (2, '补益之剂/升阳益胃汤', '2026-05-10T13:01:00Z', 1, NULL, 7000, 6, 2, 0.2, 6.4, '2026-05-11T13:01:00Z', 28800);
INSERT INTO review VALUES (3, '补益之剂/四君子汤', '2026-05-11T01:00:00Z', 4, 1, 3000, 4, 4, 9.0, 1.9, '2026-05-20T01:00:00Z', 28800);
INSERT INTO undo VALUES (3, '2026-05-11T01:00:30Z');
INSERT INTO card VALUES ('补益之剂/四君子汤', 2, '2026-05-12T13:00:00Z', 2.3, 2.1, 1, 0, '2026-05-10T13:00:00Z', 20583);
INSERT INTO card VALUES ('补益之剂/升阳益胃汤', 2, '2026-05-11T13:01:00Z', 0.2, 6.4, 1, 0, '2026-05-10T13:01:00Z', 20583);
)";
        QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    QVERIFY(QFile::copy(path, backup));
    Tracker tracker(nullptr, path);
    QVERIFY(tracker.Recording());
    QCOMPARE(Rows(path, "PRAGMA user_version"), QStringList{"5"});
    // Nothing lost or changed: every row as it was, with an identity of its
    // own, the verse's; the one taken back still taken back; the cards as
    // they were, the verse's.
    QCOMPARE(Rows(path, "SELECT id || ',' || rating || ',' || duration_ms FROM review ORDER BY id"),
             (QStringList{"1,3,5000", "2,1,7000", "3,4,3000"}));
    QCOMPARE(Rows(path, "SELECT count(DISTINCT uid) FROM review WHERE length(uid) = 32"), QStringList{"3"});
    QCOMPARE(Rows(path, "SELECT review_id FROM undo"), QStringList{"3"});
    QCOMPARE(Rows(path, "SELECT DISTINCT kind FROM review"), QStringList{"verse"});
    QCOMPARE(Rows(path, "SELECT formula || ',' || kind || ',' || due || ',' || last_day FROM card ORDER BY formula"),
             (QStringList{"补益之剂/升阳益胃汤,verse,2026-05-11T13:01:00Z,20583",
                          "补益之剂/四君子汤,verse,2026-05-12T13:00:00Z,20583"}));
    QCOMPARE(tracker.Held().reviews, 2);
    QCOMPARE(tracker.Card(QStringLiteral("补益之剂/四君子汤")).reps, 1);
    QCOMPARE(tracker.Card(QStringLiteral("补益之剂/升阳益胃汤")).reps, 1);
    // The backup made before names the same reviews alike: restoring it
    // loses nothing; a rating made now it lacks.
    QCOMPARE(tracker.LostBy(backup)->size(), 0);
    QString uid;
    QVERIFY(tracker.Rate(QStringLiteral("补益之剂/四君子汤"), Fsrs::Good, {}, &uid).isEmpty());
    QCOMPARE(tracker.LostBy(backup)->size(), 1);
    QCOMPARE(tracker.LostBy(backup)->constFirst().uid, uid);
    // A review of before is taken back by its identity.
    const QString legacy = Rows(path, "SELECT uid FROM review WHERE id = 2").value(0);
    QCOMPARE(tracker.Undo(legacy, QStringLiteral("补益之剂/升阳益胃汤")), QString());
    QVERIFY(tracker.Card(QStringLiteral("补益之剂/升阳益胃汤")).IsNew());
    QCOMPARE(IntegrityOf(path), QStringLiteral("ok"));
}

void TestProgress::kindsAreCardsOfTheirOwn()
{
    Fixture fixture;
    auto tracker = fixture.Open();
    QCOMPARE(tracker->TurnOn(), QString());
    const QList<Formula> formulas = tracker->Formulas();
    const QString first = formulas[0].key, second = formulas[1].key;
    QCOMPARE(tracker->ReviewKinds(), QList<Kind>{Kind::Verse});

    // The verse and the herbs of one formula are two cards: a rating of one
    // leaves the other new, and taking it back leaves the other as it was.
    QVERIFY(tracker->Rate(first, Fsrs::Good, {}).isEmpty());
    QString herbs;
    QVERIFY(tracker->Rate(first, Fsrs::Again, {}, &herbs, Kind::Composition).isEmpty());
    QCOMPARE(tracker->Card(first).reps, 1);
    QCOMPARE(tracker->Card(first, Kind::Composition).reps, 1);
    QVERIFY(tracker->Card(first, Kind::Name).IsNew());
    QVERIFY(tracker->Card(first).stability > tracker->Card(first, Kind::Composition).stability);
    const Fsrs::Card verse = tracker->Card(first);
    QCOMPARE(tracker->Undo(herbs, first), QString());
    QVERIFY(tracker->Card(first, Kind::Composition).IsNew());
    QCOMPARE(tracker->Card(first).due, verse.due);
    QCOMPARE(tracker->Card(first).stability, verse.stability);
    QVERIFY(tracker->Rate(first, Fsrs::Again, {}, &herbs, Kind::Composition).isEmpty());

    // Today's review of the verse alone, until others are turned on; kept.
    const QList<Item> verses = tracker->Today().items;
    QCOMPARE(verses.size(), 9);
    QVERIFY(std::all_of(verses.cbegin(), verses.cend(), [](const Item &item) { return item.kind == Kind::Verse; }));
    QCOMPARE(tracker->SetReviewKinds({Kind::Name, Kind::Composition}), QString());
    tracker = fixture.Open();
    QCOMPARE(tracker->ReviewKinds(), (QList<Kind>{Kind::Composition, Kind::Name}));
    QCOMPARE(tracker->SetReviewKinds({Kind::Verse, Kind::Composition}), QString());
    // The herbs rated Again come back today; then a day's new ones of each
    // kind, the kinds taking turns: the verse's nine left (one begun today),
    // the herbs' nine, no formula's two cards on one day.
    Queue queue = tracker->Today();
    QCOMPARE(queue.reviews, 1);
    QCOMPARE(queue.items.first(), (Item{first, Kind::Composition}));
    QCOMPARE(queue.fresh, 18);
    QCOMPARE(queue.items.mid(1, 3), (QList<Item>{{second, Kind::Verse}, {formulas[2].key, Kind::Composition},
                                                 {formulas[3].key, Kind::Verse}}));
    QCOMPARE(QSet<QString>(queue.keys.cbegin(), queue.keys.cend()).size(), queue.keys.size());
    QCOMPARE(queue.keys.size(), queue.items.size());

    // Each kind's card falls due on its own study day: the herbs, weak, a
    // day or two on; the verse later. Both due once enough days pass, the
    // less well remembered first.
    QVERIFY(tracker->Rate(first, Fsrs::Hard, {}, nullptr, Kind::Composition).isEmpty());
    tracker->SetNewPerDay(0);
    const auto due = [&tracker] { return tracker->Today().items; };
    QCOMPARE(due(), QList<Item>{});
    fixture.now = tracker->Card(first, Kind::Composition).due;
    QCOMPARE(due(), (QList<Item>{{first, Kind::Composition}}));
    fixture.now = std::max(tracker->Card(first).due, tracker->Card(first, Kind::Composition).due) + 30 * Fsrs::Day;
    QCOMPARE(due(), (QList<Item>{{first, Kind::Composition}, {first, Kind::Verse}}));
    QCOMPARE(tracker->Today({Kind::Verse}).items, (QList<Item>{{first, Kind::Verse}}));
    QCOMPARE(tracker->Figures(Kind::Verse).learnt, 1);
    QCOMPARE(tracker->Figures(Kind::Name).learnt, 0);
    QCOMPARE(tracker->Figures(Kind::Composition).reviewedByDay.size(), Summary::DaysBehind);

    // The log says whose each review is; the CSV too.
    QCOMPARE(Rows(fixture.Path(), "SELECT kind FROM review WHERE id NOT IN (SELECT review_id FROM undo) ORDER BY id"),
             (QStringList{"verse", "composition", "composition"}));
    const QString csv = fixture.folder.filePath(QStringLiteral("log.csv"));
    QCOMPARE(tracker->Export(csv), QString());
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 5);
    QVERIFY(rows[1].endsWith(QStringLiteral(",verse")));
    QVERIFY(rows[2].endsWith(QStringLiteral(",composition")));
    // A new retention replays every kind's cards from the log.
    const double before = tracker->Card(first, Kind::Composition).stability;
    QCOMPARE(tracker->SetRetention(0.95), QString());
    QCOMPARE(tracker->Card(first, Kind::Composition).stability, before);
    QVERIFY(!tracker->Card(first, Kind::Composition).IsNew());
    QCOMPARE(tracker->Card(first).reps, 1);
    QCOMPARE(IntegrityOf(fixture.Path()), QStringLiteral("ok"));
}

void TestProgress::identityAcrossRestores_data()
{
    // Which rating to take back after the restores, and whether it can be.
    QTest::addColumn<QString>("undo");
    QTest::addColumn<bool>("undone");
    QTest::newRow("a rating the restored copy holds") << QStringLiteral("morning") << true;
    QTest::newRow("a rating made after the first restore, whose row id the copy reuses") << QStringLiteral("after")
                                                                                          << false;
}

void TestProgress::identityAcrossRestores()
{
    QFETCH(QString, undo);
    QFETCH(bool, undone);
    // An evening's and a morning's ratings; the evening's backup restored
    // and new ratings made on it (the rows reuse the morning's ids); then
    // the copy the restore kept restored in its turn.
    Fixture fixture;
    fixture.now = QDateTime(QDate(2026, 3, 1), QTime(21, 0)).toSecsSinceEpoch();
    auto tracker = fixture.Open();
    QCOMPARE(tracker->TurnOn(), QString());
    const QList<Formula> &formulas = tracker->Formulas();
    QHash<QString, QString> uids; // what the test calls a rating -> its identity
    QHash<QString, QString> keys;
    const auto rate = [&](const QString &name, int formula) {
        QString uid;
        QVERIFY(tracker->Rate(formulas[formula].key, Fsrs::Good, {}, &uid).isEmpty());
        uids.insert(name, uid);
        keys.insert(name, formulas[formula].key);
    };
    rate(QStringLiteral("evening"), 0);
    fixture.now += 11 * 3600;
    rate(QStringLiteral("morning"), 1);
    const QString eveningBackup = tracker->Backups().constLast().path;
    QCOMPARE(tracker->LostBy(eveningBackup)->size(), 1);
    QCOMPARE(tracker->LostBy(eveningBackup)->constFirst().uid, uids[QStringLiteral("morning")]);
    QString kept;
    QCOMPARE(tracker->Restore(eveningBackup, &kept), QString());
    rate(QStringLiteral("after"), 2);
    const QString afterId = Rows(fixture.Path(), "SELECT id FROM review ORDER BY id").constLast();
    QCOMPARE(afterId, QStringLiteral("2")); // the morning's row id again
    QCOMPARE(tracker->KeptByRestores().size(), 1);
    QCOMPARE(tracker->KeptByRestores().constFirst().path, kept);
    QCOMPARE(tracker->LostBy(kept)->size(), 1);
    QCOMPARE(tracker->Restore(kept), QString());
    QCOMPARE(tracker->KeptByRestores().size(), 2);

    // Taken back by its identity, never by the row that has its id now.
    QCOMPARE(tracker->Undo(uids[undo], keys[undo]).isEmpty(), undone);
    QCOMPARE(Rows(fixture.Path(), "SELECT count(*) FROM undo"), QStringList{undone ? "1" : "0"});
    QCOMPARE(tracker->Card(keys[QStringLiteral("morning")]).IsNew(), undone);
    QVERIFY(tracker->Card(keys[QStringLiteral("after")]).IsNew()); // not in the restored copy
    // No identity is held twice in any of the stores.
    for (const QString &path : {fixture.Path(), kept, eveningBackup})
        QCOMPARE(Rows(path, "SELECT count(*) - count(DISTINCT uid) FROM review"), QStringList{"0"});
}

void TestProgress::daysBackupKeptCurrent()
{
    // Written at the day's first rating, and again as the reader closes
    // after more: still one file a day, holding all of that day.
    Fixture fixture;
    fixture.now = QDateTime(QDate(2026, 3, 1), QTime(20, 0)).toSecsSinceEpoch();
    {
        auto tracker = fixture.Open();
        QCOMPARE(tracker->TurnOn(), QString());
        for (int i = 0; i < 5; ++i) {
            QVERIFY(tracker->Rate(tracker->Formulas()[i].key, Fsrs::Good, {}).isEmpty());
            fixture.now += 60;
        }
        QCOMPARE(Rows(tracker->Backups().constFirst().path, "SELECT count(*) FROM review"), QStringList{"1"});
        tracker->KeepToday(); // the practice closed
        QCOMPARE(Rows(tracker->Backups().constFirst().path, "SELECT count(*) FROM review"), QStringList{"5"});
        QString uid;
        QVERIFY(tracker->Rate(tracker->Formulas()[5].key, Fsrs::Good, {}, &uid).isEmpty());
        QVERIFY(tracker->Undo(uid, tracker->Formulas()[5].key).isEmpty());
    } // the reader closed
    Tracker reopened(nullptr, fixture.Path());
    const QList<Tracker::Kept> backups = reopened.Backups();
    QCOMPARE(backups.size(), 1);
    QCOMPARE(Rows(backups[0].path, "SELECT count(*) FROM review"), QStringList{"6"});
    QCOMPARE(Rows(backups[0].path, "SELECT count(*) FROM undo"), QStringList{"1"});
    QCOMPARE(QDir(reopened.BackupFolder()).entryList(QDir::Files).size(), 1);
    QCOMPARE(IntegrityOf(backups[0].path), QStringLiteral("ok"));
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The child of the kill and two-reader tests.
    const QString path = qEnvironmentVariable("BREVANDIL_RATE");
    if (!path.isEmpty())
        return RateInLoop(path, qEnvironmentVariable("BREVANDIL_RATE_TAG"),
                          qEnvironmentVariableIntValue("BREVANDIL_RATE_COUNT") ?: 1000000);
    TestProgress test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_progress.moc"
