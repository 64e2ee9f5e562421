// A build without the "Sky" style: the error box names it, the window still shows.
#include "Harness.h"

#include <QtTest>

class TestNoStyle : public QObject
{
    Q_OBJECT

private slots:
    void missingStyleIsReportedAndWindowShows()
    {
        int argc = 1;
        char name[] = "brevandil";
        char *argv[] = {name, nullptr};
        TApplication application(argc, argv);
        Application->Initialize();
        bool applied = true;
        const SeenBox box = WatchModal([&] { applied = TStyleManager::TrySetStyle(QStringLiteral("Sky")); });
        QVERIFY(!applied);
        QVERIFY(box.shown);
        QCOMPARE(box.text, QStringLiteral("Style 'Sky' not found"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons.size(), 1);
        QCOMPARE(qApp->styleSheet(), QString());

        Application->CreateForm(Form1);
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("中医Morvessa1.01.20160123"));
        QCOMPARE(Form1->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Button));
    }
};

QTEST_MAIN(TestNoStyle)
#include "tst_nostyle.moc"
