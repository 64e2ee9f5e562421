// Random use of the whole window: edits, pastes, selections and page switches.
// After every jump the navigation's invariant holds, and a jump never changes
// the text. Seeded: BREVANDIL_SEED repeats a run, BREVANDIL_STEPS sets its length.
#include "Harness.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

namespace {

const QStringList kFragments{
    QStringLiteral("补益之剂"), QStringLiteral("之剂"), QStringLiteral(">>>>>>九、理血之剂"), QStringLiteral("祛寒"),
    QStringLiteral("经产之剂\n"), QStringLiteral("四君子汤"), QStringLiteral("　"), QStringLiteral("\U00020000"),
    QStringLiteral("\U0001F33F之剂"), QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
    QStringLiteral("\u2028"), QStringLiteral("\u2029"), QStringLiteral("abc "), QStringLiteral("1．"),
};

class Walk
{
public:
    explicit Walk(quint32 seed) : random_(seed), seed_(seed), builtIn_(Form1->Memo2->toPlainText()) {}

    QString Fail(const QString &what) const
    {
        return QStringLiteral("seed %1, step %2: %3").arg(seed_).arg(step_).arg(what);
    }

    int Bounded(int n) { return int(random_.bounded(quint32(n))); }

    QString RandomText(int pieces)
    {
        QString text;
        for (int i = 0; i < pieces; ++i)
            text += kFragments.at(Bounded(kFragments.size()));
        return text;
    }

    // Moves the text cursor of the box to a random place, maybe selecting.
    void PlaceCursor(bool select)
    {
        QPlainTextEdit *memo = Form1->Memo2;
        const int length = memo->document()->characterCount() - 1;
        QTextCursor cursor = memo->textCursor();
        cursor.setPosition(Bounded(length + 1));
        if (select)
            cursor.setPosition(qMin(length, cursor.position() + Bounded(200)), QTextCursor::KeepAnchor);
        memo->setTextCursor(cursor);
    }

    void Edit()
    {
        QPlainTextEdit *memo = Form1->Memo2;
        memo->setFocus();
        switch (Bounded(6)) {
        case 0: { // typing
            PlaceCursor(false);
            const QString text = RandomText(1 + Bounded(3));
            for (QChar c : text) {
                if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                    QTest::keyClick(memo, Qt::Key_Return);
                } else {
                    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                    QApplication::sendEvent(memo, &key);
                }
            }
            break;
        }
        case 1: // deleting
            PlaceCursor(true);
            QTest::keyClick(memo, Bounded(2) ? Qt::Key_Delete : Qt::Key_Backspace);
            break;
        case 2: { // pasting, now and then a large block
            QString text = RandomText(1 + Bounded(8));
            if (Bounded(40) == 0) {
                const QString all = memo->toPlainText();
                while (text.size() < (1 << 19) && text.size() < 4 * all.size())
                    text += all.mid(Bounded(int(all.size())), 1 + Bounded(50000));
                text.truncate(1 << 19); // up to a megabyte of UTF-16
            }
            QApplication::clipboard()->setText(text);
            PlaceCursor(Bounded(2));
            QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        case 3: { // a category name or a heading somewhere
            PlaceCursor(false);
            const QString name = Form1->ListBox1->item(Bounded(20))->text();
            memo->insertPlainText(Bounded(2) ? name : QStringLiteral(">>>>>>十、") + name + QLatin1Char('\n'));
            break;
        }
        case 4: { // a category name altered or deleted where it stands
            const QString name = Form1->ListBox1->item(Bounded(20))->text();
            QTextCursor found = memo->document()->find(name);
            if (!found.isNull())
                found.insertText(Bounded(2) ? QString() : name.left(2) + QStringLiteral("之方"));
            break;
        }
        default: // scrolling
            memo->verticalScrollBar()->setValue(Bounded(memo->verticalScrollBar()->maximum() + 1));
            break;
        }
    }

    void SwitchPage()
    {
        QTabBar *tabs = Form1->PageControl1->findChild<QTabBar *>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Bounded(2)).center());
    }

    void Select()
    {
        TListBox *list = Form1->ListBox1;
        if (Form1->PageControl1->currentIndex() != 1)
            Form1->PageControl1->setCurrentIndex(1);
        QPlainTextEdit *memo = Form1->Memo2;
        QApplication::setActiveWindow(Form1);
        const QString before = memo->document()->toRawText();
        const int revision = memo->document()->revision();
        // where the view stands: the text position at its top left (the scroll
        // bar's value is a line count that the box re-estimates as it lays out)
        const int top = memo->cursorForPosition(QPoint(1, 1)).position();
        const int anchor = memo->textCursor().anchor();
        const int position = memo->textCursor().position();

        QSignalSpy jumps(list, &TListBox::OnClick);
        const SeenBox box = WatchModal([&] {
            if (Bounded(2)) {
                ClickCategory(Bounded(20));
            } else {
                list->setFocus();
                static const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End,
                                               Qt::Key_PageUp, Qt::Key_PageDown};
                if (Bounded(6) == 0) {
                    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier,
                                  list->item(Bounded(20))->text().left(1)); // type-ahead
                    QApplication::sendEvent(list, &key);
                } else {
                    QTest::keyClick(list, keys[Bounded(6)]);
                }
            }
        });
        QVERIFY2(memo->document()->revision() == revision, qPrintable(Fail("a jump changed the text")));
        if (jumps.isEmpty()) {
            QVERIFY2(!box.shown, qPrintable(Fail("a box without a jump")));
            return;
        }
        QVERIFY2(jumps.size() == 1, qPrintable(Fail("more than one jump for one selection")));
        const QString key = list->currentItem()->text();
        const qsizetype k = before.indexOf(key);
        if (k < 0) {
            QVERIFY2(box.shown && box.text == QStringLiteral("找不到"), qPrintable(Fail("no box for " + key)));
            QVERIFY2(memo->cursorForPosition(QPoint(1, 1)).position() == top,
                     qPrintable(Fail("scrolled on a failed jump")));
            QVERIFY2(memo->textCursor().anchor() == anchor && memo->textCursor().position() == position,
                     qPrintable(Fail("selection changed on a failed jump")));
            return;
        }
        ++found_;
        const QTextCursor cursor = memo->textCursor();
        QVERIFY2(!box.shown, qPrintable(Fail("a box for a name that is there")));
        QVERIFY2(cursor.anchor() == k && cursor.position() == k + key.size(),
                 qPrintable(Fail(QStringLiteral("selection %1-%2, first occurrence at %3 of %4")
                                     .arg(cursor.anchor())
                                     .arg(cursor.position())
                                     .arg(k)
                                     .arg(key))));
        // the window's focus: offscreen, no window manager gives the window back
        // its activation after a message box
        QVERIFY2(Form1->focusWidget() == memo, qPrintable(Fail("the focus is not in the text")));
        const QScrollBar *bar = memo->verticalScrollBar();
        const int caretTop = memo->cursorRect(cursor).top();
        const int topLineTop = memo->cursorRect(memo->cursorForPosition(QPoint(1, 1))).top();
        QVERIFY2(caretTop == topLineTop
                     || (bar->value() == bar->maximum() && memo->viewport()->rect().contains(memo->cursorRect(cursor))),
                 qPrintable(Fail(QStringLiteral("the found line is not on top (%1 vs %2)").arg(caretTop).arg(topLineTop))));
    }

    void Step()
    {
        ++step_;
        const int choice = Bounded(10);
        if (choice < 5)
            Edit();
        else if (choice < 9)
            Select();
        else
            SwitchPage();
        // A large text stays for a few dozen steps, then the built-in text
        // comes back: the walk stays well inside its time.
        if (Form1->Memo2->document()->characterCount() > 200000 && ++largeSteps_ > 30) {
            Form1->Memo2->setPlainText(builtIn_);
            largeSteps_ = 0;
        }
    }

    int found_ = 0;

private:
    QRandomGenerator random_;
    quint32 seed_;
    const QString builtIn_;
    int step_ = 0;
    int largeSteps_ = 0;
};

} // namespace

class TestRandom : public QObject
{
    Q_OBJECT

private slots:
    void randomUse()
    {
        const quint32 seed = qEnvironmentVariableIsSet("BREVANDIL_SEED") ? qgetenv("BREVANDIL_SEED").toUInt()
                                                                         : QRandomGenerator::global()->generate();
        const int steps = qEnvironmentVariableIsSet("BREVANDIL_STEPS") ? qEnvironmentVariableIntValue("BREVANDIL_STEPS")
                                                                       : 3000;
        qInfo("seed %u, %d steps (BREVANDIL_SEED=%u repeats this run)", seed, steps, seed);
        Reader reader;
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Walk walk(seed);
        for (int i = 0; i < steps; ++i) {
            walk.Step();
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d jumps found their name", walk.found_);
        QVERIFY(walk.found_ > 0);
    }
};

QTEST_MAIN(TestRandom)
#include "tst_random.moc"
