// Where the reader's own windows open and how large, on the screen the test
// runs on (tests/CMakeLists.txt: 1280 x 1024 and 1600 x 1200, at 1x and 2x,
// and two screens side by side): beside the main window and clear of each
// other where the screen has room, else clear of the text's caret; each as
// large as its contents where it can be; each back where it was, per screen.
#include "Composition.h"
#include "CompositionWindow.h"
#include "Harness.h"
#include "ReaderTools.h"
#include "Tracker.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

namespace {

void CaretOn(const QString &text)
{
    QTextCursor cursor = Form1->Memo2->textCursor();
    cursor.setPosition(int(Form1->Memo2->toPlainText().indexOf(text)));
    Form1->Memo2->setTextCursor(cursor);
    Form1->Memo2->centerCursor();
}

// Whether some place on `screen` holds a rectangle of `size` clear of all of
// `avoid`: every place tried, pixel by pixel.
bool RoomFor(QSize size, const QRect &screen, const QList<QRect> &avoid)
{
    for (int y = screen.top(); y + size.height() <= screen.bottom() + 1; ++y)
        for (int x = screen.left(); x + size.width() <= screen.right() + 1; ++x) {
            const QRect place(QPoint(x, y), size);
            const auto hit = std::find_if(avoid.cbegin(), avoid.cend(), [&place](const QRect &r) { return r.intersects(place); });
            if (hit == avoid.cend())
                return true;
            // Past what it hit, at once.
            x = std::max(x, hit->right());
        }
    return false;
}

// Where the full text's caret is drawn on the screen.
QRect Caret()
{
    const QRect drawn = Form1->Memo2->cursorRect();
    return QRect(Form1->Memo2->viewport()->mapToGlobal(drawn.topLeft()), drawn.size());
}

QString Describe(const QRect &r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

ReaderTools *Tools()
{
    return Form1->findChild<ReaderTools *>();
}

// Presses `key` in the main window, as the user does.
void Press(QKeyCombination key)
{
    QApplication::setActiveWindow(Form1);
    Form1->Memo2->setFocus();
    QTest::keyClick(Form1->Memo2, key.key(), key.keyboardModifiers());
}

} // namespace

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        StartWithoutData(reader_, data_);
        Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup()
    {
        reader_.reset();
        data_.reset();
    }

    // Ctrl+I shows the 组成 beside the text and leaves the keyboard there:
    // the arrows walk the caret, the window following; Ctrl+I again goes
    // into it, and Ctrl+I there back to the text.
    void compositionLeavesTheKeyboard()
    {
        CaretOn(QStringLiteral("四君子汤中和义"));
        Press(QKeyCombination(Qt::CTRL, Qt::Key_I));
        auto *window = Form1->findChild<CompositionWindow *>();
        QVERIFY(window && window->isVisible());
        QCOMPARE(QApplication::activeWindow(), Form1);
        QCOMPARE(QApplication::focusWidget(), Form1->Memo2);
        QCOMPARE(window->windowTitle(), QStringLiteral("组成：四君子汤"));
        // Down to the next formula's title.
        for (int i = 0; i < 20 && window->windowTitle() == QStringLiteral("组成：四君子汤"); ++i)
            QTest::keyClick(Form1->Memo2, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), Form1->Memo2);
        QCOMPARE(Form1->Memo2->textCursor().block().text().mid(2, 5), QStringLiteral("升阳益胃汤"));
        QCOMPARE(window->windowTitle(), QStringLiteral("组成：升阳益胃汤"));
        QTest::keyClick(Form1->Memo2, Qt::Key_I, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        auto *rows = window->findChild<QListWidget *>(QStringLiteral("CompositionBody"));
        QCOMPARE(QApplication::focusWidget(), rows);
        QTest::keyClick(rows, Qt::Key_I, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::activeWindow(), Form1);
        QCOMPARE(QApplication::focusWidget(), Form1->Memo2);
        QVERIFY(window->isVisible());
    }

    // Every row of every formula's 组成 breaks only between herbs (or
    // formulas), whatever the width; the window is as tall as its rows
    // where the screen has room, and on the screen.
    void compositionRowsWhole()
    {
        const Composition::Table &table = Composition::BuiltIn();
        QSet<QString> names;
        for (const Composition::Formula &formula : table.formulas) {
            names << formula.name;
            for (const Composition::Herb &herb : formula.herbs)
                names << herb.name;
        }
        CaretOn(QStringLiteral("妊娠"));
        Press(QKeyCombination(Qt::CTRL, Qt::Key_I));
        auto *window = Form1->findChild<CompositionWindow *>();
        auto *rows = window->findChild<QListWidget *>(QStringLiteral("CompositionBody"));
        QVERIFY(window && rows);
        const QRect screen = window->screen()->availableGeometry();
        int most = 0;
        for (const TextIndex::Formula &formula : table.index.formulas) {
            CaretOn(formula.name + u'\n');
            QApplication::processEvents();
            most = std::max(most, rows->count());
            for (int row = 0; row < rows->count(); ++row) {
                const QString shown = rows->item(row)->text();
                QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
                for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < shown.size(); at = breaks.toNextBoundary()) {
                    // The break, counted in the row's own characters.
                    const QString before = QString(shown.left(at)).remove(QChar(0x2060));
                    const QString plain = QString(shown).remove(QChar(0x2060));
                    for (const QString &name : std::as_const(names))
                        for (qsizetype k = plain.indexOf(name); k >= 0; k = plain.indexOf(name, k + 1))
                            QVERIFY2(!(k < before.size() && before.size() < k + name.size()),
                                     qPrintable(QStringLiteral("%1 | %2").arg(before, plain.mid(before.size()))));
                }
            }
            QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(formula.name + u' ' + Describe(window->frameGeometry())));
            // Every row in view, none scrolled to, where the screen has room.
            if (window->height() < screen.height() - 40)
                QVERIFY2(rows->verticalScrollBar()->maximum() == 0,
                         qPrintable(QStringLiteral("%1: %2 rows, %3").arg(formula.name).arg(rows->count()).arg(Describe(window->geometry()))));
        }
        QVERIFY(most >= 19); // 妊娠六合汤's
        // Closed on a formula of many rows, opened again on one of few: as
        // tall as those, at the width it had.
        const int width = window->width();
        window->close();
        CaretOn(QStringLiteral("小柴胡汤和解供"));
        Press(QKeyCombination(Qt::CTRL, Qt::Key_I));
        QVERIFY(window->isVisible());
        QCOMPARE(window->width(), width);
        int tall = 0;
        for (int row = 0; row < rows->count(); ++row)
            tall += rows->visualItemRect(rows->item(row)).height();
        QVERIFY2(rows->viewport()->height() - tall <= 4, qPrintable(QStringLiteral("%1 for %2").arg(rows->viewport()->height()).arg(tall)));
        // 妊娠六合汤's 19 rows without scrolling, on a screen with room.
        CaretOn(QStringLiteral("妊娠"));
        CaretOn(QStringLiteral("六合"));
        QApplication::processEvents();
        if (screen.height() >= 1000)
            QCOMPARE(rows->verticalScrollBar()->maximum(), 0);
    }

    // The tool windows, opened one after another, each go where neither the
    // main window nor those open are, where the screen has such a place;
    // where it has none, not over the text's caret, where it has a place
    // clear of that. Always on the screen.
    void toolWindowsTile()
    {
        CaretOn(QStringLiteral("小柴胡汤和解供"));
        const QRect screen = Form1->screen()->availableGeometry();
        QList<QRect> open{Form1->frameGeometry()};
        const QList<std::pair<const char *, std::function<void()>>> steps{
            {"FindWindow", [] { Press(QKeyCombination(Qt::CTRL, Qt::Key_F)); }},
            {"PracticeWindow", [] { Press(QKeyCombination(Qt::CTRL, Qt::Key_R)); }},
            {"CompositionWindow", [] { Press(QKeyCombination(Qt::CTRL, Qt::Key_I)); }},
            {"HerbIndexWindow", [] { Press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_I)); }},
            {"ComparisonWindow", [] {
                 Tools()->Compare({QStringLiteral("补益之剂/四君子汤"), QStringLiteral("和解之剂/小柴胡汤")});
             }},
            {"ProgressWindow", [] { Press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_P)); }},
        };
        QStringList placed;
        for (const auto &[name, open_] : steps) {
            // The caret where it is when the window opens (the find may have
            // moved it).
            const QRect caret = Caret();
            open_();
            auto *window = Form1->findChild<QDialog *>(QLatin1String(name));
            QVERIFY2(window && window->isVisible(), name);
            const QRect frame = window->frameGeometry();
            const QString where = QStringLiteral("%1 at %2 among %3 (caret %4)")
                                      .arg(QLatin1String(name), Describe(frame), placed.join(u' '), Describe(caret));
            // On the screen; where it cannot be, its top left.
            QVERIFY2(screen.contains(frame.width() <= screen.width() && frame.height() <= screen.height() ? frame : QRect(frame.topLeft(), QSize(1, 1))),
                     qPrintable(where));
            if (RoomFor(frame.size(), screen, open)) {
                for (const QRect &other : std::as_const(open))
                    QVERIFY2(!other.intersects(frame), qPrintable(where));
            } else if (RoomFor(frame.size(), screen, {caret})) {
                QVERIFY2(!caret.intersects(frame), qPrintable(where));
            }
            open << frame;
            placed << Describe(frame);
        }
        qInfo("%s on %s", qPrintable(placed.join(u' ')), qPrintable(Describe(screen)));
    }

    // Enter on a formula of the herb index selects its herb in the verse:
    // no window of the reader's is over it then, where the screen has room.
    void chosenPlaceInView()
    {
        CaretOn(QStringLiteral("小柴胡汤和解供"));
        Press(QKeyCombination(Qt::CTRL, Qt::Key_F));
        Press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_I));
        auto *index = Form1->findChild<QDialog *>(QStringLiteral("HerbIndexWindow"));
        auto *filter = index->findChild<QLineEdit *>(QStringLiteral("HerbFilter"));
        auto *formulas = index->findChild<QListWidget *>(QStringLiteral("HerbFormulas"));
        QVERIFY(filter && formulas);
        const QRect screen = Form1->screen()->availableGeometry();
        for (const QString &herb : {QStringLiteral("白术"), QStringLiteral("大黄"), QStringLiteral("生地黄")}) {
            filter->setText(herb);
            for (int row = 0; row < formulas->count(); row += 7) {
                formulas->setCurrentRow(row);
                QTest::keyClick(formulas, Qt::Key_Return);
                const QTextCursor chosen = Form1->Memo2->textCursor();
                if (!chosen.hasSelection())
                    continue;
                QTextCursor start = chosen;
                start.setPosition(chosen.selectionStart());
                const QRect drawn = Form1->Memo2->cursorRect(start).united(Form1->Memo2->cursorRect(chosen));
                const QRect place(Form1->Memo2->viewport()->mapToGlobal(drawn.topLeft()), drawn.size());
                for (const QDialog *window : Form1->findChildren<QDialog *>()) {
                    if (!window->isVisible() || !RoomFor(window->frameGeometry().size(), screen, {place}))
                        continue;
                    QVERIFY2(!window->frameGeometry().intersects(place),
                             qPrintable(QStringLiteral("%1 %2 over %3 (%4)")
                                            .arg(window->objectName(), Describe(window->frameGeometry()),
                                                 Describe(place), chosen.selectedText())));
                }
            }
        }
    }

    // 学习进度 at the size its contents need, where the screen has room for
    // it: no scroll bars. Where it has not, as large as the screen's free
    // area allows, its contents scrolled.
    void progressAtItsContentsSize()
    {
        Press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_P));
        auto *window = Form1->findChild<QDialog *>(QStringLiteral("ProgressWindow"));
        QVERIFY(window && window->isVisible());
        auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("ProgressScroll"));
        const QSize wanted = scroll->widget()->sizeHint();
        const QRect screen = window->screen()->availableGeometry();
        const QString where = QStringLiteral("%1 for %2x%3 on %4")
                                  .arg(Describe(window->frameGeometry())).arg(wanted.width()).arg(wanted.height())
                                  .arg(Describe(screen));
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(where));
        const bool across = wanted.width() > screen.width(), down = wanted.height() > screen.height();
        QTRY_COMPARE(scroll->horizontalScrollBar()->isVisible(), across);
        QVERIFY2(scroll->verticalScrollBar()->isVisible() == (down || (across && wanted.height() + 16 > screen.height())),
                 qPrintable(where));
        if (!across && !down)
            QCOMPARE(scroll->widget()->size(), window->size());
        // Not larger than it needs either.
        QVERIFY2(window->width() <= std::max(wanted.width() + 20, 0) && window->height() <= wanted.height() + 20,
                 qPrintable(where));
    }

    // A window comes back where the user put it, at the size they gave it:
    // closed and opened again, and in the next run once recording is on;
    // on another screen, each screen's own place.
    void placesKept()
    {
        const QRect screen = Form1->screen()->availableGeometry();
        const auto herbIndex = [] {
            Press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_I));
            return Form1->findChild<QDialog *>(QStringLiteral("HerbIndexWindow"));
        };
        QDialog *window = herbIndex();
        QVERIFY(window && window->isVisible());
        // Its place is its frame's, its size the inside's.
        const auto place = [](const QWidget *window) { return QRect(window->pos(), window->size()); };
        const QRect chosen(screen.topLeft() + QPoint(7, 9), window->size() - QSize(30, 20));
        window->move(chosen.topLeft());
        window->resize(chosen.size());
        window->close();
        window = herbIndex();
        QCOMPARE(place(window), chosen);

        // Kept in the store, read by the next run.
        QVERIFY(Tools()->Tracker()->TurnOn().isEmpty());
        window->close();
        reader_.reset();
        reader_ = std::make_unique<Reader>();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        window = herbIndex();
        QCOMPARE(place(window), chosen);

        // Another screen: tiled there, and kept for it; each screen's own.
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (screens.size() < 2)
            return;
        window->close();
        const QRect first = Form1->geometry();
        const QRect other = screens[1]->availableGeometry();
        Form1->move(other.center() - QPoint(Form1->width() / 2, Form1->height() / 2));
        QTRY_COMPARE(Form1->screen(), screens[1]);
        window = herbIndex();
        QVERIFY2(other.contains(window->frameGeometry()), qPrintable(Describe(window->frameGeometry())));
        const QRect there(other.topLeft() + QPoint(20, 30), window->size());
        window->move(there.topLeft());
        window->close();
        Form1->move(first.topLeft());
        QTRY_COMPARE(Form1->screen(), screens[0]);
        window = herbIndex();
        QCOMPARE(place(window), chosen);
        window->close();
        Form1->move(other.center() - QPoint(Form1->width() / 2, Form1->height() / 2));
        QTRY_COMPARE(Form1->screen(), screens[1]);
        window = herbIndex();
        QCOMPARE(place(window), there);
    }

private:
    std::unique_ptr<Reader> reader_;
    std::unique_ptr<QTemporaryDir> data_;
};

QTEST_APPLESS_MAIN(TestPlacement)
#include "tst_placement.moc"
