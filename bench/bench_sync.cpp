// Times sharing the progress through a folder: a rating with sharing on
// (the event appended to this computer's file and synced to disk) against
// one with it off; a merge with nothing new against opening the store; the
// first merge of three computers' files of 100,000 reviews each against
// reading those files' bytes; and ten computers over three years, merged by
// one, with the memory it took. Prints medians, each against a baseline
// measured in the same run.
#include "Folder.h"
#include "Link.h"
#include "Measure.h"
#include "Records.h"
#include "Tracker.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

// Writes `computers` files of `reviews` reviews each, over `days` days, into `folder`.
void WriteFiles(const QString &folder, int computers, int reviews, int days, const QStringList &keys)
{
    QRandomGenerator random(38);
    const qint64 start = QDateTime::currentSecsSinceEpoch() - qint64(days) * Fsrs::Day;
    for (int c = 0; c < computers; ++c) {
        const QString device = QStringLiteral("%1").arg(c, 16, 16, QLatin1Char('0'));
        QByteArray bytes = Sync::Head();
        for (int i = 0; i < reviews; ++i) {
            Progress::Event event;
            event.device = device;
            event.at = start + qint64(i) * days * Fsrs::Day / reviews + c * 600;
            event.offset = 8 * 3600;
            event.uid = QStringLiteral("%1-%2").arg(device).arg(i);
            event.seq = i + 1;
            event.formula = keys[int(random.bounded(int(keys.size())))];
            event.kind = Progress::Kinds[random.bounded(3)];
            const int roll = int(random.bounded(100));
            event.rating = roll < 10 ? 1 : roll < 25 ? 2 : roll < 90 ? 3 : 4;
            event.stability = 3;
            event.difficulty = 5;
            event.due = event.at + Fsrs::Day;
            bytes += Sync::Encode(event);
        }
        QFile file(folder + QStringLiteral("/brevandil-") + device + QStringLiteral(".brvsync"));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QTemporaryDir root(QDir::currentPath() + QStringLiteral("/bench-sync-XXXXXX")); // on disk, not in /tmp
    QTextStream out(stdout);
    Figures(out);

    // A rating, sharing off and on: the same store, the same disk.
    {
        QDir().mkpath(root.filePath(QStringLiteral("folder")));
        Progress::Tracker off(nullptr, root.filePath(QStringLiteral("off.sqlite")));
        off.TurnOn();
        Progress::Tracker on(nullptr, root.filePath(QStringLiteral("on.sqlite")));
        Sync::Link link(&on);
        link.TurnOn(root.filePath(QStringLiteral("folder")), QStringLiteral("bench"));
        QRandomGenerator random(61);
        const QList<Progress::Formula> formulas = off.Formulas();
        const double plain = MedianOf(100, [&] { off.Rate(formulas[int(random.bounded(307))].key, Fsrs::Good, {}); });
        const double shared = MedianOf(100, [&] { on.Rate(formulas[int(random.bounded(307))].key, Fsrs::Good, {}); });
        out << "a rating, sharing off (baseline): " << plain << " ms\n"
            << "a rating, sharing on (appended and synced to disk): " << shared << " ms (" << shared / plain
            << " x baseline)\n";
    }

    // Three computers' files of 100,000 reviews each, merged the first time,
    // then a merge with nothing new.
    QStringList keys;
    {
        Progress::Tracker formulas(nullptr, root.filePath(QStringLiteral("none.sqlite")));
        for (const Progress::Formula &formula : formulas.Formulas())
            keys << formula.key;
    }
    const QString three = root.filePath(QStringLiteral("three"));
    QDir().mkpath(three);
    WriteFiles(three, 3, 100000, 3 * 365, keys);
    qint64 bytes = 0;
    const double read = Milliseconds([&] {
        for (const QFileInfo &info : QDir(three).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            file.open(QIODevice::ReadOnly);
            bytes += file.readAll().size();
        }
    });
    const QString path = root.filePath(QStringLiteral("three.sqlite"));
    Progress::Tracker tracker(nullptr, path);
    tracker.TurnOn();
    Sync::Link link(&tracker);
    double first = 0;
    first = Milliseconds([&] { link.TurnOn(three, QStringLiteral("bench")); });
    out << "three computers' files, 100,000 reviews each: " << bytes / 1024 / 1024 << " MB, read in (baseline) " << read
        << " ms\n"
        << "merged the first time (the cards replayed in time order): " << first << " ms (" << first / read
        << " x baseline), " << tracker.Held().reviews << " reviews\n";
    const double open = MedianOf(11, [&] {
        Progress::Tracker again(nullptr, path);
        again.Today();
    });
    const double nothing = MedianOf(21, [&] { link.Merge(); });
    out << "open the store and build today's queue (baseline): " << open << " ms\n"
        << "a merge with nothing new: " << nothing << " ms (" << nothing / open << " x baseline)\n";

    // Ten computers, three years, about 30 ratings a day each: merged by one.
    const QString ten = root.filePath(QStringLiteral("ten"));
    QDir().mkpath(ten);
    WriteFiles(ten, 10, 30 * 3 * 365, 3 * 365, keys);
    const long before = PeakKb();
    Progress::Tracker one(nullptr, root.filePath(QStringLiteral("ten.sqlite")));
    one.TurnOn();
    Sync::Link tenLink(&one);
    const double merged = Milliseconds([&] { tenLink.TurnOn(ten, QStringLiteral("bench")); });
    out << "ten computers over three years (" << one.Held().reviews << " reviews), merged by one: " << merged
        << " ms (" << merged / first << " x the three computers' merge), peak memory +" << (PeakKb() - before) / 1024
        << " MB\n";
    return 0;
}
