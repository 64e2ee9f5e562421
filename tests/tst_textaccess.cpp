// What assistive technology is told of the text boxes: each character's place
// on screen where it is drawn (scrolled, zoomed, at the screen's scale), the
// character under a point, the caret's place and the drawn lines.
#include "Harness.h"

#include <QAccessible>
#include <QImage>
#include <QTextBlock>

namespace {

// Whether the box draws ink (a dark pixel) inside `global`, a rectangle of
// the screen.
bool InkWithin(QPlainTextEdit *edit, const QRect &global)
{
    const QImage image = edit->viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect local(edit->viewport()->mapFromGlobal(global.topLeft()), global.size());
    const QRect pixels(QPointF(local.topLeft()) .toPoint() * ratio, local.size() * ratio);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 110)
                return true;
    return false;
}

} // namespace

class TestTextAccess : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        reader_ = std::make_unique<Reader>();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
    }
    void cleanup() { reader_.reset(); }

    void charactersWhereDrawn_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("scrolled"); // lines down
        QTest::addColumn<int>("zoomSteps"); // Ctrl+= presses
        QTest::newRow("introduction") << 0 << 0 << 0;
        QTest::newRow("full text, at its top") << 1 << 0 << 0;
        QTest::newRow("full text, scrolled") << 1 << 400 << 0;
        QTest::newRow("full text, scrolled and zoomed") << 1 << 1200 << 3;
    }
    void charactersWhereDrawn()
    {
        QFETCH(int, page);
        QFETCH(int, scrolled);
        QFETCH(int, zoomSteps);
        Form1->PageControl1->setCurrentIndex(page);
        QPlainTextEdit *edit = page == 0 ? Form1->Memo1 : Form1->Memo2;
        QApplication::setActiveWindow(Form1);
        edit->setFocus();
        for (int i = 0; i < zoomSteps; ++i)
            QTest::keyClick(edit, Qt::Key_Equal, Qt::ControlModifier);
        edit->verticalScrollBar()->setValue(scrolled);
        QApplication::processEvents();

        QAccessibleInterface *box = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(box);
        QAccessibleTextInterface *text = box->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), edit->document()->characterCount() - 1);
        const QRect view(edit->viewport()->mapToGlobal(QPoint(0, 0)), edit->viewport()->size());

        // A character near the middle of what is shown, and one some lines below.
        const auto characterNear = [&](QPoint at) {
            int offset = edit->cursorForPosition(at).position();
            while (offset < text->characterCount() && text->text(offset, offset + 1).trimmed().isEmpty())
                ++offset;
            return offset;
        };
        const int offset = characterNear(QPoint(edit->viewport()->width() / 4, edit->viewport()->height() / 3));
        const int lower = characterNear(QPoint(edit->viewport()->width() / 4, edit->viewport()->height() * 2 / 3));
        const QRect rect = text->characterRect(offset), below = text->characterRect(lower);
        QVERIFY2(view.contains(rect), qPrintable(QStringLiteral("%1 not in the box").arg(offset)));
        QVERIFY(InkWithin(edit, rect));
        QVERIFY2(below.top() >= rect.bottom(), "a lower line is drawn lower");
        QVERIFY(view.contains(below));
        QVERIFY(InkWithin(edit, below));
        // The next character on its line stands right beside it.
        const QRect next = text->characterRect(offset + 1);
        if (next.top() == rect.top())
            QVERIFY(qAbs(next.left() - rect.right() - 1) <= 1);

        // The character under a point, and none outside the box.
        QCOMPARE(text->offsetAtPoint(rect.center()), offset);
        QCOMPARE(text->offsetAtPoint(below.center()), lower);
        QCOMPARE(text->offsetAtPoint(view.topLeft() - QPoint(5, 5)), -1);

        // The caret's place is where the box draws it.
        QTextCursor caret = edit->textCursor();
        caret.setPosition(lower);
        edit->setTextCursor(caret);
        QCOMPARE(text->cursorPosition(), lower);
        const QRect drawn = edit->cursorRect();
        QCOMPARE(text->characterRect(lower).topLeft(), edit->viewport()->mapToGlobal(drawn.topLeft()));
        QCOMPARE(text->characterRect(lower).height(), drawn.height());

        // A line is a line as drawn.
        int start = 0, end = 0;
        const QString line = text->textAtOffset(lower, QAccessible::LineBoundary, &start, &end);
        QVERIFY(start <= lower && lower <= end);
        QCOMPARE(line, text->text(start, end));
        QCOMPARE(text->characterRect(start).top(), below.top());
        QVERIFY(text->characterRect(end + 1).top() > below.top() || end + 1 >= text->characterCount());
    }

    void linesOfTheVerse()
    {
        Form1->PageControl1->setCurrentIndex(1);
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(Form1->Memo2)->textInterface();
        const int at = int(Form1->Memo2->toPlainText().indexOf(QStringLiteral("参术茯苓")));
        int start = 0, end = 0;
        QCOMPARE(text->textAtOffset(at, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("四君子汤中和义　参术茯苓甘草比"));
        QCOMPARE(text->textAfterOffset(at, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("益以夏陈名六君　祛痰补气阳虚饵"));
        QCOMPARE(text->textBeforeOffset(at, QAccessible::LineBoundary, &start, &end), QStringLiteral("1．四君子汤"));
        QCOMPARE(text->textAtOffset(at, QAccessible::CharBoundary, &start, &end), QStringLiteral("参"));
        QCOMPARE(start, at);
    }

private:
    std::unique_ptr<Reader> reader_;
};

QTEST_MAIN(TestTextAccess)
#include "tst_textaccess.moc"
