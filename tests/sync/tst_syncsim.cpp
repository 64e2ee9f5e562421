// Three computers sharing their progress through a folder that a file-sync
// service carries, for sixty study days, with everything such a service
// does: files arriving late, out of order, twice, cut short, as conflict
// copies, one computer's files rolled back, and clocks ten minutes apart.
// At the end every store holds the same reviews and the same cards, those
// of one store merging every file at once, and nothing rated was lost.
#include "Folder.h"
#include "Link.h"
#include "Records.h"
#include "Tracker.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Progress;

namespace {

struct Peer
{
    QTemporaryDir data;
    QString folder; // its copy of the shared folder
    std::unique_ptr<Tracker> tracker;
    std::unique_ptr<Sync::Link> link;
    qint64 skew = 0;
    QStringList rated; // its reviews' identities, made here
};

QByteArray Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A card as a line, to compare.
QString Described(const Fsrs::Card &card)
{
    return QStringLiteral("%1/%2 s%3 d%4 due %5 last %6 day %7")
        .arg(card.reps)
        .arg(card.lapses)
        .arg(card.stability, 0, 'g', 17)
        .arg(card.difficulty, 0, 'g', 17)
        .arg(card.due)
        .arg(card.lastReview)
        .arg(card.lastDay);
}

QStringList Cards(Store &store)
{
    QStringList cards;
    for (const Kind kind : Kinds) {
        const QHash<QString, Fsrs::Card> byFormula = store.Cards(kind);
        for (auto it = byFormula.cbegin(); it != byFormula.cend(); ++it)
            cards << KindName(kind) + u' ' + it.key() + u' ' + Described(it.value());
    }
    cards.sort();
    return cards;
}

QStringList Counted(Store &store)
{
    QStringList uids;
    for (const Review &review : store.ReviewsSince(0))
        uids << review.uid;
    uids.sort();
    return uids;
}

} // namespace

class TestSyncSimulation : public QObject
{
    Q_OBJECT

private slots:
    void convergence_data()
    {
        QTest::addColumn<quint32>("seed");
        for (const quint32 seed : {1u, 7u, 2026u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void convergence()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        constexpr int Computers = 3, Days = 60;
        qint64 now = QDateTime(QDate(2026, 9, 1), QTime(8, 0)).toSecsSinceEpoch();
        std::array<Peer, Computers> computers;
        // What the service has seen of each file, oldest first: its
        // versions, to deliver late or again.
        QHash<QString, QList<QByteArray>> versions;
        QStringList undone; // taken back by the test, or dropped by a restore

        for (int i = 0; i < Computers; ++i) {
            Peer &c = computers[i];
            QVERIFY(c.data.isValid());
            c.folder = c.data.filePath(QStringLiteral("同步 文件夹"));
            QVERIFY(QDir().mkpath(c.folder));
            c.skew = qint64(random.bounded(1201)) - 600;
            c.tracker = std::make_unique<Tracker>(nullptr, c.data.filePath(QStringLiteral("progress.sqlite")));
            c.tracker->SetClock([&now, &c] { return now + c.skew; });
            c.link = std::make_unique<Sync::Link>(c.tracker.get());
            QCOMPARE(c.link->TurnOn(c.folder, QStringLiteral("电脑%1").arg(i)), QString());
            QCOMPARE(c.tracker->SetReviewKinds({Kind::Verse, Kind::Composition, Kind::Name}), QString());
        }
        const auto own = [&computers](int i) {
            return Sync::Folder(computers[i].folder, computers[i].link->Device()).OwnFile();
        };
        // The service at work: a file of one copy of the folder arrives in
        // another, whole, cut short, as it was some time ago, or as a
        // conflict copy.
        const auto carry = [&]() {
            const int from = int(random.bounded(Computers));
            const int to = int(random.bounded(Computers));
            const QStringList names = QDir(computers[from].folder).entryList({QStringLiteral("brevandil-*")}, QDir::Files);
            if (from == to || names.isEmpty())
                return;
            const QString name = names[int(random.bounded(int(names.size())))];
            QByteArray bytes = Read(computers[from].folder + u'/' + name);
            QList<QByteArray> &seen = versions[name];
            if (seen.isEmpty() || seen.last() != bytes)
                seen.append(bytes);
            QString target = name;
            switch (random.bounded(6)) {
            case 0: // late: an older version
                bytes = seen[int(random.bounded(int(seen.size())))];
                break;
            case 1: // still arriving
                bytes = bytes.left(int(random.bounded(int(bytes.size()) + 1)));
                break;
            case 2: // two changes met: the other one kept aside
                target = name.section(u'.', 0, 0)
                         + QStringLiteral(".sync-conflict-20261216-%1-ABCDEFG.brvsync").arg(random.bounded(1000000));
                bytes = seen[int(random.bounded(int(seen.size())))];
                break;
            default:
                break;
            }
            // A service never puts another's file over this computer's own.
            if (target == QFileInfo(own(to)).fileName())
                return;
            Write(computers[to].folder + u'/' + target, bytes);
        };

        const QString backup = computers[0].data.filePath(QStringLiteral("day20.sqlite"));
        for (int day = 0; day < Days; ++day) {
            for (int i = 0; i < Computers; ++i) {
                Peer &c = computers[i];
                now += qint64(random.bounded(4 * 3600));
                if (random.bounded(10) < 7)
                    c.link->Merge();
                // A sitting: today's review, or formulas chosen at random.
                const Queue queue = c.tracker->Today();
                const int ratings = int(random.bounded(8));
                for (int r = 0; r < ratings; ++r) {
                    now += qint64(random.bounded(40, 300));
                    const Item item = !queue.items.isEmpty() && r < queue.items.size()
                                          ? queue.items[r]
                                          : Item{c.tracker->Formulas()[int(random.bounded(40))].key,
                                                 Kinds[random.bounded(KindCount)]};
                    QString review;
                    QCOMPARE(c.tracker->Rate(item.key, Fsrs::Rating(1 + random.bounded(4)), {}, &review, item.kind),
                             QString());
                    c.rated << review;
                    if (random.bounded(10) == 0) {
                        QCOMPARE(c.tracker->Undo(review, item.key), QString());
                        undone << review;
                    }
                }
                if (random.bounded(40) == 0)
                    QCOMPARE(c.tracker->SetNewPerDay(5 + int(random.bounded(15))), QString());
                if (random.bounded(60) == 0)
                    QCOMPARE(c.tracker->SetRetention(0.85 + 0.01 * random.bounded(10)), QString());
                for (int k = int(random.bounded(6)); k > 0; --k)
                    carry();
            }
            if (day == 20)
                QCOMPARE(computers[0].tracker->Backup(backup), QString());
            if (day == 30) {
                // A restore: what it drops is taken back everywhere.
                const auto dropped = computers[0].tracker->LostBy(backup);
                QVERIFY(dropped && !dropped->isEmpty());
                for (const Review &review : *dropped)
                    undone << review.uid;
                QCOMPARE(computers[0].tracker->Restore(backup), QString());
            }
            if (day == 40) {
                // The service rolls one computer's own file back.
                const QList<QByteArray> &seen = versions[QFileInfo(own(1)).fileName()];
                QVERIFY(!seen.isEmpty());
                Write(own(1), seen.first());
                computers[1].link->Merge();
                QVERIFY(computers[1].link->Problems().join(u' ').contains(QStringLiteral("重新写出")));
            }
            now += 8 * 3600;
        }

        // The service catches up: every file whole in every copy, merged,
        // twice (a file written anew in the first round goes round again).
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < Computers; ++i)
                computers[i].link->Merge();
            for (int from = 0; from < Computers; ++from)
                for (const QString &name :
                     QDir(computers[from].folder).entryList({QStringLiteral("brevandil-*")}, QDir::Files))
                    for (int to = 0; to < Computers; ++to)
                        if (to != from && name != QFileInfo(own(to)).fileName()
                            && (name == QFileInfo(own(from)).fileName() || !name.contains(QStringLiteral("conflict"))))
                            Write(computers[to].folder + u'/' + name, Read(computers[from].folder + u'/' + name));
            for (int i = 0; i < Computers; ++i)
                computers[i].link->Merge();
        }

        // One store merging every file at once.
        Store reference;
        reference.OpenMemory();
        QList<Event> all;
        for (const QString &name : QDir(computers[0].folder).entryList({QStringLiteral("brevandil-*")}, QDir::Files))
            all += Sync::Decode(Read(computers[0].folder + u'/' + name)).events;
        QVERIFY(reference.Merge(all, QStringLiteral("reference")));

        QStringList expected;
        for (const Peer &c : computers)
            for (const QString &uid : c.rated)
                if (!undone.contains(uid))
                    expected << uid;
        expected.sort();
        QVERIFY(expected.size() > 300);
        const QStringList cards = Cards(reference);
        QCOMPARE(Counted(reference), expected);
        for (Peer &c : computers) {
            QVERIFY2(c.link->Problems().isEmpty() || c.link->Problems().join(u' ').contains(QStringLiteral("重新写出")),
                     qPrintable(c.link->Problems().join(u' ')));
            QCOMPARE(Counted(c.tracker->SharedStore()), expected);
            QCOMPARE(Cards(c.tracker->SharedStore()), cards);
            QCOMPARE(c.tracker->SharedStore().StoredParameters().retention, reference.StoredParameters().retention);
            QCOMPARE(c.tracker->NewPerDay(), computers[0].tracker->NewPerDay());
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncSimulation)
#include "tst_syncsim.moc"
