// A whole session as a user has it: both pages, every category, both links,
// then the window closes and the event loop ends. The same run serves the
// memory checker (see CMakeLists.txt).
#include "Harness.h"
#include "OpenedUrls.h"

#include <QPushButton>
#include <QTabBar>
#include <QtTest>

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void session()
    {
        OpenedUrls opened;
        Reader reader(false);
        QTimer::singleShot(0, Form1, [] {
            QTabBar *tabs = Form1->PageControl1->findChild<QTabBar *>();
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
            TListBox *list = Form1->ListBox1;
            for (int row = 0; row < list->count(); ++row)
                ClickCategory(row);
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
            QTest::mouseClick(Form1->Label1, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(Form1->Button2, Qt::LeftButton);
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        });
        QCOMPARE(Application->Run(), 0);
        QCOMPARE(Form1->ListBox1->currentRow(), 19);
        QCOMPARE(opened.Urls(2).size(), 2);
    }
};

QTEST_MAIN(TestSession)
#include "tst_session.moc"
