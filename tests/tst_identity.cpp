// The program identifier, the caption and the two web links.
#include "Harness.h"
#include "OpenedUrls.h"

#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

namespace {

void ClickLabel() { QTest::mouseClick(Form1->Label1, Qt::LeftButton, {}, QPoint(10, 6)); }
void ClickButton() { QTest::mouseClick(Form1->Button2, Qt::LeftButton); }

// Builds the window as start-up does, with another version text in the description.
void CreateWithVersion(const QString &version)
{
    Form1 = new TForm1;
    Form1->Edit_SoftVer->setText(version);
    Form1->DoCreate();
}

} // namespace

class TestIdentity : public QObject
{
    Q_OBJECT

private slots:
    void captionAndIdentifier();
    void linksOpenTheirAddresses();
    void versionTextDrivesCaptionAndLinks_data();
    void versionTextDrivesCaptionAndLinks();
};

void TestIdentity::captionAndIdentifier()
{
    ExeFileName.clear();
    Reader reader;
    QCOMPARE(ExeFileName, QStringLiteral("Brevandil"));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("中医Morvessa1.01.20160123"));
    QCOMPARE(Application->MainForm(), Form1);
}

void TestIdentity::linksOpenTheirAddresses()
{
    Reader reader;
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    OpenedUrls opened;

    const QString site = QStringLiteral("https://www.kestrova.example/?v=Brevandil1.01.20160123");
    const QString update = QStringLiteral("https://update.kestrova.example/?v=Brevandil1.01.20160123");
    // One open per click, no guard. (Each is awaited before the next click:
    // on Windows each is opened by a process of its own.)
    const auto pressSpace = [] {
        Form1->Button2->setFocus();
        QTest::keyClick(Form1->Button2, Qt::Key_Space);
    };
    const std::pair<std::function<void()>, QString> clicks[] = {
        {ClickLabel, site}, {ClickButton, update}, {ClickLabel, site}, {pressSpace, update}};
    for (int i = 0; i < 4; ++i) {
        clicks[i].first();
        const QList<QUrl> urls = opened.Urls(i + 1);
        QCOMPARE(urls.size(), i + 1);
        QCOMPARE(urls.at(i).toString(QUrl::FullyEncoded), clicks[i].second);
        QCOMPARE(urls.at(i).path(), QStringLiteral("/"));
    }
}

void TestIdentity::versionTextDrivesCaptionAndLinks_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "2.05.20991231" << "2.05.20991231";
    QTest::newRow("a second key") << "1.0&x=evil" << "1.0%26x%3Devil";
    QTest::newRow("a fragment and spaces") << "1.0 #top" << "1.0%20%23top";
    QTest::newRow("a path and a plus") << "../1+1" << "..%2F1%2B1";
    QTest::newRow("not ASCII") << "版本1" << "%E7%89%88%E6%9C%AC1";
}

void TestIdentity::versionTextDrivesCaptionAndLinks()
{
    QFETCH(QString, version);
    QFETCH(QString, encoded);
    int argc = 1;
    char name[] = "brevandil";
    char *argv[] = {name, nullptr};
    TApplication application(argc, argv);
    CreateWithVersion(version);
    QCOMPARE(Form1->windowTitle(), QStringLiteral("中医Morvessa") + version);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));

    OpenedUrls opened;
    ClickLabel();
    ClickButton();
    const QList<QUrl> urls = opened.Urls(2);
    QCOMPARE(urls.size(), 2);
    for (const QUrl &url : urls) {
        QVERIFY(url.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("?v=Brevandil") + encoded));
        QVERIFY(!url.hasFragment());
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded), QStringLiteral("Brevandil") + version);
    }
    // the version is read at the time of the click
    Form1->Edit_SoftVer->setText(QStringLiteral("9.9"));
    ClickButton();
    QVERIFY(opened.Urls(3).last().toString().endsWith(QStringLiteral("?v=Brevandil9.9")));
    delete Form1;
    Form1 = nullptr;
}

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
