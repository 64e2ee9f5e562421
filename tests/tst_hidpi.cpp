// The banner and the icon at the device pixel ratio the test runs with
// (QT_SCALE_FACTOR): drawn from pixels of their own, not scaled up.
#include "Harness.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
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
};

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
