// Choosing a category jumps the full text to its heading and selects the name.
#include "Harness.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Puts the list's current row at `row` without a jump, and the focus in the list.
void FocusListAt(int row)
{
    {
        const QSignalBlocker blocker(Form1->ListBox1);
        Form1->ListBox1->setCurrentRow(row);
    }
    Form1->ListBox1->setFocus();
}

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        reader_ = std::make_unique<Reader>();
        Form1->PageControl1->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { reader_.reset(); }

    void everyCategory_data();
    void everyCategory();
    void userActions_data();
    void userActions();
    void typedCopyAboveHeadingIsFoundFirst();
    void charactersBeyondTheBmpBeforeTheHeading();
    void alteredHeadingSaysNotFound();
    void keyboardFocusMovesToText();
    void lastScreenfulStaysAtTheEnd();

private:
    std::unique_ptr<Reader> reader_;
};

void TestNavigation::everyCategory_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("headingLine");
    QTest::addColumn<bool>("byKeyboard");
    const int lines[] = {1, 84, 156, 197, 210, 260, 295, 325, 376, 444,
                         504, 560, 584, 657, 721, 839, 908, 956, 972, 1023};
    for (int row = 0; row < 20; ++row) {
        QTest::addRow("mouse %d", row + 1) << row << lines[row] << false;
        QTest::addRow("keyboard %d", row + 1) << row << lines[row] << true;
    }
}

void TestNavigation::everyCategory()
{
    QFETCH(int, row);
    QFETCH(int, headingLine);
    QFETCH(bool, byKeyboard);
    if (byKeyboard) {
        FocusListAt(row == 0 ? 1 : row - 1);
        QTest::keyClick(Form1->ListBox1, row == 0 ? Qt::Key_Up : Qt::Key_Down);
    } else {
        ClickCategory(row);
    }
    const QString name = Form1->ListBox1->item(row)->text();
    VerifyJumpedTo(name);
    QCOMPARE(Form1->Memo2->textCursor().blockNumber(), headingLine - 1);
    // after the six '>', the ordinal (one or two characters) and the comma
    const QString heading = Form1->Memo2->textCursor().block().text();
    QCOMPARE(Form1->Memo2->textCursor().positionInBlock(), heading.size());
    QCOMPARE(heading.indexOf(name), row < 10 ? 8 : 9);
    QCOMPARE(Form1->ListBox1->currentRow(), row); // the list keeps its item
}

void TestNavigation::userActions_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("jumps");
    QTest::addColumn<int>("row");
    QTest::newRow("click another item") << "click" << 1 << 4;
    QTest::newRow("click the selected item again") << "click-again" << 1 << 4;
    QTest::newRow("press, drag, release elsewhere") << "drag" << 1 << 6;
    QTest::newRow("double click") << "double" << 2 << 3;
    QTest::newRow("End key") << "end" << 1 << 19;
    QTest::newRow("Home key") << "home" << 1 << 0;
    QTest::newRow("type-ahead") << "type" << 1 << 8; // 理 finds 理气之剂 first, then 理血之剂
    QTest::newRow("Up at the top") << "up-at-top" << 0 << 0;
}

void TestNavigation::userActions()
{
    QFETCH(QString, action);
    QFETCH(int, jumps);
    QFETCH(int, row);
    TListBox *list = Form1->ListBox1;
    QWidget *viewport = list->viewport();

    if (action == QLatin1String("click-again")) {
        ClickCategory(row);
        Form1->Memo2->moveCursor(QTextCursor::End); // the reader moved on
    }
    QSignalSpy spy(list, &TListBox::OnClick);
    if (action == QLatin1String("click") || action == QLatin1String("click-again")) {
        ClickCategory(row);
    } else if (action == QLatin1String("drag")) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, CategoryCentre(2));
        for (int r = 3; r <= row; ++r)
            QTest::mouseMove(viewport, CategoryCentre(r));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, CategoryCentre(row));
    } else if (action == QLatin1String("double")) {
        // two clicks in quick succession: the toolkit reports the second press as a double click too
        const QPoint at = CategoryCentre(row);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    } else if (action == QLatin1String("end")) {
        FocusListAt(5);
        QTest::keyClick(list, Qt::Key_End);
    } else if (action == QLatin1String("home")) {
        FocusListAt(5);
        QTest::keyClick(list, Qt::Key_Home);
    } else if (action == QLatin1String("type")) {
        FocusListAt(7);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("理"));
        QApplication::sendEvent(list, &press);
    } else if (action == QLatin1String("up-at-top")) {
        FocusListAt(0);
        list->item(0)->setSelected(true);
        spy.clear();
        QTest::keyClick(list, Qt::Key_Up);
    }
    QCOMPARE(spy.count(), jumps);
    if (jumps > 0) {
        QCOMPARE(list->currentRow(), row);
        VerifyJumpedTo(list->item(row)->text());
    }
}

void TestNavigation::typedCopyAboveHeadingIsFoundFirst()
{
    QPlainTextEdit *memo = Form1->Memo2;
    QTextCursor at(memo->document()->findBlockByNumber(200)); // inside the fourth category
    at.insertText(QStringLiteral("见祛寒之剂"));
    ClickCategory(10);
    QCOMPARE(memo->textCursor().blockNumber(), 200);
    QCOMPARE(memo->textCursor().positionInBlock(), 5);
    VerifyJumpedTo(QStringLiteral("祛寒之剂"));
}

void TestNavigation::charactersBeyondTheBmpBeforeTheHeading()
{
    QPlainTextEdit *memo = Form1->Memo2;
    QTextCursor start(memo->document());
    start.insertText(QStringLiteral("\U00020000\U0001F33F\n")); // 4 code units and a line break
    ClickCategory(0);
    QCOMPARE(memo->textCursor().selectionStart(), 5 + 8);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("补益之剂"));
    ClickCategory(19);
    VerifyJumpedTo(QStringLiteral("经产之剂"));
}

void TestNavigation::alteredHeadingSaysNotFound()
{
    QPlainTextEdit *memo = Form1->Memo2;
    ClickCategory(3);
    const QString name = QStringLiteral("理血之剂");
    QTextCursor heading = memo->document()->find(name);
    heading.insertText(QStringLiteral("理血之方"));
    QTextCursor selection(memo->document());
    selection.setPosition(100);
    selection.setPosition(110, QTextCursor::KeepAnchor);
    memo->setTextCursor(selection);
    memo->verticalScrollBar()->setValue(300);
    const QString before = memo->toPlainText();

    const SeenBox box = WatchModal([] { ClickCategory(8); });
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("找不到"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons.size(), 1);
    QCOMPARE(memo->verticalScrollBar()->value(), 300);
    QCOMPARE(memo->textCursor().selectionStart(), 100);
    QCOMPARE(memo->textCursor().selectionEnd(), 110);
    QCOMPARE(memo->toPlainText(), before);
}

void TestNavigation::keyboardFocusMovesToText()
{
    FocusListAt(0);
    QTest::keyClick(Form1->ListBox1, Qt::Key_Down);
    VerifyJumpedTo(QStringLiteral("发表之剂"));
    // further arrows move in the text, not in the list
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(Form1->ListBox1->currentRow(), 1);
    QCOMPARE(Form1->Memo2->textCursor().blockNumber(), 84);
}

void TestNavigation::lastScreenfulStaysAtTheEnd()
{
    // Cut the text after the last heading down to a few lines.
    QPlainTextEdit *memo = Form1->Memo2;
    QTextCursor cut(memo->document()->findBlockByNumber(1025));
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    ClickCategory(19);
    VerifyJumpedTo(QStringLiteral("经产之剂"));
    QScrollBar *bar = memo->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(TopLine() < 1022);
}

QTEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
