// The main window as its description builds it: control tree, settings, closing.
#include "Harness.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

// Each test builds a Reader of its own, and so does each data row, since the function runs once
// per row. Page switches, focus moves and closing the window therefore stay within one run. Form1
// is used only while that local Reader exists.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void controlTree_data();
    void controlTree();
    void controlSettings();
    void windowIsFixedAndCentred();
    void focusAndKeys();
    void closingEndsTheLoop_data();
    void closingEndsTheLoop();
    void toolkitTextsInChinese();
};

// The row's tag is the object name by which controlTree() finds the control. Bounds are relative
// to the parent and font sizes are in pixels. The rectangles fit together: the group boxes are 185
// + 373 = 558 wide, the width of their sheet, and the status bar ends at 579 + 19 = 598, the
// height of the window.
void TestWindow::controlTree_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");

    const QString song = QStringLiteral("宋体");
    const QString yahei = QStringLiteral("微软雅黑");
    QTest::newRow("Label1") << "TLabel" << "TForm1" << QRect(16, 557, 65, 13) << song << 13;
    QTest::newRow("Image1") << "QLabel" << "TForm1" << QRect(0, 0, 566, 72) << song << 13;
    QTest::newRow("StatusBar1") << "QStatusBar" << "TForm1" << QRect(0, 579, 566, 19) << song << 13;
    QTest::newRow("Button1") << "QPushButton" << "TForm1" << QRect(483, 548, 75, 25) << song << 13;
    QTest::newRow("Edit_SoftVer") << "QLineEdit" << "TForm1" << QRect(225, 552, 121, 21) << song << 13;
    QTest::newRow("Button2") << "QPushButton" << "TForm1" << QRect(391, 548, 75, 25) << song << 13;
    QTest::newRow("PageControl1") << "QTabWidget" << "TForm1" << QRect(0, 72, 566, 473) << song << 13;
    // The parent named here is the stacked widget that QTabWidget creates inside itself to hold
    // its pages, so the sheet's position is measured within that and not within the tab widget.
    QTest::newRow("TabSheet1") << "QWidget" << "qt_tabwidget_stackedwidget" << QRect(0, 0, 558, 441) << song << 13;
    QTest::newRow("Memo1") << "QPlainTextEdit" << "TabSheet1" << QRect(0, 0, 558, 441) << song << 16;
    QTest::newRow("TabSheet2") << "QWidget" << "qt_tabwidget_stackedwidget" << QRect(0, 0, 558, 441) << song << 13;
    QTest::newRow("GroupBox1") << "QGroupBox" << "TabSheet2" << QRect(0, 0, 185, 441) << song << 13;
    QTest::newRow("ListBox1") << "TListBox" << "GroupBox1" << QRect(2, 15, 181, 424) << yahei << 19;
    QTest::newRow("GroupBox2") << "QGroupBox" << "TabSheet2" << QRect(185, 0, 373, 441) << song << 13;
    QTest::newRow("Memo2") << "QPlainTextEdit" << "GroupBox2" << QRect(2, 15, 369, 424) << yahei << 16;
}

void TestWindow::controlTree()
{
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QRect, bounds);
    QFETCH(QString, family);
    QFETCH(int, pixels);

    Reader reader;
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    auto *control = Form1->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    // inherits() also accepts a base class, so a control may be a subclass of the kind in the
    // table.
    QVERIFY(control->inherits(kind.toLatin1()));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // the second page is laid out when it is first shown
    const QWidget *parentWidget = control->parentWidget();
    // This takes in the second sheet, its two group boxes and the boxes inside them. Controls of
    // the first page and of the window itself are measured without switching.
    if (control == Form1->TabSheet2 || parentWidget == Form1->TabSheet2 || parentWidget == Form1->GroupBox1
        || parentWidget == Form1->GroupBox2) {
        Form1->PageControl1->setCurrentIndex(1);
        QApplication::processEvents();
    }
    QCOMPARE(control->geometry(), bounds);
    QCOMPARE(control->font().family(), family);
    QCOMPARE(control->font().pixelSize(), pixels);
    QVERIFY(!control->font().bold() && !control->font().italic() && !control->font().underline());
    // A screen reader needs a name for each control. Push buttons are exempt because their caption
    // serves as one, and the sheets because they are bare containers whose titles stand on the
    // tabs.
    QVERIFY(!control->accessibleName().isEmpty() || qobject_cast<QPushButton *>(control)
            || control->objectName().startsWith(QLatin1String("TabSheet")));
}

void TestWindow::controlSettings()
{
    Reader reader;
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TForm1 *f = Form1;

    QCOMPARE(f->Label1->text(), QStringLiteral("Kestrova"));
    QCOMPARE(f->Label1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(f->Image1->pixmap().size(), QSize(566, 72));
    QVERIFY(f->Image1->alignment() == (Qt::AlignLeft | Qt::AlignTop));
    QVERIFY(!f->Image1->hasScaledContents());

    const auto panels = f->StatusBar1->findChildren<QLabel *>();
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first()->width(), 50);
    QVERIFY(panels.first()->text().isEmpty());
    QVERIFY(!f->StatusBar1->isSizeGripEnabled());

    QCOMPARE(f->Button1->text(), QStringLiteral("退出"));
    QCOMPARE(f->Button2->text(), QStringLiteral("软件更新"));
    // Both flags matter: an auto-default button can become the default one merely by taking the
    // focus.
    for (QPushButton *button : {f->Button1, f->Button2})
        QVERIFY(!button->isDefault() && !button->autoDefault());

    QCOMPARE(f->Edit_SoftVer->text(), QStringLiteral("1.01.20160123"));
    // isHidden() tells that the box itself was hidden, whereas a failed isVisible() could also
    // come from a parent that is not shown.
    QVERIFY(f->Edit_SoftVer->isHidden());

    QCOMPARE(f->PageControl1->count(), 2);
    QCOMPARE(f->PageControl1->tabPosition(), QTabWidget::North);
    QCOMPARE(f->PageControl1->currentWidget(), f->TabSheet1);
    QCOMPARE(f->PageControl1->tabText(0), QStringLiteral("Morvessa"));
    QCOMPARE(f->PageControl1->tabText(1), QStringLiteral("Morvessa原文"));
    QVERIFY(f->GroupBox1->title().isEmpty() && f->GroupBox2->title().isEmpty());

    QCOMPARE(f->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!f->ListBox1->isSortingEnabled());
    QCOMPARE(f->ListBox1->count(), 20);
    QCOMPARE(f->ListBox1->visualItemRect(f->ListBox1->item(1)).height(), 25);

    for (QPlainTextEdit *memo : {f->Memo1, f->Memo2}) {
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        // no highlight while the box lacks the focus
        const QPalette p = memo->palette();
        // Without the focus, a selection is painted in the box's ordinary background and text
        // colours and so cannot be told from the text around it.
        QCOMPARE(p.brush(QPalette::Inactive, QPalette::Highlight), p.brush(QPalette::Active, QPalette::Base));
        QCOMPARE(p.brush(QPalette::Inactive, QPalette::HighlightedText), p.brush(QPalette::Active, QPalette::Text));
    }
    // each box opens at the start of its text, the caret before the first character
    f->PageControl1->setCurrentIndex(1);
    for (QPlainTextEdit *memo : {f->Memo1, f->Memo2}) {
        QCOMPARE(memo->textCursor().position(), 0);
        // The caret's position says nothing about scrolling, so this also checks that the first
        // block is the one drawn at the top left corner.
        QCOMPARE(memo->cursorForPosition(QPoint(1, 1)).blockNumber(), 0);
        // Filling the box must not count as an edit by the user.
        QVERIFY(!memo->document()->isModified());
    }
    QCOMPARE(f->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(f->Memo2->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

void TestWindow::windowIsFixedAndCentred()
{
    Reader reader;
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QCOMPARE(Form1->size(), QSize(566, 598));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(Form1->minimumSize(), QSize(566, 598));
    QCOMPARE(Form1->maximumSize(), QSize(566, 598));
    const Qt::WindowFlags flags = Form1->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // The frame includes the title bar and borders, so it is the whole window that is centred. It
    // is compared with the full screen, not with the area left free by task bars or panels.
    QCOMPARE(Form1->frameGeometry().center(), Form1->screen()->geometry().center());
}

void TestWindow::focusAndKeys()
{
    Reader reader;
    // Being exposed is not enough here: QApplication::focusWidget() is null until a window of the
    // application is active, and walk() sends its keys to that widget.
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    // Tab order: exit button, update button, the pages, then the page's boxes;
    // the hidden version box is never reached.
    const auto walk = [](int steps) {
        // Each widget is noted before Tab is pressed on it, so the first entry is the exit button
        // where the walk starts. Five steps on the first page visit four widgets and end on the
        // exit button again, which shows that the order closes into a ring.
        QList<QWidget *> seen;
        Form1->Button1->setFocus();
        for (int i = 0; i < steps; ++i) {
            seen << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        return seen;
    };
    // Within the tab widget it is the tab bar that takes the focus, so the walk is expected to
    // meet that object.
    QWidget *tabs = Form1->PageControl1->findChild<QTabBar *>();
    QCOMPARE(walk(5), (QList<QWidget *>{Form1->Button1, Form1->Button2, tabs, Form1->Memo1, Form1->Button1}));
    Form1->PageControl1->setCurrentIndex(1);
    QCOMPARE(walk(6),
             (QList<QWidget *>{Form1->Button1, Form1->Button2, tabs, Form1->ListBox1, Form1->Memo2, Form1->Button1}));
    // The second walk pressed Tab inside Memo2; the key must move the focus and leave no tab
    // character in the text.
    QCOMPARE(Form1->Memo2->toPlainText().count(QLatin1Char('\t')), 0);

    Form1->Button1->setFocus();
    QTest::keyClick(Form1->Button1, Qt::Key_Escape);
    QVERIFY(Form1->isVisible()); // no cancel button
    QTest::keyClick(Form1->Memo1, Qt::Key_Escape);
    QVERIFY(Form1->isVisible());
}

void TestWindow::closingEndsTheLoop_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("exit button") << true;
    QTest::newRow("title bar close") << false;
}

void TestWindow::closingEndsTheLoop()
{
    QFETCH(bool, byButton);
    Reader reader(false);
    // Queued before Run(), because that call does not return until the loop has ended. The click
    // or the close then happens from inside the running loop.
    QTimer::singleShot(50, Form1, [byButton] {
        if (byButton)
            QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        else
            Form1->close(); // what the window manager's close request does
    });
    // If closing does not end the loop within ten seconds, this ends it with code 99, so the
    // comparison with 0 fails instead of the test hanging. The timer is local and cannot fire into
    // a later test.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    connect(&failsafe, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    failsafe.start(10000);
    QCOMPARE(Application->Run(), 0);
    QVERIFY(!Form1->isVisible());
}

// The text boxes' standard menus and the standard dialogs' buttons read in
// Chinese whatever the system's language.
void TestWindow::toolkitTextsInChinese()
{
    // Set before the Reader is built, so that Chinese texts cannot be owed to the default locale
    // of the machine. The setting holds for the whole process and is not put back; a test added
    // after this one would run with it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Reader reader;
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    QStringList seen;
    // The checks read seen as soon as sendEvent() returns, so this has to be queued first and run
    // while the menu is open. If no menu is found, seen stays empty and the checks fail.
    QTimer::singleShot(0, [&seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Only the bare caption is kept: a text such as "复制(&C)" followed by a tab and a shortcut
        // is cut at the bracket and then at the tab, leaving "复制".
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                seen << action->text().section(u'(', 0, 0).section(u'\t', 0, 0);
        menu->close();
    });
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), Form1->Memo1->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(Form1->Memo1, &event);
    for (const char *text : {"撤销", "剪切", "复制", "粘贴", "删除", "全选"})
        QVERIFY2(seen.contains(QString::fromUtf8(text)), qPrintable(seen.join(u' ')));

    // The box is never shown; its standard buttons have their texts once it is constructed. They
    // too are cut at the bracket that opens a mnemonic.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text().section(u'(', 0, 0), QStringLiteral("是"));
    QCOMPARE(box.button(QMessageBox::No)->text().section(u'(', 0, 0), QStringLiteral("否"));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
