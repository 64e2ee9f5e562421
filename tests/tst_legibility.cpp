// Every list's current row, tooltip, menu and message legible: the colour
// pairs the widgets' own palettes hold (the style sheet's, on the system's
// light theme and on high-contrast ones) at 4.5:1 or more, and the rows drawn
// in them; a find row's marks where its matched characters are drawn.
#include "Colours.h"
#include "FindWindow.h"
#include "Harness.h"
#include "ReaderTools.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

namespace {

// Presses `key` in the main window, as the user does.
void Press(QKeyCombination key)
{
    QApplication::setActiveWindow(Form1);
    Form1->Memo2->setFocus();
    QTest::keyClick(Form1->Memo2, key.key(), key.keyboardModifiers());
}

// A high-contrast theme of the system's, as its palette: `ink` on `paper`,
// the current row `ink2` on `mark`.
QPalette Theme(const QColor &ink, const QColor &paper, const QColor &mark, const QColor &ink2)
{
    QPalette palette(ink, paper, paper, ink, ink, ink, ink, paper, paper);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, mark);
        palette.setColor(group, QPalette::HighlightedText, ink2);
        palette.setColor(group, QPalette::ToolTipBase, paper);
        palette.setColor(group, QPalette::ToolTipText, ink);
        palette.setColor(group, QPalette::PlaceholderText, ink);
    }
    return palette;
}

QString Name(const QColor &colour)
{
    return colour.name();
}

// The colour most of `image` is, and the one of its pixels farthest from it.
std::pair<QColor, QColor> Drawn(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    QColor farthest = QColor(ground);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (Colours::Contrast(QColor(it.key()), QColor(ground)) > Colours::Contrast(farthest, QColor(ground)))
            farthest = QColor(it.key());
    return {QColor(ground), farthest};
}

} // namespace

class TestLegibility : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { reader_.reset(); }

    // Every list of the reader's windows, and the main window's: its text
    // on its ground, its current row's text on the row, and each tinted
    // item's, active and inactive, on the system's light theme and on two
    // high-contrast ones; the current row drawn on the palette's colour.
    void lists_data()
    {
        QTest::addColumn<QPalette>("theme");
        QTest::newRow("system") << QPalette();
        QTest::newRow("high contrast black") << Theme(Qt::white, Qt::black, QColor(0x1a, 0xeb, 0xff), Qt::black);
        QTest::newRow("high contrast white") << Theme(Qt::black, Qt::white, QColor(0x37, 0x00, 0x6e), Qt::white);
    }
    void lists()
    {
        QFETCH(QPalette, theme);
        reader_ = std::make_unique<Reader>();
        if (theme != QPalette()) {
            // As the system gives it: under the style sheet.
            qApp->setStyleSheet(QString());
            QApplication::setPalette(theme);
            QVERIFY(TStyleManager::TrySetStyle(QStringLiteral("Sky"), false));
        }
        Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Press(QKeyCombination(Qt::CTRL, Qt::Key_I));
        Press(QKeyCombination(Qt::CTRL | Qt::SHIFT, Qt::Key_I));
        Form1->findChild<ReaderTools *>()->Compare({QStringLiteral("补益之剂/四君子汤"), QStringLiteral("补益之剂/六君子汤")});
        Press(QKeyCombination(Qt::CTRL, Qt::Key_F));
        auto *find = Form1->findChild<FindWindow *>();
        auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
        field->setText(QStringLiteral("xcht"));
        QTest::keyClick(field, Qt::Key_Down);

        QStringList seen;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAbstractItemView *view : top->findChildren<QAbstractItemView *>()) {
                if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0 || view->inherits("QHeaderView"))
                    continue;
                if (!view->currentIndex().isValid())
                    view->setCurrentIndex(view->model()->index(0, 0));
                const QModelIndex current = view->currentIndex();
                view->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
                view->scrollTo(current);
                // Active, then with another window active.
                for (const bool active : {true, false}) {
                    QWidget *other = top == Form1 ? static_cast<QWidget *>(find) : Form1;
                    QApplication::setActiveWindow(active ? top : other);
                    QApplication::processEvents();
                    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
                    const QPalette &palette = view->palette();
                    const QString where = QStringLiteral("%1 %2 %3").arg(view->metaObject()->className(), view->objectName(), active ? "active" : "inactive");
                    const auto pair = [&where](const char *what, const QColor &a, const QColor &b) {
                        QVERIFY2(Colours::Contrast(a, b) >= 4.5,
                                 qPrintable(QStringLiteral("%1 %2: %3 on %4, %5:1").arg(where, QLatin1String(what), Name(a), Name(b))
                                                .arg(Colours::Contrast(a, b), 0, 'f', 2)));
                    };
                    pair("text", palette.color(group, QPalette::Text), palette.color(group, QPalette::Base));
                    pair("current row", palette.color(group, QPalette::HighlightedText), palette.color(group, QPalette::Highlight));
                    // Items tinted by the reader: their text on their tint.
                    for (int row = 0; row < view->model()->rowCount(); ++row)
                        for (int column = 0; column < view->model()->columnCount(); ++column) {
                            const QModelIndex index = view->model()->index(row, column);
                            const QVariant tint = index.data(Qt::BackgroundRole);
                            if (!tint.isValid() || index.data(Qt::DisplayRole).toString().isEmpty())
                                continue;
                            const QVariant ink = index.data(Qt::ForegroundRole);
                            pair("tinted item", ink.isValid() ? ink.value<QBrush>().color() : palette.color(group, QPalette::Text),
                                 tint.value<QBrush>().color());
                        }
                    // The current row as drawn: on the palette's highlight,
                    // its text far enough from it.
                    if (current.data(Qt::DisplayRole).toString().isEmpty())
                        continue;
                    const QRect rect = view->visualRect(current).intersected(view->viewport()->rect());
                    const auto [ground, ink] = Drawn(view->viewport()->grab(rect).toImage());
                    // (A style may shade it a little.)
                    const QColor highlight = palette.color(group, QPalette::Highlight);
                    QVERIFY2(std::max({std::abs(ground.red() - highlight.red()), std::abs(ground.green() - highlight.green()),
                                       std::abs(ground.blue() - highlight.blue())}) <= 8,
                             qPrintable(QStringLiteral("%1: row drawn on %2, the palette's highlight %3")
                                            .arg(where, Name(ground), Name(palette.color(group, QPalette::Highlight)))));
                    // Its text in the palette's colour for it: the pixel
                    // farthest from the row nearer that than the row is
                    // (anti-aliased strokes seldom reach it whole).
                    const QColor want = palette.color(group, QPalette::HighlightedText);
                    const auto distance = [](const QColor &a, const QColor &b) {
                        return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
                    };
                    QVERIFY2(distance(ink, want) <= distance(ground, want) / 4,
                             qPrintable(QStringLiteral("%1: text drawn in %2, not %3").arg(where, Name(ink), Name(want))));
                }
                seen << view->objectName();
            }
        }
        for (const char *name : {"ListBox1", "FindResults", "CompositionBody", "HerbList", "HerbFormulas"})
            QVERIFY2(seen.contains(QLatin1String(name)), qPrintable(seen.join(u' ')));
    }

    // A chosen row's name starts with its mark (✓): the characters pinyin
    // matched are marked where they are drawn, after it.
    void marksAfterTheChosenMark_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("marked");
        QTest::newRow("the whole name") << QStringLiteral("xiaochaihutang") << QStringLiteral("小柴胡汤");
        QTest::newRow("its end") << QStringLiteral("jiechengtang") << QStringLiteral("解酲汤");
    }
    void marksAfterTheChosenMark()
    {
        QFETCH(QString, query);
        QFETCH(QString, marked);
        reader_ = std::make_unique<Reader>();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        Press(QKeyCombination(Qt::CTRL, Qt::Key_F));
        auto *find = Form1->findChild<FindWindow *>();
        auto *field = find->findChild<QLineEdit *>(QStringLiteral("FindField"));
        auto *list = find->findChild<QAbstractItemView *>(QStringLiteral("FindResults"));
        field->setText(query);
        QTest::keyClick(field, Qt::Key_Down);
        const FindResult result = find->Results().first();
        QCOMPARE(result.name.mid(result.mark, result.markLength), marked);
        for (const bool chosen : {false, true}) {
            if (chosen) {
                list->setCurrentIndex(list->model()->index(0, 0));
                QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
            }
            const QString prefix = list->model()->index(0, 0).data().toString().section(result.name, 0, 0);
            QCOMPARE(prefix.isEmpty(), !chosen);
            for (const bool current : {true, false}) {
                list->setCurrentIndex(current ? list->model()->index(0, 0) : QModelIndex());
                QApplication::processEvents();
                const QRect rect = list->visualRect(list->model()->index(0, 0));
                const QImage row = list->viewport()->grab(rect).toImage();
                const qreal ratio = row.devicePixelRatio();
                // The marker's extent across the row, in pixels.
                int left = row.width(), right = -1;
                for (int y = 0; y < row.height(); ++y)
                    for (int x = 0; x < row.width(); ++x)
                        if (QColor(row.pixel(x, y)) == Colours::MarkBackground) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                const QFontMetrics metrics(list->font());
                const qreal from = 6 + metrics.horizontalAdvance(prefix + result.name.left(result.mark));
                const qreal to = from + metrics.horizontalAdvance(marked);
                QVERIFY2(std::abs(left / ratio - from) <= 1 && std::abs((right + 1) / ratio - to) <= 1,
                         qPrintable(QStringLiteral("%1%2: marked %3-%4, the characters at %5-%6")
                                        .arg(prefix, current ? "current" : "").arg(left / ratio).arg((right + 1) / ratio)
                                        .arg(from).arg(to)));
            }
        }
    }

    // Tooltips, menus and messages in the style's colours, legible.
    void tooltipsMenusMessages()
    {
        reader_ = std::make_unique<Reader>();
        Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
        QVERIFY(QTest::qWaitForWindowActive(Form1));
        const auto pair = [](const QString &where, const QColor &a, const QColor &b) {
            QVERIFY2(Colours::Contrast(a, b) >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                                                  .arg(where, Name(a), Name(b)).arg(Colours::Contrast(a, b), 0, 'f', 2)));
        };
        // A reading's tooltip, over a character of the text.
        QPlainTextEdit *text = Form1->Memo2;
        QTextCursor cursor(text->document());
        cursor.setPosition(int(text->toPlainText().indexOf(QStringLiteral("半夏"))));
        text->setTextCursor(cursor);
        text->ensureCursorVisible();
        const QPoint at = text->cursorRect(cursor).center() + QPoint(4, 0);
        QHelpEvent help(QEvent::ToolTip, at, text->viewport()->mapToGlobal(at));
        QApplication::sendEvent(text->viewport(), &help);
        const auto shownTip = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    return w;
            return static_cast<QWidget *>(nullptr);
        };
        QTRY_VERIFY(shownTip());
        QWidget *tip = shownTip();
        pair(QStringLiteral("tooltip"), tip->palette().color(QPalette::WindowText), tip->palette().color(QPalette::Window));
        QVERIFY2(tip->fontInfo().pixelSize() >= 14, qPrintable(QString::number(tip->fontInfo().pixelSize())));
        QToolTip::hideText();

        // The text box's menu: its items, and the current one.
        bool menuSeen = false;
        QTimer::singleShot(0, [&menuSeen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuSeen = true;
            const QPalette &palette = menu->palette();
            for (const auto group : {QPalette::Active, QPalette::Inactive}) {
                if (Colours::Contrast(palette.color(group, QPalette::WindowText), palette.color(group, QPalette::Window)) < 4.5
                    || Colours::Contrast(palette.color(group, QPalette::HighlightedText), palette.color(group, QPalette::Highlight)) < 4.5)
                    menuSeen = false;
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(10, 10), text->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(text, &event);
        QVERIFY2(menuSeen, "the menu's text and current item at 4.5:1");

        // A message box's text.
        const SeenBox box = WatchModal([] {
            QTimer::singleShot(0, [] {
                auto *message = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                QVERIFY(message);
                for (QLabel *label : message->findChildren<QLabel *>())
                    QVERIFY2(Colours::Contrast(label->palette().color(QPalette::WindowText), message->palette().color(QPalette::Window)) >= 4.5,
                             qPrintable(label->text()));
                // Its buttons with room around their text.
                for (QPushButton *button : message->findChildren<QPushButton *>()) {
                    const int text = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
                    QVERIFY2(button->width() - text >= 16, qPrintable(QStringLiteral("%1: %2 for %3").arg(button->text()).arg(button->width()).arg(text)));
                }
            });
            QMessageBox::information(Form1, QStringLiteral("导出组成表"), QStringLiteral("已写入 C:\\Users\\a\\组成表.csv"));
        });
        QVERIFY(box.shown);
    }

private:
    std::unique_ptr<Reader> reader_;
};

QTEST_APPLESS_MAIN(TestLegibility)
#include "tst_legibility.moc"
