// Text zoom in the two text boxes: the keys and the wheel, its range, its
// reset, and the category jump at every step.
#include "Harness.h"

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
    auto *level = memo->findChild<QLabel *>(QStringLiteral("ZoomLevel"));
    QVERIFY(level && level->isVisible());
    QCOMPARE(level->text(), QStringLiteral("125%"));
    QVERIFY(memo->viewport()->geometry().contains(level->geometry()));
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
