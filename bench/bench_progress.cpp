// Times progress on a store of years of daily use (307 formulas with a card
// for each of three kinds, 100,000 reviews): opening it and building today's
// queue, of the verse and of all three kinds, one rating committed on
// disk, the progress window opened and repainted, every card rescheduled
// after a change of retention, the migration of a store of the third schema
// (a kind for each card and review), of the second (each review named besides)
// and of the first (offsets, then every card replayed from the log by study
// days, then the names), and the
// automatic backup of the day. Prints medians, each against a baseline
// measured in the same run: a bare SQLite commit of one row on the same disk,
// an open of the same file reading its schema version, a repaint of an empty
// window of the same size, and a plain copy of the store's file.
#include "Measure.h"
#include "ProgressWindow.h"
#include "Store.h"
#include "Tracker.h"

#include <QDialog>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

constexpr int Reviews = 100000;

// A bare commit of one row per transaction on a WAL database at `path`.
double BareCommit(const QString &path, const char *synchronous)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS t(x TEXT)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, synchronous, nullptr, nullptr, nullptr);
    const double median = MedianOf(100, [db] {
        sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('2026-03-04T10:00:00Z'); COMMIT", nullptr, nullptr,
                     nullptr);
    });
    sqlite3_close(db);
    return median;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-progress-XXXXXX")); // on disk, not in /tmp
    if (qEnvironmentVariableIsSet("BENCH_KEEP")) folder.setAutoRemove(false);
    const QString path = folder.filePath(QStringLiteral("progress.sqlite"));
    QTextStream out(stdout);
    Figures(out);

    // Three years of reviews, in memory, then written out as recording does.
    qint64 now = QDateTime::currentSecsSinceEpoch() - 3 * 365 * Fsrs::Day;
    const qint64 step = 3 * 365 * Fsrs::Day / Reviews;
    {
        Progress::Tracker history(nullptr, path);
        history.SetClock([&now] { return now; });
        QRandomGenerator random(16);
        for (int i = 0; i < Reviews; ++i) {
            const int roll = int(random.bounded(100));
            const auto rating = roll < 10 ? Fsrs::Again : roll < 25 ? Fsrs::Hard : roll < 90 ? Fsrs::Good : Fsrs::Easy;
            // Most reviews of the verse, the rest of the herbs and the name.
            const int kind = int(random.bounded(100));
            history.Rate(history.Formulas()[int(random.bounded(307))].key, rating, {30000, 4, 3}, nullptr,
                         kind < 60 ? Progress::Kind::Verse : kind < 85 ? Progress::Kind::Composition : Progress::Kind::Name);
            now += step;
        }
        if (!history.TurnOn().isEmpty())
            return 1;
    }
    now = QDateTime::currentSecsSinceEpoch();
    out << "store: 307 formulas, " << Reviews << " reviews, " << QFileInfo(path).size() / 1024 << " KB\n";

    const double schema = MedianOf(21, [&path] {
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "PRAGMA user_version", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    const double open = MedianOf(21, [&] {
        Progress::Tracker tracker(nullptr, path);
        tracker.Today();
    });
    const QList<Progress::Kind> all(std::begin(Progress::Kinds), std::end(Progress::Kinds));
    const double openAll = MedianOf(21, [&] {
        Progress::Tracker tracker(nullptr, path);
        tracker.Today(all);
    });
    out << "open the file, read its schema version (baseline): " << schema << " ms\n"
        << "open the store and build today's queue of the verse: " << open << " ms (" << open / schema << " x baseline)\n"
        << "open the store and build today's queue of three kinds: " << openAll << " ms (" << openAll / schema
        << " x baseline)\n";

    const double normal = BareCommit(folder.filePath(QStringLiteral("bare-normal.sqlite")), "PRAGMA synchronous=NORMAL");
    const double full = BareCommit(folder.filePath(QStringLiteral("bare-full.sqlite")), "PRAGMA synchronous=FULL");
    Progress::Tracker tracker(nullptr, path);
    QRandomGenerator random(61);
    const double rating = MedianOf(100, [&] {
        tracker.Rate(tracker.Formulas()[int(random.bounded(307))].key, Fsrs::Good, {30000, 4, 4});
    });
    const double verseQueue = MedianOf(21, [&] { tracker.Today({Progress::Kind::Verse}); });
    const double queue = MedianOf(21, [&] { tracker.Today(all); });
    out << "today's queue of the verse, the store open (baseline): " << verseQueue << " ms\n"
        << "today's queue of three kinds, the store open: " << queue << " ms (" << queue / verseQueue << " x baseline)\n";
    out << "a bare one-row commit, WAL, synchronous=NORMAL: " << normal << " ms\n"
        << "a bare one-row commit, WAL, synchronous=FULL (baseline): " << full << " ms\n"
        << "one rating committed (WAL, synchronous=FULL): " << rating << " ms (" << rating / full << " x baseline)\n";

    QDialog empty;
    empty.resize(780, 700);
    empty.show();
    QApplication::processEvents();
    const double bare = MedianOf(50, [&] { empty.repaint(); });
    empty.hide();
    std::vector<double> opened;
    for (int i = 0; i < 7; ++i) {
        ProgressWindow window(nullptr, &tracker);
        opened.push_back(Milliseconds([&] {
            window.Open();
            QApplication::processEvents();
        }));
    }
    ProgressWindow window(nullptr, &tracker);
    window.Open();
    QApplication::processEvents();
    const double repaint = MedianOf(50, [&] { window.repaint(); });
    const double refresh = MedianOf(21, [&] {
        window.Refresh();
        window.repaint();
    });
    const double shown = Median(opened);
    out << "repaint of an empty window of its size (baseline): " << bare << " ms\n"
        << "progress window made, filled and shown: " << shown << " ms (" << shown / bare << " x baseline)\n"
        << "progress window repainted: " << repaint << " ms (" << repaint / bare << " x baseline)\n"
        << "progress window read again and repainted: " << refresh << " ms (" << refresh / bare << " x baseline)\n";

    double retention = 0.85;
    const double reschedule = MedianOf(5, [&] {
        tracker.SetRetention(retention);
        retention = retention == 0.85 ? 0.90 : 0.85;
    });
    out << "every card rescheduled from " << tracker.Formulas().size() << " cards' history after a change of retention: "
        << reschedule << " ms (" << reschedule / full << " x the bare commit)\n";

    // The store as an older schema wrote it. Version 2: no identities of
    // reviews; opened, each is named. Version 1 besides: no offsets, no study
    // days, no undo; opened, each review's offset, then the replay.
    const QString old = folder.filePath(QStringLiteral("old.sqlite"));
    int copies = 0;
    const auto migrated = [&](const char *downgrade) {
        return MedianOf(
            5,
            [&] {
                Progress::Store store;
                if (store.OpenFile(old) != Progress::Store::Status::Ok)
                    out << "migration failed: " << store.Error() << '\n';
            },
            [&] {
                const QString made = folder.filePath(QStringLiteral("old-%1.sqlite").arg(copies++));
                tracker.Backup(made);
                sqlite3 *db = nullptr;
                sqlite3_open(QFile::encodeName(made).constData(), &db);
                sqlite3_exec(db, downgrade, nullptr, nullptr, nullptr);
                sqlite3_close(db);
                QFile::remove(old);
                QFile::rename(made, old);
            });
    };
    // Version 3 besides: a card for each formula, not each kind; the log
    // without kinds (the other kinds' reviews become the verse's: the same
    // number of rows).
#define ToThird "DROP INDEX review_formula; ALTER TABLE review DROP COLUMN kind; " \
                "CREATE INDEX review_formula ON review(formula, id); DELETE FROM card WHERE kind <> 'verse'; " \
                "CREATE TABLE card3 AS SELECT formula, state, due, stability, difficulty, reps, lapses, last_review, " \
                "last_day FROM card; DROP TABLE card; ALTER TABLE card3 RENAME TO card; "
    const double kinds = migrated(ToThird "PRAGMA user_version=3");
    out << "a store of the third schema migrated (a kind for each card and each of " << Reviews + 100
        << " reviews): " << kinds << " ms (" << kinds / schema << " x baseline)\n";
    const double named = migrated(ToThird "DROP INDEX review_uid; ALTER TABLE review DROP COLUMN uid; PRAGMA user_version=2");
    out << "a store of the second schema migrated (each of " << Reviews + 100 << " reviews given its identity): " << named
        << " ms (" << named / schema << " x baseline)\n";
    const double migration = migrated(ToThird "DROP INDEX review_uid; ALTER TABLE review DROP COLUMN uid; DROP TABLE undo; "
                                      "ALTER TABLE review DROP COLUMN utc_offset; ALTER TABLE card DROP COLUMN last_day; "
                                      "PRAGMA user_version=1");
    out << "a store of the first schema migrated (every card replayed by study days from " << Reviews + 100
        << " reviews, each given its identity): " << migration << " ms (" << migration / schema << " x baseline)\n";

    // The automatic backup of the day: a consistent copy of the whole store.
    const QString plain = folder.filePath(QStringLiteral("plain.sqlite"));
    const double copy = MedianOf(
        5, [&] { QFile::copy(path, plain); }, [&] { QFile::remove(plain); });
    int day = 0;
    const QString backups = folder.filePath(QStringLiteral("backups"));
    QDir().mkpath(backups);
    const double backup = MedianOf(5, [&] {
        tracker.Backup(backups + QStringLiteral("/progress-%1.sqlite").arg(day++));
    });
    out << "a plain copy of the store's file (baseline): " << copy << " ms, " << QFileInfo(path).size() / 1024
        << " KB\n"
        << "the automatic backup of a study day (VACUUM INTO): " << backup << " ms (" << backup / copy
        << " x baseline), " << QFileInfo(backups + QStringLiteral("/progress-0.sqlite")).size() / 1024 << " KB\n";
    return 0;
}
