// The banner and the icon at the device pixel ratio the test runs with
// (QT_SCALE_FACTOR): drawn from pixels of their own, not scaled up.
#include "Harness.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QAbstractItemView>
#include <QScrollArea>
#include <QStyleOptionButton>

class TestHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void bannerHasItsOwnPixels()
    {
        Reader reader;
        const qreal ratio = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(Form1->devicePixelRatioF(), ratio);
        const QPixmap banner = Form1->Image1->pixmap();
        QCOMPARE(banner.devicePixelRatio(), ratio);
        QCOMPARE(banner.size(), (QSizeF(566, 72) * ratio).toSize());
        QCOMPARE(banner.deviceIndependentSize(), QSizeF(566, 72));
        // Not a scaled-up picture: at ratio 2 the title's strokes have edges
        // finer than two pixels, i.e. some pixel differs from both neighbours'
        // mean of a 2x2 block copy.
        if (ratio >= 2) {
            const QImage image = banner.toImage();
            bool fine = false;
            for (int y = 0; y + 1 < image.height() && !fine; y += 2)
                for (int x = 0; x + 1 < image.width() && !fine; x += 2)
                    fine = image.pixel(x, y) != image.pixel(x + 1, y) || image.pixel(x, y) != image.pixel(x, y + 1);
            QVERIFY(fine);
        }
        // The window icon comes at 32 and 64 pixels.
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(32, 32)));
        QVERIFY(sizes.contains(QSize(64, 64)));
    }

    // The reader's own windows open on the screen at every scale, where the
    // screen is too small for them beside the main window.
    void toolWindowsOnScreen()
    {
        Reader reader;
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        const QRect screen = Form1->screen()->availableGeometry();
        for (const auto key : {QKeyCombination(Qt::CTRL, Qt::Key_F), QKeyCombination(Qt::CTRL, Qt::Key_R),
                               QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_P)}) {
            QApplication::setActiveWindow(Form1);
            QTest::keyClick(Form1, key.key(), key.keyboardModifiers());
        }
        const auto windows = Form1->findChildren<QDialog *>();
        QCOMPARE(windows.size(), 3);
        for (const QDialog *window : windows) {
            QVERIFY(window->isVisible());
            QVERIFY2(screen.contains(window->pos()), qPrintable(window->objectName()));
            // As much of it on the screen as fits.
            QVERIFY(window->pos().x() + qMin(window->width(), screen.width()) <= screen.right() + 1);
            QVERIFY(window->pos().y() + qMin(window->height(), screen.height()) <= screen.bottom() + 1);
        }
    }

    // Every button of the reader's own windows has room for its whole text,
    // with the focus frame as without it, at every scale.
    void buttonTextWhole()
    {
        Reader reader;
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        for (const auto key : {QKeyCombination(Qt::CTRL, Qt::Key_F), QKeyCombination(Qt::CTRL, Qt::Key_R),
                               QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_P)}) {
            QApplication::setActiveWindow(Form1);
            QTest::keyClick(Form1, key.key(), key.keyboardModifiers());
        }
        int checked = 0;
        for (const QDialog *window : Form1->findChildren<QDialog *>()) {
            for (QPushButton *button : window->findChildren<QPushButton *>()) {
                if (button->text().isEmpty())
                    continue;
                const QFontMetrics metrics(button->font());
                const QString text = QString(button->text()).remove(u'&');
                for (const bool focused : {false, true}) {
                    QStyleOptionButton option;
                    option.initFrom(button);
                    option.rect = QRect(QPoint(), button->sizeHint());
                    option.text = button->text();
                    if (button->menu())
                        option.features |= QStyleOptionButton::HasMenu;
                    option.state.setFlag(QStyle::State_HasFocus, focused);
                    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                    const QByteArray where = (window->objectName() + u' ' + text + (focused ? u'*' : u' ')).toUtf8();
                    QVERIFY2(room.height() >= metrics.height(), where + " " + QByteArray::number(room.height()));
                    QVERIFY2(room.width() >= metrics.horizontalAdvance(text), where);
                }
                ++checked;
            }
        }
        QVERIFY2(checked >= 12, QByteArray::number(checked));
    }

    // The progress window fits the screen's free area at every scale, and
    // each of its controls comes into view as the keyboard reaches it.
    void progressWindowFitsScreen()
    {
        Reader reader;
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        QTest::keyClick(Form1, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        auto *window = Form1->findChild<QDialog *>(QStringLiteral("ProgressWindow"));
        QVERIFY(window && window->isVisible());
        const QRect screen = window->screen()->availableGeometry();
        QVERIFY2(screen.contains(window->frameGeometry()), qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                                                         .arg(window->width()).arg(window->height())
                                                                         .arg(screen.width()).arg(screen.height())));
        auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("ProgressScroll"));
        QVERIFY(scroll);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget *first = window->focusWidget();
        QVERIFY(first);
        QStringList reached;
        // Around the whole tab order once, each control seen where it is.
        for (QWidget *focus = first; reached.size() < 20;) {
            reached << focus->objectName();
            QApplication::processEvents();
            const QRect shown(focus->mapTo(scroll->viewport(), QPoint()), focus->size());
            const QRect view = scroll->viewport()->rect();
            // Seen: the whole control, or, for the map, the current cell.
            if (auto *map = qobject_cast<QAbstractItemView *>(focus)) {
                const QRect cell = map->visualRect(map->currentIndex()).translated(
                    map->viewport()->mapTo(scroll->viewport(), QPoint()));
                QVERIFY2(view.contains(cell.center()), qPrintable(focus->objectName()));
            } else if (shown.width() <= view.width() && shown.height() <= view.height()) {
                QVERIFY2(view.contains(shown), qPrintable(focus->objectName()));
            }
            QTest::keyClick(focus, Qt::Key_Tab);
            focus = window->focusWidget();
            if (focus == first)
                break;
        }
        for (const char *name : {"ProgressMap", "ProgressRetention", "ProgressBackup", "ProgressRestore", "ProgressExport"})
            QVERIFY2(reached.contains(QLatin1String(name)), qPrintable(reached.join(u' ')));
    }

    // The verse of the practice whole at every zoom step, with the readings
    // and without, hidden and shown: never cut, never scrolled sideways,
    // the window on the screen.
    void verseWholeAtEveryZoom()
    {
        Reader reader;
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        // 肥儿丸: fifteen characters a line, and readings as wide as zhuāng.
        const int at = Form1->Memo2->toPlainText().indexOf(QStringLiteral("肥儿丸用术参甘"));
        QVERIFY(at > 0);
        QTextCursor cursor = Form1->Memo2->textCursor();
        cursor.setPosition(at);
        Form1->Memo2->setTextCursor(cursor);
        QTest::keyClick(Form1, Qt::Key_R, Qt::ControlModifier);
        auto *practice = Form1->findChild<PracticeWindow *>();
        QVERIFY(practice && practice->isVisible());
        const QRect screen = practice->screen()->availableGeometry();
        auto *pinyin = practice->findChild<QPushButton *>(QStringLiteral("PracticePinyin"));
        auto *scroll = practice->findChild<QScrollArea *>();
        for (const bool readings : {false, true}) {
            pinyin->setChecked(readings);
            QTest::keyClick(practice, Qt::Key_0, Qt::ControlModifier);
            for (int step = 0; step < 8; ++step) {
                if (step > 0)
                    QTest::keyClick(practice, Qt::Key_Equal, Qt::ControlModifier);
                for (const bool shown : {false, true}) {
                    practice->RevealAll(shown);
                    QApplication::processEvents();
                    const QByteArray where = QStringLiteral("%1%2 %3").arg(practice->ZoomPercent()).arg(
                        readings ? QStringLiteral(" 拼音") : QString(), shown ? QStringLiteral("shown") : QStringLiteral("hidden")).toUtf8();
                    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
                    for (int k = 1; k <= practice->Lines().size(); ++k) {
                        auto *line = practice->findChild<QLabel *>(QStringLiteral("PracticeLine%1").arg(k));
                        QVERIFY(line);
                        const QRect drawn(line->mapTo(scroll->viewport(), QPoint()), line->size());
                        QVERIFY2(line->width() >= line->sizeHint().width(),
                                 where + " line " + QByteArray::number(k) + " " + QByteArray::number(line->width()) + " < "
                                     + QByteArray::number(line->sizeHint().width()) + " window " + QByteArray::number(practice->width()));
                        QVERIFY2(drawn.left() >= 0 && drawn.left() + line->sizeHint().width() <= scroll->viewport()->width(),
                                 where + " line " + QByteArray::number(k));
                    }
                    // (where the screen has room for the window at all)
                    if (practice->minimumSizeHint().width() <= screen.width())
                        QVERIFY2(practice->frameGeometry().left() >= screen.left()
                                     && practice->geometry().right() <= screen.right(),
                                 where);
                }
            }
        }
        QCOMPARE(practice->ZoomPercent(), 200);
    }
};

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
