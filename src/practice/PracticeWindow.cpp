#include "PracticeWindow.h"

#include "Announcer.h"
#include "Placement.h"
#include "Readings.h"
#include "TextZoom.h"
#include "ToolWindow.h"
#include "Tracker.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>

namespace {

// A drill's button as a screen reader meets it: one of three choices, a
// radio button checked or not (a checkable push button is a check box to
// it), pressed by its action.
class DrillChoice : public QAccessibleWidget
{
public:
    explicit DrillChoice(QWidget *button)
        : QAccessibleWidget(button, QAccessible::RadioButton)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = Button()->isChecked();
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton *Button() const { return static_cast<QAbstractButton *>(widget()); }
};

QAccessibleInterface *DrillChoices(const QString &, QObject *object)
{
    if (object->objectName().startsWith(QLatin1String("PracticeKind")) && qobject_cast<QPushButton *>(object)
        && object->objectName().size() == int(std::size("PracticeKind1")) - 1)
        return new DrillChoice(static_cast<QWidget *>(object));
    return nullptr;
}


// The store's settings that keep the drill chosen.
const QString DrillKey = QStringLiteral("practice_drill"), ClozeKey = QStringLiteral("practice_cloze");

// Typed text beyond this is compared as it stands, not converted first.
constexpr qsizetype MaxConverted = 1024;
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

QPushButton *Button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false); // Enter belongs to the field
    button->setAccessibleName(text);
    return button;
}

} // namespace

PracticeWindow::PracticeWindow(QWidget *owner, QPlainTextEdit *text, Progress::Tracker *progress)
    : QDialog(owner)
    , text_(text)
    , progress_(progress)
    , session_(text->document(), progress)
    , title_(new QLabel(this))
    , place_(new QLabel(this))
    , notice_(new QLabel(this))
    , nearest_(Button(QString(), this))
    , field_(new QLineEdit(this))
    , formulaCount_(new QLabel(this))
    , legend_(new QLabel(this))
    , composition_(new QLabel(this))
    , sessionCount_(new QLabel(this))
    , previous_(Button(QStringLiteral("上一方"), this))
    , next_(Button(QStringLiteral("下一方"), this))
    , reveal_(Button(QStringLiteral("下一句"), this))
    , showAll_(Button(QStringLiteral("全部显示"), this))
    , hideAll_(Button(QStringLiteral("全部隐藏"), this))
    , pinyin_(Button(QStringLiteral("拼音(&P)"), this))
    , ratings_(new QWidget(this))
    , sameDay_(new QLabel(this))
    , undoRow_(new QWidget(this))
    , lastRated_(new QLabel(undoRow_))
    , undo_(Button(QStringLiteral("撤销评分"), undoRow_))
    , queueLeft_(new QLabel(this))
    , recording_(new QLabel(this))
    , record_(Button(QStringLiteral("开启进度记录"), this))
    , saveError_(new QLabel(this))
    , announcer_(new Announcer(this))
{
    SetUpToolWindow(this, QStringLiteral("PracticeWindow"), QStringLiteral("背诵"), QSize(460, 560));

    title_->setObjectName(QStringLiteral("PracticeName"));
    title_->setAccessibleName(QStringLiteral("方名"));
    title_->setFont(Face(QStringLiteral("宋体"), 26));
    place_->setObjectName(QStringLiteral("PracticePlace"));
    place_->setAccessibleName(QStringLiteral("位置"));
    notice_->setObjectName(QStringLiteral("PracticeNotice"));
    notice_->setAccessibleName(QStringLiteral("提示"));
    notice_->setWordWrap(true);
    nearest_->setObjectName(QStringLiteral("PracticeNearest"));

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
    sessionCount_->setObjectName(QStringLiteral("PracticeSessionCount"));
    sessionCount_->setAccessibleName(QStringLiteral("本次成绩"));
    sessionCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The four ratings, in place of the field once every line is shown.
    ratings_->setObjectName(QStringLiteral("PracticeRatings"));
    auto *ratingRow = new QHBoxLayout(ratings_);
    ratingRow->setContentsMargins(0, 0, 0, 0);
    for (int rating = 1; rating <= 4; ++rating) {
        auto *button = new QPushButton(ratings_);
        button->setObjectName(QStringLiteral("PracticeRate%1").arg(rating));
        button->setAutoDefault(true); // Enter takes the one with the focus
        button->installEventFilter(this); // and keys that type text never do
        ratingRow->addWidget(button);
        rateButtons_ << button;
        connect(button, &QPushButton::clicked, this, [this, rating] { Rate(rating); });
        auto *key = new QShortcut(QKeySequence(Qt::Key_0 + rating), this);
        key->setObjectName(QStringLiteral("PracticeRateKey%1").arg(rating));
        connect(key, &QShortcut::activated, this, [this, rating] {
            if (ratings_->isVisible())
                Rate(rating);
        });
    }
    ratings_->hide();
    sameDay_->setObjectName(QStringLiteral("PracticeSameDay"));
    sameDay_->setText(QStringLiteral("今天已复习过，明天再来"));
    sameDay_->setAccessibleName(sameDay_->text());
    sameDay_->hide();
    // The last rating of the session, and the button that takes it back.
    undoRow_->setObjectName(QStringLiteral("PracticeUndoRow"));
    auto *undoLayout = new QHBoxLayout(undoRow_);
    undoLayout->setContentsMargins(0, 0, 0, 0);
    lastRated_->setObjectName(QStringLiteral("PracticeLastRated"));
    undo_->setObjectName(QStringLiteral("PracticeUndo"));
    undo_->setToolTip(QStringLiteral("撤销评分 (Ctrl+Z)"));
    undoLayout->addWidget(lastRated_, 1);
    undoLayout->addWidget(undo_);
    undoRow_->hide();
    connect(undo_, &QPushButton::clicked, this, &PracticeWindow::UndoRating);
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    undoKey->setObjectName(QStringLiteral("PracticeUndoKey"));
    connect(undoKey, &QShortcut::activated, this, &PracticeWindow::UndoRating);
    queueLeft_->setObjectName(QStringLiteral("PracticeQueue"));
    queueLeft_->hide();
    recording_->setObjectName(QStringLiteral("PracticeRecording"));
    recording_->setWordWrap(true);
    record_->setObjectName(QStringLiteral("PracticeRecord"));
    saveError_->setObjectName(QStringLiteral("PracticeMessage"));
    saveError_->setWordWrap(true);
    saveError_->hide();

    // What is recalled: three buttons, each with its key. Outside the Tab
    // order, as a toolbar's are, so that Tab walks the practice itself.
    auto *kinds = new QHBoxLayout;
    auto *kindGroup = new QButtonGroup(this);
    static const bool choices = (QAccessible::installFactory(DrillChoices), true);
    Q_UNUSED(choices);
    for (const Progress::Kind kind : Progress::Kinds) {
        const int number = int(kind) + 1;
        auto *button = Button(Progress::KindTitle(kind), this);
        button->setObjectName(QStringLiteral("PracticeKind%1").arg(number));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(QStringLiteral("%1 (Ctrl+%2)").arg(Progress::KindTitle(kind)).arg(number));
        button->setAccessibleName(Progress::KindTitle(kind));
        button->setAccessibleDescription(QStringLiteral("%1 之 %2，Ctrl+%2").arg(std::size(Progress::Kinds)).arg(number));
        // One asked for while the button was being made is a push button's.
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
            made && made->role() != QAccessible::RadioButton)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        kindGroup->addButton(button);
        kinds->addWidget(button);
        kindButtons_ << button;
        connect(button, &QPushButton::clicked, this, [this, kind] { SetKind(kind); });
        auto *key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + number)), this);
        key->setObjectName(QStringLiteral("PracticeKindKey%1").arg(number));
        connect(key, &QShortcut::activated, this, [this, kind] { SetKind(kind); });
    }
    clozeButton_ = Button(QStringLiteral("填空"), this);
    clozeButton_->setObjectName(QStringLiteral("PracticeCloze"));
    clozeButton_->setCheckable(true);
    clozeButton_->setFocusPolicy(Qt::NoFocus);
    clozeButton_->setToolTip(QStringLiteral("在诗句中填出药名 (Ctrl+K)"));
    clozeButton_->setAccessibleDescription(QStringLiteral("Ctrl+K"));
    connect(clozeButton_, &QPushButton::clicked, this, [this](bool on) { SetCloze(on); });
    auto *clozeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), this);
    clozeKey->setObjectName(QStringLiteral("PracticeClozeKey"));
    connect(clozeKey, &QShortcut::activated, this, [this] {
        if (session_.Kind() == Progress::Kind::Composition && clozeButton_->isEnabled())
            SetCloze(!session_.Cloze());
    });
    kinds->addStretch(1);
    kinds->addWidget(clozeButton_);
    drill_ = new DrillPane(this);
    drill_->hide();
    drill_->Field()->installEventFilter(this);
    // What the drill did, then, once it is done, that a rating is due.
    connect(drill_, &DrillPane::Said, this, [this](const QString &said) { Announce(said + RateNow()); });
    // Each drill checked counts in the sitting's, as lines typed do.
    connect(drill_, &DrillPane::Checked, this, [this](int asked, int right) { session_.CountDrill(asked, right); });
    connect(drill_, &DrillPane::Changed, this, [this] {
        Show();
        if (drill_->Done())
            FocusRating();
        else if (drill_->Field()->isVisible())
            drill_->Field()->setFocus();
    });
    // The drill last chosen, kept with the progress.
    session_.Choose(Progress::KindNamed(progress_->Setting(DrillKey)).value_or(Progress::Kind::Verse));
    session_.SetCloze(progress_->Setting(ClozeKey) == QStringLiteral("1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addLayout(kinds);
    layout->addWidget(queueLeft_);
    layout->addWidget(title_);
    layout->addWidget(place_);
    layout->addWidget(notice_);
    layout->addWidget(nearest_);
    layout->addWidget(scroll, 1);
    layout->addWidget(drill_, 1);
    // What the marks of a checked line mean, under the lines while one shows them.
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
    // Ctrl+L: what the card gives to recall from, said again.
    auto *clueKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    clueKey->setObjectName(QStringLiteral("PracticeClueKey"));
    connect(clueKey, &QShortcut::activated, this, [this] {
        if (Sync())
            Announce(Clue());
    });
    setAccessibleDescription(QStringLiteral("Ctrl+L 重听题目"));
    auto *firstsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    firstsKey->setObjectName(QStringLiteral("PracticeFirstsKey"));
    connect(firstsKey, &QShortcut::activated, this, &PracticeWindow::ShowFirsts);
    auto *compositionKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    compositionKey->setObjectName(QStringLiteral("PracticeCompositionKey"));
    connect(compositionKey, &QShortcut::activated, this, [this] {
        if (session_.Kind() != Progress::Kind::Verse || !Sync())
            return;
        compositionAsked_ = !compositionAsked_ || Complete();
        Show();
        if (composition_->isVisible())
            Announce(composition_->text());
    });
    layout->addWidget(field_);
    layout->addWidget(sameDay_);
    layout->addWidget(ratings_);
    layout->addWidget(undoRow_);
    layout->addWidget(saveError_);
    auto *counts = new QHBoxLayout;
    counts->addWidget(formulaCount_);
    counts->addWidget(sessionCount_);
    layout->addLayout(counts);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {previous_, reveal_, showAll_, hideAll_, next_, pinyin_})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    auto *recordRow = new QHBoxLayout;
    recordRow->addWidget(recording_, 1);
    recordRow->addWidget(record_);
    layout->addLayout(recordRow);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);

    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(reveal_, &QPushButton::clicked, this, &PracticeWindow::RevealNext);
    connect(showAll_, &QPushButton::clicked, this, [this] { RevealAll(true); });
    connect(hideAll_, &QPushButton::clicked, this, [this] { RevealAll(false); });
    connect(nearest_, &QPushButton::clicked, this, &PracticeWindow::GoToNearest);
    // Each character's reading above it, and above the masks as a hint.
    pinyin_->setObjectName(QStringLiteral("PracticePinyin"));
    pinyin_->setAccessibleName(QStringLiteral("拼音"));
    pinyin_->setCheckable(true);
    connect(pinyin_, &QPushButton::toggled, this, [this] { Show(); });
    // Its key, Alt+P, turns the readings on or off where the focus is, so
    // that the next Space still reveals a line.
    pinyin_->installEventFilter(this);
    // The verse zooms as the text boxes do: the same keys and steps.
    zoomStep_ = TextZoom::NormalStep;
    const auto zoom = [this](int step) {
        step = qBound(0, step, int(std::size(TextZoom::Steps)) - 1);
        if (step != zoomStep_) {
            zoomStep_ = step;
            drill_->SetZoom(ZoomPercent());
            Show();
        }
    };
    for (const QKeySequence &in : {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)})
        connect(new QShortcut(in, this), &QShortcut::activated, this, [this, zoom] { zoom(zoomStep_ + 1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), this), &QShortcut::activated, this,
            [this, zoom] { zoom(zoomStep_ - 1); });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated, this,
            [zoom] { zoom(TextZoom::NormalStep); });
    connect(new QShortcut(QKeySequence(Qt::Key_PageDown), this), &QShortcut::activated, this, [this] { Step(1); });
    connect(new QShortcut(QKeySequence(Qt::Key_PageUp), this), &QShortcut::activated, this, [this] { Step(-1); });
    connect(record_, &QPushButton::clicked, this, [this] {
        const QString error = progress_->TurnOn();
        saveError_->setText(error);
        saveError_->setVisible(!error.isEmpty());
    });
    connect(progress_, &Progress::Tracker::Changed, this, [this] {
        ShowProgress();
        if (isVisible())
            Show();
    });
    connect(progress_, &Progress::Tracker::Restored, this, &PracticeWindow::Restored);
    // Tab follows the window from top to bottom, left to right.
    QWidget *order[] = {nearest_, field_, drill_->Field(), rateButtons_[0], rateButtons_[1], rateButtons_[2], rateButtons_[3],
                        undo_, previous_, reveal_, showAll_, hideAll_, next_, pinyin_, record_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    ShowProgress();
    // The text is read again at the next action after it changes.
    connect(text_->document(), &QTextDocument::contentsChanged, this, [this] { stale_ = true; });
}

void PracticeWindow::ShowProgress()
{
    recording_->setText(PathBreaks(progress_->RecordingText()));
    recording_->setAccessibleName(progress_->RecordingText());
    record_->setVisible(!progress_->Recording());
}

void PracticeWindow::OpenQueue(const Progress::Queue &queue)
{
    saveError_->hide();
    if (!session_.OpenQueue(queue.items)) {
        saveError_->setText(QStringLiteral("今日没有要复习的方剂。"));
        saveError_->show();
    }
    Turned();
    Show();
    Present();
    Announce(session_.InQueue() ? QStringLiteral("今日复习，%1。%2").arg(queueLeft_->text().section(u'：', 1), Heading()) + DrillClue()
                                : saveError_->text());
}

void PracticeWindow::OpenKey(const QString &key)
{
    saveError_->hide();
    if (!session_.OpenKey(key)) {
        saveError_->setText(QStringLiteral("「%1」已不在原文中。").arg(key.section(u'/', -1)));
        saveError_->show();
    }
    Turned();
    Show();
    Present();
}

QStringList PracticeWindow::QueueLeft() const
{
    QStringList keys;
    for (const Progress::Item &item : session_.Queue())
        keys << item.key;
    return keys;
}

void PracticeWindow::SetKind(Progress::Kind kind)
{
    // Today's review shows each card in its own drill.
    if (kind == session_.Kind() || !session_.Choose(kind))
        return;
    progress_->SetSetting(DrillKey, Progress::KindName(kind));
    if (!Sync()) {
        Show();
        return;
    }
    Load(session_.Formula());
    if (!isVisible())
        return; // said as the window opens
    ActiveField()->setFocus();
    Announce(Progress::KindTitle(kind) + u'：' + Heading() + u'。'
             + (kind == Progress::Kind::Verse ? field_->placeholderText() : drill_->Prompt()) + DrillClue());
}

void PracticeWindow::SetCloze(bool cloze)
{
    if (cloze == session_.Cloze())
        return;
    session_.SetCloze(cloze);
    progress_->SetSetting(ClozeKey, cloze ? QStringLiteral("1") : QStringLiteral("0"));
    if (session_.Kind() != Progress::Kind::Composition || !Sync()) {
        Show();
        return;
    }
    LoadDrill();
    Show();
    ActiveField()->setFocus();
    Announce((drill_->Cloze() ? QStringLiteral("填空：") : QStringLiteral("组成：")) + drill_->Prompt() + DrillClue());
}

void PracticeWindow::LoadDrill()
{
    if (session_.Kind() == Progress::Kind::Verse || !session_.Showing()) {
        drill_->Clear();
        return;
    }
    const Composition::Placement &placement = Composition::PlacementOf(text_->document());
    const int formula = session_.Formula();
    QStringList lines;
    for (const Practice::Line &line : session_.Lines())
        lines << line.text;
    if (!Placed(placement)) {
        drill_->Clear();
        return;
    }
    drill_->Load(placement, formula, session_.Derived(), lines, session_.Kind(), session_.Cloze(),
                 [this](const QString &typed) { return Simplified(typed); });
    drill_->SetZoom(ZoomPercent());
}

bool PracticeWindow::Placed(const Composition::Placement &placement) const
{
    const TextIndex::Index &placed = placement.Index();
    return session_.Showing() && session_.Formula() < placed.formulas.size()
           && placed.formulas[session_.Formula()].name == session_.TextName();
}

void PracticeWindow::Turned()
{
    // Nothing asked for or typed on the formula before stays.
    compositionAsked_ = false;
    field_->clear();
    LoadDrill();
}

QString PracticeWindow::Simplified(const QString &typed)
{
    // Traditional characters count as their simplified forms, as the find
    // reads them; a paste of a whole page is compared as typed.
    if (typed.size() > MaxConverted)
        return typed;
    if (!simplifier_)
        simplifier_ = std::make_unique<Simplifier>();
    return simplifier_->Convert(typed);
}

QLineEdit *PracticeWindow::ActiveField() const
{
    return session_.Kind() == Progress::Kind::Verse ? field_ : drill_->Field();
}

QString PracticeWindow::Key() const
{
    return session_.Key();
}

bool PracticeWindow::Complete() const
{
    if (session_.Kind() != Progress::Kind::Verse)
        return session_.Showing() && drill_->Done();
    return session_.VerseComplete();
}

int PracticeWindow::SuggestedRating() const
{
    return session_.Kind() != Progress::Kind::Verse ? drill_->Suggested() : session_.VerseSuggested();
}

void PracticeWindow::Rate(int rating)
{
    if (!Sync() || !Complete() || session_.ReviewDone() || rating < 1 || rating > 4)
        return;
    const QString key = Key();
    const Progress::Kind kind = session_.Kind();
    Progress::ReviewInfo info;
    if (kind == Progress::Kind::Verse) {
        info.lines = int(session_.Lines().size());
        info.linesRight = session_.LinesRight();
    } else {
        // The herbs (or the verse's gaps, or the name) in all, and of them right.
        info.lines = drill_->Items();
        info.linesRight = drill_->ItemsRight();
    }
    QString error = session_.Rate(rating, info, drill_->Save());
    if (error.isEmpty())
        error = progress_->TakeBackupWarning();
    saveError_->setText(error);
    // At the end of today's review its last card stays as it was rated.
    if (session_.ReviewDone())
        saveError_->setText(QStringLiteral("今日复习完成。"));
    else
        Turned();
    Show();
    saveError_->setVisible(!saveError_->text().isEmpty());
    if (ActiveField()->isVisible() && ActiveField()->isEnabled())
        ActiveField()->setFocus();
    else
        next_->setFocus();
    // The rating taken, and where the window is now: the next formula, or
    // the end of today's review.
    QString said = QStringLiteral("已评：%1 %2%3")
                       .arg(key.section(u'/', -1), kind == Progress::Kind::Verse ? QString() : Progress::KindTitle(kind) + u' ',
                            Progress::RatingName(rating));
    if (!saveError_->text().isEmpty())
        said += u'。' + saveError_->text();
    if (Key() != key || session_.Kind() != kind || !error.isEmpty())
        said += QStringLiteral("。下一方：%1").arg(session_.Kind() == Progress::Kind::Verse
                                                       ? Heading()
                                                       : Progress::KindTitle(session_.Kind()) + u'：' + Heading())
                 + DrillClue();
    Announce(said);
}

void PracticeWindow::UndoRating()
{
    QString error;
    const Progress::Kind kindBefore = session_.Kind();
    const std::optional<Practice::Session::Taken> taken = session_.Undo(&error);
    if (!taken) {
        if (!error.isEmpty()) {
            saveError_->setText(error);
            saveError_->show();
            Show();
        }
        return;
    }
    saveError_->setText(QStringLiteral("已撤销：%1 %2").arg(taken->key.section(u'/', -1), Progress::RatingName(taken->rating)));
    saveError_->show();
    if (!session_.Showing() || session_.Key() != taken->key) {
        Show();
        return;
    }
    // Its drill as it was done, in the way it was done.
    const bool cloze = session_.Cloze();
    session_.SetCloze(taken->cloze);
    Turned();
    session_.SetCloze(cloze);
    if (session_.Kind() != Progress::Kind::Verse)
        drill_->Restore(taken->drill);
    Show();
    FocusRating();
    // Back in another drill: said, as the buttons show it.
    const QString drill = session_.Kind() != kindBefore
                              ? QStringLiteral("。转到%1练习").arg(taken->cloze && session_.Kind() == Progress::Kind::Composition
                                                                     ? QStringLiteral("填空")
                                                                     : Progress::KindTitle(session_.Kind()))
                              : QString();
    Announce(saveError_->text() + drill + QStringLiteral("。回到 %1").arg(Heading()) + RateNow());
}

void PracticeWindow::Restored()
{
    // The ratings of this sitting are no longer the store's to take back,
    // and today's review is the restored progress's.
    const bool wasInQueue = session_.InQueue();
    const bool goesOn = session_.Restored();
    QString said = QStringLiteral("进度已从备份恢复，此前的评分不能再撤销");
    if (wasInQueue) {
        Turned();
        said += goesOn ? QStringLiteral("；今日复习已按恢复后的进度重新排定") : QStringLiteral("；今日没有要复习的方剂");
    }
    said += u'。';
    saveError_->setText(said);
    saveError_->show();
    if (isVisible()) {
        Show();
        Announce(session_.InQueue() ? said + Heading() : said);
    }
}

void PracticeWindow::OpenAt(int position)
{
    saveError_->hide();
    session_.OpenAt(position);
    Turned();
    Show();
    Present();
}

void PracticeWindow::Present()
{
    // A window that appears says its title, which names the formula, and
    // says it again as a notification: a screen reader now and then misses
    // a new window's activation (Orca then says nothing of it), never a
    // notification. One already up says the formula it turned to.
    const bool up = isVisible();
    ShowBesideOwner(this);
    ActiveField()->setFocus();
    if (session_.InQueue())
        return;
    if (up)
        Announce(Heading().isEmpty() ? notice_->text() : Heading() + DrillClue());
    else
        Announce(Heading().isEmpty() ? windowTitle() + u'：' + notice_->text()
                                     : Progress::KindTitle(session_.Kind()) + u'：' + Heading() + DrillClue());
}

bool PracticeWindow::Sync()
{
    bool changed = false;
    const bool stale = stale_;
    stale_ = false;
    if (stale)
        session_.TextChanged();
    const bool showing = session_.Sync(&changed);
    if (stale && (changed || !drill_->Ready()))
        LoadDrill();
    if (stale)
        Show();
    return showing;
}

void PracticeWindow::Load(int formula)
{
    session_.Load(formula);
    Turned();
    Show();
}

QStringList PracticeWindow::Lines() const
{
    QStringList shown;
    for (const QLabel *label : lineLabels_)
        shown << label->text();
    return shown;
}

void PracticeWindow::Show()
{
    const bool showing = session_.Formula() >= 0 && !session_.Gone();
    const int hidden = int(std::count_if(session_.Lines().cbegin(), session_.Lines().cend(), [](const Practice::Line &l) { return !l.shown; }));

    if (session_.Gone()) {
        const int nearest = session_.Index().FormulaNear(session_.Index().LineAt(session_.NameStart()));
        notice_->setText(QStringLiteral("「%1」已不在原文中。").arg(session_.TextName()));
        nearest_->setText(nearest >= 0 ? QStringLiteral("转到最近的一方：%1").arg(session_.Index().formulas[nearest].name)
                                       : QString());
        nearest_->setAccessibleName(nearest_->text());
        nearest_->setVisible(nearest >= 0);
    } else {
        nearest_->hide();
        if (session_.Index().formulas.isEmpty())
            notice_->setText(QStringLiteral("原文中没有可背诵的方剂。"));
        else if (showing && session_.Lines().isEmpty())
            notice_->setText(QStringLiteral("此方原文下没有诗句。"));
        else
            notice_->clear();
    }
    notice_->setVisible(!notice_->text().isEmpty());

    const bool verse = session_.Kind() == Progress::Kind::Verse;
    // The 方名 drill hides the name until it is checked.
    const bool named = showing && !(session_.Kind() == Progress::Kind::Name && drill_->HidesName());
    title_->setText(named ? session_.Name() : showing ? QStringLiteral("？") : QString());
    // The title says the formula too: it is what a screen reader says first.
    // A drill's names the practice as well, never to be taken for the 组成
    // window's on a taskbar.
    const QString kindTitle = verse ? Progress::KindTitle(session_.Kind())
                                    : QStringLiteral("背诵 · %1").arg(Progress::KindTitle(session_.Kind()));
    setWindowTitle(named ? QStringLiteral("%1：%2").arg(kindTitle, session_.Name()) : kindTitle);
    setAccessibleName(windowTitle());
    title_->setAccessibleName(named ? QStringLiteral("方名：%1").arg(session_.Name()) : QStringLiteral("方名"));
    for (const Progress::Kind kind : Progress::Kinds) {
        QPushButton *button = kindButtons_[int(kind)];
        button->setChecked(kind == session_.Kind());
        // Today's review shows each card in its own drill: its button stays
        // pressed in, the others cannot be chosen.
        button->setEnabled(!session_.InQueue() || kind == session_.Kind());
    }
    clozeButton_->setVisible(session_.Kind() == Progress::Kind::Composition);
    clozeButton_->setChecked(session_.Cloze());
    scroll_->setVisible(verse);
    drill_->setVisible(!verse && showing);
    const QString place = session_.Place();
    place_->setText(place);
    place_->setAccessibleName(showing ? place : QStringLiteral("位置"));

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
    const QFont face = Face(QStringLiteral("宋体"), 22 * ZoomPercent() / 100);
    int width = 0;
    if (pinyin_->isChecked()) {
        QStringList texts;
        for (const Practice::Line &line : std::as_const(session_.Lines()))
            texts.append(line.text);
        width = CellWidth(texts, face, ZoomPercent());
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
            text = readings ? WithReadings(line.text, Cells(mask), true, ZoomPercent(), width, perRow)
                            : Recitation::Pre(mask.toHtmlEscaped());
        } else if (line.check) {
            if (readings) {
                QList<Cell> cells;
                int k = 0;
                for (const Recitation::Cell &cell : line.check->cells)
                    cells.append({Recitation::CellHtml(cell), cell.kind == Recitation::Cell::Extra ? -1 : k++});
                text = WithReadings(line.text, cells, false, ZoomPercent(), width, perRow,
                                    Recitation::MoreExtraHtml(*line.check));
            } else {
                text = Recitation::Html(*line.check);
            }
        } else {
            // A line shown without being recalled is greyed, unlike one typed right.
            const QString style = line.given ? grey : QString();
            text = readings ? WithReadings(line.text, Cells(line.text, style), false, ZoomPercent(), width, perRow)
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
    ShowComposition(showing && (Complete() || compositionAsked_));
    formulaCount_->setText(session_.FormulaChecked() ? QStringLiteral("本方 %1 / %2 句正确").arg(session_.FormulaCorrect()).arg(session_.FormulaChecked())
                                           : QStringLiteral("本方尚未默写"));
    formulaCount_->setAccessibleName(formulaCount_->text());
    formulaCount_->setVisible(verse);
    // Of the drill shown: verse lines, herbs (组成, 填空 too) or names.
    const QString counted = session_.Kind() == Progress::Kind::Verse         ? QStringLiteral("本次：%1 方，%2 / %3 句")
                            : session_.Kind() == Progress::Kind::Composition ? QStringLiteral("本次：%1 方，%2 / %3 味")
                                                                             : QStringLiteral("本次：%1 方，方名 %2 / %3");
    sessionCount_->setText(counted.arg(session_.Practised()).arg(session_.SessionCorrect()).arg(session_.SessionChecked()));
    sessionCount_->setAccessibleName(sessionCount_->text());

    for (QPushButton *button : {reveal_, showAll_, hideAll_, pinyin_})
        button->setVisible(verse);
    previous_->setEnabled(showing && session_.Formula() > 0);
    next_->setEnabled(showing && session_.Formula() + 1 < session_.Index().formulas.size());
    reveal_->setEnabled(showing && hidden > 0);
    showAll_->setEnabled(showing && hidden > 0);
    hideAll_->setEnabled(showing && hidden < session_.Lines().size());
    field_->setEnabled(showing && hidden > 0);

    const bool rating = Complete() && !session_.ReviewDone();
    bool alike = false;
    if (rating) {
        const std::array<int, 4> days = progress_->Intervals(Key(), session_.Kind());
        const int suggested = SuggestedRating();
        // Rated again on the day of a review, every rating brings it back
        // tomorrow: said once, not on four equal buttons.
        alike = std::all_of(days.cbegin(), days.cend(), [&days](int d) { return d == days[0]; });
        for (int k = 0; k < 4; ++k) {
            QPushButton *button = rateButtons_[k];
            button->setText(alike ? Progress::RatingName(k + 1)
                                  : QStringLiteral("%1 · %2天").arg(Progress::RatingName(k + 1)).arg(days[k]));
            button->setAccessibleName(button->text() + (k + 1 == suggested ? QStringLiteral("（建议）") : QString()));
        }
    } else {
        typedOverRatings_ = false;
    }
    ratings_->setVisible(rating);
    sameDay_->setVisible(rating && alike);
    field_->setVisible(verse && !rating);
    if (!session_.Ratings().isEmpty()) {
        const Practice::Session::Taken &last = session_.Ratings().last();
        lastRated_->setText(QStringLiteral("上一方：%1 · %2").arg(last.key.section(u'/', -1), Progress::RatingName(last.rating)));
        lastRated_->setAccessibleName(lastRated_->text());
        undo_->setAccessibleName(QStringLiteral("撤销评分：%1").arg(lastRated_->text()));
    }
    undoRow_->setVisible(!session_.Ratings().isEmpty());
    if (session_.InQueue()) {
        int fresh = 0;
        for (const Progress::Item &item : std::as_const(session_.Queue()))
            fresh += progress_->Card(item.key, item.kind).IsNew();
        queueLeft_->setText(QStringLiteral("今日：剩余 %1（复习 %2 · 新 %3）")
                                .arg(session_.Queue().size())
                                .arg(session_.Queue().size() - fresh)
                                .arg(fresh)
                            // 填空, left on, is how this 组成 card is recalled: said on the card.
                            + (session_.Kind() == Progress::Kind::Composition && session_.Cloze()
                                   ? QStringLiteral("　本卡以填空练习（Ctrl+K 改为默写）")
                                   : QString()));
        queueLeft_->setAccessibleName(queueLeft_->text());
    }
    queueLeft_->setVisible(session_.InQueue());
}

void PracticeWindow::RevealNext()
{
    if (session_.Kind() != Progress::Kind::Verse || !Sync())
        return;
    const int k = session_.RevealNext();
    if (k < 0)
        return;
    Show();
    FocusRating();
    Announce(QStringLiteral("第%1句：%2").arg(k + 1).arg(session_.Lines()[k].text) + RateNow());
}

void PracticeWindow::RevealAll(bool shown)
{
    if (session_.Kind() != Progress::Kind::Verse || !Sync())
        return;
    QStringList revealed; // the lines this shows, as they are heard
    for (const int k : session_.RevealAll(shown))
        revealed << QStringLiteral("第%1句：%2").arg(k + 1).arg(session_.Lines()[k].text);
    Show();
    if (!shown)
        field_->setFocus();
    else
        FocusRating();
    // The lines it showed, then that a rating is due: the suggested one is
    // said by the rating the focus is now on, not twice.
    Announce(shown ? QStringLiteral("已全部显示") + (revealed.isEmpty() ? QString() : u'：' + revealed.join(u'；'))
                         + (ratings_->isVisible() ? QStringLiteral("。请评分") : QString())
                   : QStringLiteral("已全部隐藏"));
}

void PracticeWindow::ShowFirsts()
{
    if (session_.Kind() != Progress::Kind::Verse || !Sync())
        return;
    QStringList hints;
    for (const int k : session_.ShowFirsts())
        hints << QStringLiteral("第%1句：%2")
                     .arg(k + 1)
                     .arg(Recitation::MaskWithFirsts(session_.Lines()[k].text).remove(QChar(Recitation::MaskSign)));
    Show();
    Announce(hints.isEmpty() ? QStringLiteral("没有隐藏的诗句") : QStringLiteral("首字：") + hints.join(u'；'));
}

void PracticeWindow::Step(int direction)
{
    // PgDn and PgUp in a field leave the keyboard there, in the field of
    // the drill shown next.
    const QWidget *had = focusWidget();
    const bool inField = had == field_ || had == drill_->Field();
    if (!Sync() || !session_.Step(direction))
        return;
    Turned();
    Show();
    if (inField && ActiveField()->isVisible() && ActiveField()->isEnabled())
        ActiveField()->setFocus();
    Announce(Heading() + DrillClue());
}

void PracticeWindow::GoToNearest()
{
    Sync();
    if (!session_.Gone())
        return;
    const int nearest = session_.Nearest();
    if (nearest >= 0) {
        Load(nearest);
        ActiveField()->setFocus();
        Announce(Heading() + DrillClue());
    }
}

void PracticeWindow::CheckTyped()
{
    if (session_.Kind() != Progress::Kind::Verse || !Sync())
        return;
    const QString typed = field_->text();
    const int k = session_.CheckTyped(typed, typed.trimmed().isEmpty() ? QString() : Simplified(typed));
    if (k < 0)
        return;
    const Practice::Line &line = session_.Lines()[k];
    const QString result = line.given ? QStringLiteral("未默写") : Recitation::Describe(*line.check);
    const QString text = line.text;
    field_->clear();
    Show();
    FocusRating();
    Announce(QStringLiteral("第%1句：%2；%3").arg(k + 1).arg(text, result) + RateNow());
}

QString PracticeWindow::Clue() const
{
    if (!session_.Showing())
        return notice_->text();
    if (session_.Kind() != Progress::Kind::Verse)
        return (drill_->Cloze() ? QStringLiteral("填空") : Progress::KindTitle(session_.Kind())) + u'：' + Heading() + u'。'
               + (drill_->Done() ? QStringLiteral("已核对：") + drill_->Result() : drill_->Clue());
    // The verse: the lines shown, each with its number.
    QStringList shown;
    const QList<Practice::Line> &lines = session_.Lines();
    for (int k = 0; k < lines.size(); ++k)
        if (lines[k].shown)
            shown << QStringLiteral("第%1句：%2").arg(k + 1).arg(lines[k].text);
    return QStringLiteral("背诵：") + Heading() + u'。'
           + (shown.isEmpty() ? QStringLiteral("诗句都未显示") : shown.join(u'；'));
}

QString PracticeWindow::DrillClue() const
{
    const QString clue = session_.Kind() == Progress::Kind::Verse ? QString() : drill_->Clue();
    return clue.isEmpty() ? QString() : u'。' + clue;
}

QString PracticeWindow::RateNow() const
{
    if (!ratings_->isVisible())
        return {};
    const QPushButton *suggested = rateButtons_[SuggestedRating() - 1];
    return QStringLiteral("。请评分，建议：%1").arg(suggested->text());
}

void PracticeWindow::Announce(const QString &message)
{
    // Said after any move of the focus, so that it is the last thing heard.
    announced_ = message;
    announcer_->Say(message);
}

QString PracticeWindow::Heading() const
{
    if (!session_.Showing())
        return {};
    // The 方名 drill asks for the name: never said before it is checked.
    return session_.Kind() == Progress::Kind::Name && drill_->HidesName() ? place_->text()
                                                                            : session_.Name() + u'，' + place_->text();
}

void PracticeWindow::keyPressEvent(QKeyEvent *event)
{
    // Typing reaches the field wherever the focus is, while the field can
    // take it (a button passes on the keys it does not use).
    const QString text = event->text();
    const bool typing = !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isSpace()
                        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    QLineEdit *field = ActiveField();
    if (typing && field->isVisible() && field->isEnabled() && focusWidget() != field) {
        field->setFocus();
        QApplication::sendEvent(field, event);
        return;
    }
    // Over the ratings, typing goes nowhere, and the Enter that would have
    // checked it does not rate.
    if (typing && ratings_->isVisible()) {
        typedOverRatings_ = true;
        saveError_->setText(session_.Kind() == Progress::Kind::Verse ? QStringLiteral("诗句已全部显示：请按 1–4 评分。")
                                                           : QStringLiteral("已核对：请按 1–4 评分。"));
        saveError_->show();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PracticeWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            session_.StartClock();
        else
            session_.StopClock();
    }
    QDialog::changeEvent(event);
}

void PracticeWindow::ShowComposition(bool shown)
{
    QString text;
    if (shown) {
        const Composition::Placement &placement = Composition::PlacementOf(text_->document());
        if (Placed(placement)) {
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

int PracticeWindow::AroundLines() const
{
    // The lines' own margins and the scroll bar that appears when they are
    // taller than the window.
    const QMargins margins = linesLayout_->contentsMargins();
    return margins.left() + margins.right() + 2 * scroll_->frameWidth()
           + std::max(scroll_->verticalScrollBar()->sizeHint().width(),
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_));
}

int PracticeWindow::RoomForLines() const
{
    const QWidget *placed = isVisible() || !parentWidget() ? static_cast<const QWidget *>(this) : parentWidget();
    const QScreen *screen = placed->screen();
    if (!screen)
        return INT_MAX;
    // The window's frame (the owner's until it has one of its own), its
    // margins, and what stands around the lines.
    const int frame = placed->frameGeometry().width() - placed->geometry().width();
    const QMargins margins = layout()->contentsMargins();
    return screen->availableGeometry().width() - frame - margins.left() - margins.right() - AroundLines();
}

void PracticeWindow::FitLines(int widest)
{
    scroll_->setMinimumWidth(std::min(widest, RoomForLines()) + AroundLines());
    layout()->activate(); // the window grows now, not at the next event
    if (!isVisible() || !screen())
        return;
    // Grown past the screen's edge: moved back within it.
    const QRect area = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    if (x != frame.left())
        move(x, frame.top());
}

void PracticeWindow::hideEvent(QHideEvent *event)
{
    // The day's backup brought up to date with this sitting's ratings.
    progress_->KeepToday();
    // Nothing said in this sitting is shown again with the window, to be
    // heard as new when it reopens on another formula.
    announcer_->Say(QString());
    QDialog::hideEvent(event);
}

void PracticeWindow::FocusRating()
{
    // Space and Enter take the suggested rating; they never walk back.
    if (ratings_->isVisible())
        rateButtons_[SuggestedRating() - 1]->setFocus();
}

int PracticeWindow::ZoomPercent() const
{
    return TextZoom::Steps[zoomStep_];
}

bool PracticeWindow::eventFilter(QObject *watched, QEvent *event)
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
            UndoRating();
            return true;
        }
        // Enter checks the line, and goes no further: the dialog would
        // otherwise take it as a click of the rating that the check focused.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CheckTyped();
            return true;
        }
    }
    if (watched == drill_->Field() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool empty = drill_->Field()->text().isEmpty();
        // As in the verse's field: Space in an empty one shows the next gap,
        // Ctrl+Z in an empty one takes back the last rating, Enter checks.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && empty && drill_->Cloze()) {
            if (Sync())
                drill_->GiveGap();
            return true;
        }
        if (key->matches(QKeySequence::Undo) && empty) {
            UndoRating();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (Sync())
                drill_->Enter();
            return true;
        }
    }
    // A rating takes Enter, a click or its digit: never Space, which reveals
    // lines up to the last, and never the Enter after typed text.
    if (rateButtons_.contains(watched) && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Space)
            return true;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && typedOverRatings_) {
            if (event->type() == QEvent::KeyPress) {
                typedOverRatings_ = false;
                saveError_->setText(session_.Kind() == Progress::Kind::Verse
                                        ? QStringLiteral("诗句已全部显示，所输入的未作核对：再按回车或 1–4 评分。")
                                        : QStringLiteral("已核对，所输入的未作核对：再按回车或 1–4 评分。"));
                saveError_->show();
            }
            return true;
        }
    }
    // The mnemonic would focus the button before clicking it.
    if (watched == pinyin_ && event->type() == QEvent::Shortcut) {
        pinyin_->toggle();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
