// Text zoom in the two text boxes: the keys and the wheel, its range, its
// reset, and the category jump at every step.
#include "Harness.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "TextZoom.h"

#include <QLabel>
#include <QWheelEvent>

namespace {

int PixelSize(const QWidget *widget)
{
    return widget->font().pixelSize();
}

void Wheel(QPlainTextEdit *edit, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPoint at = edit->viewport()->rect().center();
    QWheelEvent event(at, edit->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(edit->viewport(), &event);
}

} // namespace

class TestZoom : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        reader_ = std::make_unique<Reader>();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { reader_.reset(); }

    void keysStepAndReset();
    void levelShownAndScrollAcross();
    void versesBreakBetweenHalves();
    void wheel();
    void jumpAtEveryStep_data();
    void jumpAtEveryStep();

private:
    std::unique_ptr<Reader> reader_;
};

// The level shows near the box's corner as it changes; the introduction,
// which does not wrap, can be scrolled across only while zoomed in.
void TestZoom::levelShownAndScrollAcross()
{
    QPlainTextEdit *memo = Form1->Memo1;
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
    QLabel *level = memo->findChild<TextZoom *>()->Level();
    QVERIFY(level && level->isVisible());
    QCOMPARE(level->text(), QStringLiteral("125%"));
    // Clear of the text: above the box, at its right.
    const QRect box(memo->mapTo(level->parentWidget(), QPoint(0, 0)), memo->size());
    QVERIFY2(level->geometry().bottom() < box.top() && level->geometry().right() <= box.right(),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(level->x()).arg(level->y()).arg(level->width()).arg(level->height())));
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QTRY_VERIFY(memo->horizontalScrollBar()->maximum() > 0); // its longest lines no longer fit
    QTest::keyClick(memo, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(level->text(), QStringLiteral("100%"));
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QTest::keyClick(memo, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(level->text(), QStringLiteral("90%"));
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QTRY_VERIFY_WITH_TIMEOUT(!level->isVisible(), 3000); // and goes
}

// Zoomed in, a verse line of the full text either fits the box or breaks at
// its ideographic space, between its halves: every line of the text, as drawn.
void TestZoom::versesBreakBetweenHalves()
{
    QPlainTextEdit *memo = Form1->Memo2;
    Form1->PageControl1->setCurrentIndex(1);
    memo->setFocus();
    for (const int steps : {5, 7}) { // 150%, 200%
        QTest::keyClick(memo, Qt::Key_0, Qt::ControlModifier);
        for (int i = 0; i < steps - TextZoom::NormalStep; ++i)
            QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
        QScrollBar *bar = memo->verticalScrollBar();
        QSet<int> seen;
        int broken = 0;
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(value);
            memo->viewport()->grab(); // drawn, as on the screen
            for (QTextBlock block = memo->cursorForPosition(QPoint(0, 0)).block();
                 block.isValid() && memo->cursorRect(QTextCursor(block)).top() < memo->viewport()->height();
                 block = block.next()) {
                const int space = int(block.text().indexOf(QChar(0x3000)));
                if (space <= 0 || seen.contains(block.blockNumber()))
                    continue;
                seen.insert(block.blockNumber());
                const QTextLayout *layout = block.layout();
                broken += layout->lineCount() > 1;
                QVERIFY2(layout->lineCount() == 1 || layout->lineAt(0).textLength() == space + 1,
                         qPrintable(QStringLiteral("%1%: %2 / %3").arg(QString::number(TextZoom::Steps[steps]), block.text().left(layout->lineAt(0).textLength()), block.text().mid(layout->lineAt(0).textLength()))));
            }
            if (value >= bar->maximum())
                break;
        }
        QVERIFY(seen.size() > 600); // every verse line of the text
        if (steps == 7)
            QVERIFY(broken > 0); // at 200% the lines are wider than the box
    }
}

void TestZoom::keysStepAndReset()
{
    QPlainTextEdit *memo = Form1->Memo1;
    const QFont normal = memo->font();
    QCOMPARE(normal.pixelSize(), 16);
    const QFont listFont = Form1->ListBox1->font();
    const QFont memo2Font = Form1->Memo2->font();

    // Up to 200% and no further, by Ctrl+=, Ctrl++ (with or without Shift)
    // and the keypad's plus.
    const QList<QPair<int, Qt::KeyboardModifiers>> ins = {
        {Qt::Key_Equal, Qt::ControlModifier},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier},
        {Qt::Key_Plus, Qt::ControlModifier},
    };
    QList<int> sizes;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(memo, Qt::Key(ins[i % ins.size()].first), ins[i % ins.size()].second);
        sizes << PixelSize(memo);
    }
    QCOMPARE(sizes, (QList<int>{18, 20, 24, 28, 32, 32, 32, 32}));
    // Down to 75% and no further.
    sizes.clear();
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(memo, Qt::Key_Minus, i % 2 ? Qt::ControlModifier | Qt::KeypadModifier : Qt::ControlModifier);
        sizes << PixelSize(memo);
    }
    QCOMPARE(sizes, (QList<int>{28, 24, 20, 18, 16, 14, 12, 12, 12}));
    // Ctrl+0 gives back the box's own font exactly.
    QTest::keyClick(memo, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(memo->font(), normal);
    QCOMPARE(PixelSize(memo), 16);

    // The other box, the list and the window keep their fonts.
    QTest::keyClick(memo, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(Form1->Memo2->font(), memo2Font);
    QCOMPARE(Form1->ListBox1->font(), listFont);
    QCOMPARE(Form1->size(), QSize(566, 598));
    // Without Ctrl the keys type as before.
    QTest::keyClick(memo, Qt::Key_Equal);
    QVERIFY(memo->toPlainText().startsWith(QLatin1Char('=')));
}

void TestZoom::wheel()
{
    Form1->PageControl1->setCurrentIndex(1);
    QPlainTextEdit *memo = Form1->Memo2;
    Wheel(memo, 120, Qt::ControlModifier);
    QCOMPARE(PixelSize(memo), 18);
    // A touchpad's small steps add up to one notch.
    for (int i = 0; i < 3; ++i)
        Wheel(memo, -40, Qt::ControlModifier);
    QCOMPARE(PixelSize(memo), 16);
    // Without Ctrl the wheel scrolls and does not zoom.
    Wheel(memo, -120, Qt::NoModifier);
    QCOMPARE(PixelSize(memo), 16);
    QVERIFY(memo->verticalScrollBar()->value() > 0);
    QCOMPARE(PixelSize(Form1->Memo1), 16); // the other page keeps its own zoom
}

void TestZoom::jumpAtEveryStep_data()
{
    QTest::addColumn<int>("steps"); // Ctrl+= (or Ctrl+- when negative) presses
    for (int steps = -2; steps <= 5; ++steps)
        QTest::addRow("%d%%", TextZoom::Steps[TextZoom::NormalStep + steps]) << steps;
}

void TestZoom::jumpAtEveryStep()
{
    QFETCH(int, steps);
    Form1->PageControl1->setCurrentIndex(1);
    for (int i = 0; i < qAbs(steps); ++i)
        QTest::keyClick(Form1->Memo2, steps > 0 ? Qt::Key_Equal : Qt::Key_Minus, Qt::ControlModifier);
    for (const int row : {0, 10, 8, 14, 19, 1}) {
        ClickCategory(row);
        VerifyJumpedTo(Form1->ListBox1->item(row)->text());
    }
}

QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
