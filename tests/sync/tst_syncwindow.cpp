// Two readers sharing one folder, each with its own progress, through the
// sync window: turned on, each sees the other's ratings, names and undos as
// soon as the files change; a file lost is written again.
#include "Folder.h"
#include "Link.h"
#include "SyncWindow.h"
#include "Tracker.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Progress;

namespace {

const QString Sijunzi = QStringLiteral("补益之剂/四君子汤");

struct Reader
{
    explicit Reader(const QString &data)
        : tracker(std::make_unique<Tracker>(nullptr, data + QStringLiteral("/progress.sqlite")))
        , link(std::make_unique<Sync::Link>(tracker.get()))
        , window(std::make_unique<Sync::SyncWindow>(nullptr, link.get()))
    {
    }
    QString Text(const char *name) const { return window->findChild<QLabel *>(QLatin1String(name))->text(); }
    QStringList Computers() const
    {
        const auto *table = window->findChild<QTableWidget *>(QStringLiteral("SyncComputers"));
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text();
        return rows;
    }
    std::unique_ptr<Tracker> tracker;
    std::unique_ptr<Sync::Link> link;
    std::unique_ptr<Sync::SyncWindow> window;
};

// Waits until `condition` holds once the folder changed: on Linux, by the
// reader's watcher alone. Under Wine, which runs the Windows suite here and
// whose change notifications are not the system's, a merge is asked for if
// none came.
template <typename Condition> bool Arrives(Reader &reader, Condition condition)
{
    if (QTest::qWaitFor(condition, 5000))
        return true;
#ifdef Q_OS_WIN
    reader.link->Merge();
    return condition();
#else
    Q_UNUSED(reader);
    return false;
#endif
}

} // namespace

class TestSyncWindow : public QObject
{
    Q_OBJECT

private slots:
    void twoReadersOneFolder()
    {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("网盘 同步/进度"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("a"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("b"))));
        Reader a(root.filePath(QStringLiteral("a")));
        Reader b(root.filePath(QStringLiteral("b")));

        // Off until chosen, and nothing written anywhere.
        a.window->Open();
        QVERIFY(!a.link->On());
        QVERIFY(!a.window->findChild<QPushButton *>(QStringLiteral("SyncNow"))->isEnabled());
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("a/progress.sqlite"))));
        QCOMPARE(a.tracker->Rate(Sijunzi, Fsrs::Good, {}), QString());

        // Turned on: recording too, and the rating made before goes along.
        a.window->findChild<QLineEdit *>(QStringLiteral("SyncName"))->setText(QStringLiteral("宿舍笔记本"));
        a.window->UseFolder(folder);
        QVERIFY(a.link->On());
        QVERIFY(a.tracker->Recording());
        QCOMPARE(a.window->Announced(), QStringLiteral("已开启同步：%1").arg(QDir::toNativeSeparators(folder)));
        QCOMPARE(a.Text("SyncFolder"), QDir::toNativeSeparators(folder));
        b.window->Open();
        b.window->UseFolder(folder);
        QCOMPARE(b.tracker->Card(Sijunzi).reps, 1);
        QCOMPARE(b.Computers(), QStringList{QStringLiteral("宿舍笔记本")});

        // A rating on one is on the other once its file changes.
        QString review;
        QCOMPARE(b.tracker->Rate(Sijunzi, Fsrs::Hard, {}, &review, Kind::Name), QString());
        QVERIFY(Arrives(a, [&a] { return a.tracker->Card(Sijunzi, Kind::Name).reps == 1; }));
        QCOMPARE(a.Computers().size(), 1);
        QVERIFY(a.Text("SyncState").startsWith(QStringLiteral("上次同步：")));
        // Taken back on one, gone on the other.
        QCOMPARE(b.tracker->Undo(review, Sijunzi), QString());
        QVERIFY(Arrives(a, [&a] { return a.tracker->Card(Sijunzi, Kind::Name).reps == 0; }));
        // A shared setting: the latest change wins everywhere.
        QCOMPARE(a.tracker->SetNewPerDay(17), QString());
        QVERIFY(Arrives(b, [&b] { return b.tracker->NewPerDay() == 17; }));

        // Its own file lost (deleted, or rolled back by a service): written
        // again from the store, and said.
        const QString own = Sync::Folder(folder, a.link->Device()).OwnFile();
        QVERIFY(QFile::remove(own));
        a.window->findChild<QPushButton *>(QStringLiteral("SyncNow"))->click();
        QVERIFY(a.Text("SyncState").contains(QStringLiteral("已按本机进度重新写出")));
        QVERIFY(QFileInfo(own).size() > 0);

        // Stopped: nothing more written, the files stay.
        const qint64 size = QFileInfo(own).size();
        a.window->findChild<QPushButton *>(QStringLiteral("SyncStop"))->click();
        QVERIFY(!a.link->On());
        QCOMPARE(a.tracker->Rate(Sijunzi, Fsrs::Good, {}, nullptr, Kind::Composition), QString());
        QCOMPARE(QFileInfo(own).size(), size);
        // And on again where it was, reopened: the rating made meanwhile goes too.
        a.window->UseFolder(folder);
        Reader again(root.filePath(QStringLiteral("b")));
        QVERIFY(again.link->On());
        QCOMPARE(again.tracker->Card(Sijunzi, Kind::Composition).reps, 1);
        // Recording stopped and the store deleted: sharing stops with it.
        QCOMPARE(a.tracker->TurnOff(), QString());
        QVERIFY(!a.link->On());
        QVERIFY(!a.tracker->Sharing());
    }
};

QTEST_MAIN(TestSyncWindow)
#include "tst_syncwindow.moc"
