// The banner and the icon at the device pixel ratio the test runs with
// (QT_SCALE_FACTOR): drawn from pixels of their own, not scaled up.
#include "Harness.h"

#include <QLabel>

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
};

QTEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
