#include "VerseView.h"

#include "PracticeHost.h"
#include "Placement.h"
#include "PracticeButton.h"
#include "Readings.h"
#include "Recitation.h"
#include "ToolWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// Longer lines (of an edited text) are shown without readings: no verse is
// this long, and a table of a cell per character would take long to lay out.
constexpr qsizetype MaxWithReadings = 256;

// One cell of a line shown with readings: its rich text and the place of its
// character in the line, -1 for an extra character typed.
struct Cell
{
    QString html;
    int character;
};

// Each character of `text` as a cell, in `style` when one is given.
QList<Cell> Cells(QStringView text, const QString &style = {})
{
    QList<Cell> cells;
    int k = 0;
    for (const char32_t c : text.toUcs4()) {
        QString html = QString::fromUcs4(&c, 1).toHtmlEscaped();
        if (!style.isEmpty())
            html = QStringLiteral("<span style=\"%1\">%2</span>").arg(style, html);
        cells.append({html, k++});
    }
    return cells;
}

// Around each character and its reading, in pixels.
constexpr int CellPadding = 2;

// The size of the readings above the characters, in points, at `percent`.
double ReadingSize(int percent)
{
    return 10.0 * percent / 100;
}

// The width of a cell for `lines` shown with readings at `percent` under
// `face`: the widest of their readings or a character, and a gap of an "n"
// of the readings' face between neighbouring readings.
int CellWidth(const QStringList &lines, const QFont &face, int percent)
{
    QFont small(QStringLiteral("sans-serif"));
    small.setPointSizeF(ReadingSize(percent));
    const QFontMetrics readings(small), characters(face);
    int widest = characters.horizontalAdvance(QChar(0x6C49));
    for (const QString &line : lines) {
        if (line.size() > MaxWithReadings)
            continue;
        for (const Readings::Reading &reading : Readings::OfLine(line))
            widest = std::max(widest, readings.horizontalAdvance(Readings::Syllable(reading.syllable)));
    }
    return widest + readings.horizontalAdvance(u'n');
}

// `line` as two rows of a table, each cell under the reading of its
// character in the line: the readings of a hidden line are a hint above its
// masks. Spaces and punctuation have a cell of their own with nothing above.
// The halves of a verse line, either side of its ideographic space, are
// tables of their own one above the other: a line of fifteen cells with
// their readings is wider than the window.
// Every cell is `width` pixels wide, so that the characters stand evenly and
// no two readings touch. A row holds `perRow` cells at most: where even a
// half is wider than the screen, it goes on in the row below.
QString WithReadings(QStringView line, const QList<Cell> &cells, bool hint, int percent, int width, int perRow,
                     const QString &after = {})
{
    const QList<Readings::Reading> readings = Readings::OfLine(line);
    const QList<uint> characters = line.toUcs4();
    const QString style = QStringLiteral("font-family:sans-serif; font-size:%1pt; color:%2;")
                              .arg(ReadingSize(percent), 0, 'f', 1)
                              .arg(hint ? QStringLiteral("#9a9a9a") : QStringLiteral("#4a4a4a"));
    QString html, above, below;
    int inRow = 0;
    const auto table = [&] {
        html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"%3\"><tr>%1</tr><tr>%2</tr></table>")
                    .arg(above, below)
                    .arg(CellPadding);
        above.clear();
        below.clear();
        inRow = 0;
    };
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const Cell &cell = cells[i];
        const bool known = cell.character >= 0 && cell.character < readings.size();
        const QString syllable = known ? Readings::Syllable(readings[cell.character].syllable) : QString();
        above += QStringLiteral("<td width=\"%1\" align=\"center\"><span style=\"%2\">%3</span></td>")
                     .arg(width)
                     .arg(style, syllable.isEmpty() ? QStringLiteral("&nbsp;") : syllable);
        below += QStringLiteral("<td width=\"%1\" align=\"center\">%2</td>").arg(width).arg(Recitation::Pre(cell.html));
        ++inRow;
        if ((known && characters.value(cell.character) == 0x3000 && i > 0 && i + 1 < cells.size())
            || (inRow >= perRow && i + 1 < cells.size()))
            table();
    }
    if (!after.isEmpty()) {
        above += QStringLiteral("<td></td>");
        below += QStringLiteral("<td>%1</td>").arg(after);
    }
    table();
    return html;
}

} // namespace

VerseView::VerseView(Practice::Session &session, PracticeHost &host, QPlainTextEdit *text, QWidget *parent)
    : QWidget(parent)
    , session_(session)
    , host_(host)
    , text_(text)
    , field_(new QLineEdit(this))
    , formulaCount_(new QLabel(parent)) // in the window's row of counts
    , legend_(new QLabel(this))
    , composition_(new QLabel(this))
    // In the window's row of buttons.
    , reveal_(PracticeButton(QStringLiteral("下一句"), parent))
    , showAll_(PracticeButton(QStringLiteral("全部显示"), parent))
    , hideAll_(PracticeButton(QStringLiteral("全部隐藏"), parent))
    , pinyin_(PracticeButton(QStringLiteral("拼音(&P)"), parent))
{
    auto *lines = new QWidget;
    lines->setObjectName(QStringLiteral("PracticeLines"));
    linesLayout_ = new QVBoxLayout(lines);
    linesLayout_->setContentsMargins(4, 4, 4, 4);
    linesLayout_->setSpacing(6);
    linesLayout_->addStretch();
    auto *scroll = scroll_ = new QScrollArea(this);
    scroll->setAccessibleName(QStringLiteral("诗句"));
    scroll->setWidget(lines);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);

    field_->setObjectName(QStringLiteral("PracticeField"));
    field_->setAccessibleName(QStringLiteral("默写"));
    field_->setPlaceholderText(QStringLiteral("默写下一句，回车核对；空格显示下一句"));
    field_->setFont(Face(QStringLiteral("宋体"), 20));
    field_->installEventFilter(this);
    formulaCount_->setObjectName(QStringLiteral("PracticeFormulaCount"));
    formulaCount_->setAccessibleName(QStringLiteral("本方成绩"));

    // The lines, then under them what the marks of a checked line mean,
    // while one shows them; then the field. With no margins of its own, it
    // stands in the window as if its parts were the window's.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll, 1);
    legend_->setObjectName(QStringLiteral("PracticeLegend"));
    legend_->setTextFormat(Qt::RichText);
    legend_->setText(Recitation::LegendHtml());
    legend_->setAccessibleName(QStringLiteral("标记说明：红字下划线是写错，小字是所写的；橙底下划线是漏写；蓝底上划线是多写"));
    legend_->hide();
    layout->addWidget(legend_);
    // What is in the formula, once its verse is shown (Ctrl+I: before):
    // under the lines, scrolled with them, the verse keeping its room.
    composition_->setObjectName(QStringLiteral("PracticeComposition"));
    composition_->setWordWrap(true);
    composition_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    composition_->setContentsMargins(0, 8, 0, 0);
    composition_->hide();
    linesLayout_->insertWidget(0, composition_); // the lines go before it
    layout->addWidget(field_);

    connect(reveal_, &QPushButton::clicked, this, &VerseView::RevealNext);
    connect(showAll_, &QPushButton::clicked, this, [this] { RevealAll(true); });
    connect(hideAll_, &QPushButton::clicked, this, [this] { RevealAll(false); });
    // Each character's reading above it, and above the masks as a hint.
    pinyin_->setObjectName(QStringLiteral("PracticePinyin"));
    pinyin_->setAccessibleName(QStringLiteral("拼音"));
    pinyin_->setCheckable(true);
    connect(pinyin_, &QPushButton::toggled, this, [this] { host_.Show(); });
    // Its key, Alt+P, turns the readings on or off where the focus is, so
    // that the next Space still reveals a line.
    pinyin_->installEventFilter(this);
}

void VerseView::Turned()
{
    compositionAsked_ = false;
    field_->clear();
}

QStringList VerseView::Lines() const
{
    QStringList shown;
    for (const QLabel *label : lineLabels_)
        shown << label->text();
    return shown;
}

void VerseView::Show(bool showing)
{
    const bool verse = session_.Kind() == Progress::Kind::Verse;
    // One label per line, made as needed and kept.
    const int count = showing ? int(session_.Lines().size()) : 0;
    while (lineLabels_.size() < count) {
        auto *label = new QLabel;
        label->setTextFormat(Qt::RichText);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        linesLayout_->insertWidget(int(lineLabels_.size()), label);
        lineLabels_.append(label);
    }
    while (lineLabels_.size() > count)
        delete lineLabels_.takeLast();
    const QFont face = Face(QStringLiteral("宋体"), 22 * percent_ / 100);
    int width = 0;
    if (pinyin_->isChecked()) {
        QStringList texts;
        for (const Practice::Line &line : std::as_const(session_.Lines()))
            texts.append(line.text);
        width = CellWidth(texts, face, percent_);
    }
    for (int k = 0; k < count; ++k)
        lineLabels_[k]->setFont(face);
    const int room = RoomForLines();
    const int perRow = std::max(1, room / std::max(1, width + 2 * CellPadding));
    // Each line whole on one row where the window can be made wide enough
    // for it within the screen; else the halves of every line, either side
    // of its ideographic space, one above the other (as they always are
    // with the readings). Never cut, never scrolled sideways.
    const auto html = [&](const Practice::Line &line, bool split) {
        const bool readings = pinyin_->isChecked() && line.text.size() <= MaxWithReadings;
        const QString grey = QStringLiteral("color:#8a8a8a;");
        QString text;
        if (!line.shown) {
            const QString mask = line.hinted ? Recitation::MaskWithFirsts(line.text) : Recitation::Mask(line.text);
            text = readings ? WithReadings(line.text, Cells(mask), true, percent_, width, perRow)
                            : Recitation::Pre(mask.toHtmlEscaped());
        } else if (line.check) {
            if (readings) {
                QList<Cell> cells;
                int k = 0;
                for (const Recitation::Cell &cell : line.check->cells)
                    cells.append({Recitation::CellHtml(cell), cell.kind == Recitation::Cell::Extra ? -1 : k++});
                text = WithReadings(line.text, cells, false, percent_, width, perRow,
                                    Recitation::MoreExtraHtml(*line.check));
            } else {
                text = Recitation::Html(*line.check);
            }
        } else {
            // A line shown without being recalled is greyed, unlike one typed right.
            const QString style = line.given ? grey : QString();
            text = readings ? WithReadings(line.text, Cells(line.text, style), false, percent_, width, perRow)
                   : line.given ? Recitation::Pre(QStringLiteral("<span style=\"%1\">%2</span>").arg(grey, line.text.toHtmlEscaped()))
                                : Recitation::Pre(line.text.toHtmlEscaped());
        }
        if (split && !readings)
            text.replace(QChar(0x3000), QStringLiteral("<br>"));
        return text;
    };
    const auto fill = [&](bool split) {
        int widest = 0;
        for (int k = 0; k < count; ++k) {
            lineLabels_[k]->setText(html(session_.Lines()[k], split));
            widest = std::max(widest, lineLabels_[k]->sizeHint().width());
        }
        return widest;
    };
    int widest = fill(false);
    if (widest > room)
        widest = fill(true);
    FitLines(widest);
    for (int k = 0; k < count; ++k) {
        const Practice::Line &line = session_.Lines()[k];
        QLabel *label = lineLabels_[k];
        label->setObjectName(QStringLiteral("PracticeLine%1").arg(k + 1));
        QString description;
        if (!line.shown)
            description = QStringLiteral("已隐藏，%1字").arg(Recitation::Mask(line.text).count(QChar(Recitation::MaskSign)));
        else if (line.check)
            description = Recitation::Describe(*line.check);
        else if (line.given)
            description = QStringLiteral("未默写");
        label->setAccessibleName(line.shown ? QStringLiteral("第%1句：%2").arg(k + 1).arg(line.text)
                                            : QStringLiteral("第%1句").arg(k + 1));
        label->setAccessibleDescription(description);
        label->setToolTip(line.check && !line.check->Correct() ? description : QString());
    }

    legend_->setVisible(verse && std::any_of(session_.Lines().cbegin(), session_.Lines().cbegin() + count,
                                    [](const Practice::Line &l) { return l.shown && l.check && !l.check->Correct(); }));
    ShowComposition(showing && (host_.Complete() || compositionAsked_));
    formulaCount_->setText(session_.FormulaChecked() ? QStringLiteral("本方 %1 / %2 句正确").arg(session_.FormulaCorrect()).arg(session_.FormulaChecked())
                                           : QStringLiteral("本方尚未默写"));
    formulaCount_->setAccessibleName(formulaCount_->text());
    formulaCount_->setVisible(verse);
}

void VerseView::ShowButtons(bool showing)
{
    const int hidden = int(std::count_if(session_.Lines().cbegin(), session_.Lines().cend(), [](const Practice::Line &l) { return !l.shown; }));
    reveal_->setEnabled(showing && hidden > 0);
    showAll_->setEnabled(showing && hidden > 0);
    hideAll_->setEnabled(showing && hidden < session_.Lines().size());
    field_->setEnabled(showing && hidden > 0);
}

void VerseView::RevealNext()
{
    if (session_.Kind() != Progress::Kind::Verse || !host_.Sync())
        return;
    const int k = session_.RevealNext();
    if (k < 0)
        return;
    host_.Show();
    host_.FocusRating();
    host_.Announce(QStringLiteral("第%1句：%2").arg(k + 1).arg(session_.Lines()[k].text) + host_.RateNow());
}

void VerseView::RevealAll(bool shown)
{
    if (session_.Kind() != Progress::Kind::Verse || !host_.Sync())
        return;
    QStringList revealed; // the lines this shows, as they are heard
    for (const int k : session_.RevealAll(shown))
        revealed << QStringLiteral("第%1句：%2").arg(k + 1).arg(session_.Lines()[k].text);
    host_.Show();
    if (!shown)
        field_->setFocus();
    else
        host_.FocusRating();
    // The lines it showed, then that a rating is due: the suggested one is
    // said by the rating the focus is now on, not twice.
    host_.Announce(shown ? QStringLiteral("已全部显示") + (revealed.isEmpty() ? QString() : u'：' + revealed.join(u'；'))
                         + (host_.RatingsShown() ? QStringLiteral("。请评分") : QString())
                   : QStringLiteral("已全部隐藏"));
}

void VerseView::ShowFirsts()
{
    if (session_.Kind() != Progress::Kind::Verse || !host_.Sync())
        return;
    QStringList hints;
    for (const int k : session_.ShowFirsts())
        hints << QStringLiteral("第%1句：%2")
                     .arg(k + 1)
                     .arg(Recitation::MaskWithFirsts(session_.Lines()[k].text).remove(QChar(Recitation::MaskSign)));
    host_.Show();
    host_.Announce(hints.isEmpty() ? QStringLiteral("没有隐藏的诗句") : QStringLiteral("首字：") + hints.join(u'；'));
}

void VerseView::CheckTyped()
{
    if (session_.Kind() != Progress::Kind::Verse || !host_.Sync())
        return;
    const QString typed = field_->text();
    const int k = session_.CheckTyped(typed, typed.trimmed().isEmpty() ? QString() : host_.Simplified(typed));
    if (k < 0)
        return;
    const Practice::Line &line = session_.Lines()[k];
    const QString result = line.given ? QStringLiteral("未默写") : Recitation::Describe(*line.check);
    const QString text = line.text;
    field_->clear();
    host_.Show();
    host_.FocusRating();
    host_.Announce(QStringLiteral("第%1句：%2；%3").arg(k + 1).arg(text, result) + host_.RateNow());
}

void VerseView::ToggleComposition()
{
    if (session_.Kind() != Progress::Kind::Verse || !host_.Sync())
        return;
    compositionAsked_ = !compositionAsked_ || host_.Complete();
    host_.Show();
    if (composition_->isVisible())
        host_.Announce(composition_->text());
}

void VerseView::ShowComposition(bool shown)
{
    QString text;
    if (shown) {
        const Composition::Placement &placement = Composition::PlacementOf(text_->document());
        if (host_.Placed(placement)) {
            QStringList lines = Composition::Lines(placement.Described(session_.Formula()), Composition::BuiltIn());
            if (!lines.isEmpty() && !placement.Intact(session_.Formula()))
                lines.prepend(QStringLiteral("原文已改动，组成按原书"));
            text = lines.join(u'\n');
        }
    }
    composition_->setText(text);
    composition_->setAccessibleName(text.isEmpty() ? QStringLiteral("组成") : text);
    composition_->setVisible(!text.isEmpty());
}

int VerseView::AroundLines() const
{
    // The lines' own margins and the scroll bar that appears when they are
    // taller than the window.
    const QMargins margins = linesLayout_->contentsMargins();
    return margins.left() + margins.right() + 2 * scroll_->frameWidth()
           + std::max(scroll_->verticalScrollBar()->sizeHint().width(),
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));
}

int VerseView::RoomForLines() const
{
    const QWidget *window = this->window();
    const QWidget *placed = window->isVisible() || !window->parentWidget() ? window : window->parentWidget();
    const QScreen *screen = placed->screen();
    if (!screen)
        return INT_MAX;
    // The window's frame (the owner's until it has one of its own), its
    // margins, and what stands around the lines.
    const int frame = placed->frameGeometry().width() - placed->geometry().width();
    const QMargins margins = window->layout()->contentsMargins();
    return screen->availableGeometry().width() - frame - margins.left() - margins.right() - AroundLines();
}

void VerseView::FitLines(int widest)
{
    QWidget *window = this->window();
    scroll_->setMinimumWidth(std::min(widest, RoomForLines()) + AroundLines());
    // The window grows now, not at the next event: this view's layout first,
    // which tells the window's that the view's size changed.
    layout()->activate();
    window->layout()->activate();
    if (!window->isVisible() || !window->screen())
        return;
    // Grown past the screen's edge: moved back within it.
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    if (x != frame.left())
        window->move(x, frame.top());
}

bool VerseView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Space in an empty field reveals the next line; once something is
        // typed it is a space like any other.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && field_->text().isEmpty()) {
            RevealNext();
            return true;
        }
        // Ctrl+Z in an empty field takes back the last rating; with text in
        // it, it undoes the typing as in any field.
        if (key->matches(QKeySequence::Undo) && field_->text().isEmpty()) {
            host_.UndoRating();
            return true;
        }
        // Enter checks the line, and goes no further: the dialog would
        // otherwise take it as a click of the rating that the check focused.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CheckTyped();
            return true;
        }
    }
    // The mnemonic would focus the button before clicking it.
    if (watched == pinyin_ && event->type() == QEvent::Shortcut) {
        pinyin_->toggle();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
