#include "PracticeWindow.h"

#include "Announcer.h"
#include "Placement.h"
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
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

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
    , sessionCount_(new QLabel(this))
    , previous_(Button(QStringLiteral("上一方"), this))
    , next_(Button(QStringLiteral("下一方"), this))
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

    sessionCount_->setObjectName(QStringLiteral("PracticeSessionCount"));
    sessionCount_->setAccessibleName(QStringLiteral("本次成绩"));
    sessionCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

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
    verse_ = new VerseView(session_, *this, text_, this);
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
    layout->addWidget(verse_, 1);
    layout->addWidget(drill_, 1);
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
    connect(compositionKey, &QShortcut::activated, verse_, &VerseView::ToggleComposition);
    ratingBar_ = new RatingBar(session_, progress_, *this, saveError_, this);
    layout->addWidget(ratingBar_);
    layout->addWidget(saveError_);
    auto *counts = new QHBoxLayout;
    counts->addWidget(verse_->FormulaCount());
    counts->addWidget(sessionCount_);
    layout->addLayout(counts);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {previous_, verse_->RevealButton(), verse_->ShowAllButton(), verse_->HideAllButton(), next_,
                                verse_->PinyinButton()})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    auto *recordRow = new QHBoxLayout;
    recordRow->addWidget(recording_, 1);
    recordRow->addWidget(record_);
    layout->addLayout(recordRow);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);

    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(nearest_, &QPushButton::clicked, this, &PracticeWindow::GoToNearest);
    // The verse zooms as the text boxes do: the same keys and steps.
    zoomStep_ = TextZoom::NormalStep;
    verse_->SetZoom(ZoomPercent());
    const auto zoom = [this](int step) {
        step = qBound(0, step, int(std::size(TextZoom::Steps)) - 1);
        if (step != zoomStep_) {
            zoomStep_ = step;
            verse_->SetZoom(ZoomPercent());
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
    const QList<QWidget *> order = QList<QWidget *>{nearest_, verse_->Field(), drill_->Field()} + ratingBar_->TabOrder()
                                   + QList<QWidget *>{previous_, verse_->RevealButton(), verse_->ShowAllButton(),
                                                      verse_->HideAllButton(), next_, verse_->PinyinButton(), record_};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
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
             + (kind == Progress::Kind::Verse ? verse_->Field()->placeholderText() : drill_->Prompt()) + DrillClue());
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
    verse_->Turned();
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
    return session_.Kind() == Progress::Kind::Verse ? verse_->Field() : drill_->Field();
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
    ratingBar_->Rate(rating);
}

void PracticeWindow::UndoRating()
{
    ratingBar_->Undo();
}

void PracticeWindow::FocusOnward()
{
    if (ActiveField()->isVisible() && ActiveField()->isEnabled())
        ActiveField()->setFocus();
    else
        next_->setFocus();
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
    return verse_->Lines();
}

void PracticeWindow::Show()
{
    const bool showing = session_.Formula() >= 0 && !session_.Gone();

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
    verse_->setVisible(verse);
    drill_->setVisible(!verse && showing);
    const QString place = session_.Place();
    place_->setText(place);
    place_->setAccessibleName(showing ? place : QStringLiteral("位置"));

    verse_->Show(showing);
    // Of the drill shown: verse lines, herbs (组成, 填空 too) or names.
    const QString counted = session_.Kind() == Progress::Kind::Verse         ? QStringLiteral("本次：%1 方，%2 / %3 句")
                            : session_.Kind() == Progress::Kind::Composition ? QStringLiteral("本次：%1 方，%2 / %3 味")
                                                                             : QStringLiteral("本次：%1 方，方名 %2 / %3");
    sessionCount_->setText(counted.arg(session_.Practised()).arg(session_.SessionCorrect()).arg(session_.SessionChecked()));
    sessionCount_->setAccessibleName(sessionCount_->text());

    for (QPushButton *button : {verse_->RevealButton(), verse_->ShowAllButton(), verse_->HideAllButton(), verse_->PinyinButton()})
        button->setVisible(verse);
    previous_->setEnabled(showing && session_.Formula() > 0);
    next_->setEnabled(showing && session_.Formula() + 1 < session_.Index().formulas.size());
    verse_->ShowButtons(showing);

    // The ratings, once the formula is recalled, in place of the field.
    const bool rating = Complete() && !session_.ReviewDone();
    ratingBar_->Show(rating);
    verse_->Field()->setVisible(verse && !rating);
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
    verse_->RevealNext();
}

void PracticeWindow::RevealAll(bool shown)
{
    verse_->RevealAll(shown);
}

void PracticeWindow::ShowFirsts()
{
    verse_->ShowFirsts();
}

void PracticeWindow::Step(int direction)
{
    // PgDn and PgUp in a field leave the keyboard there, in the field of
    // the drill shown next.
    const QWidget *had = focusWidget();
    const bool inField = had == verse_->Field() || had == drill_->Field();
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
    verse_->CheckTyped();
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
    // Over the ratings, typing goes nowhere.
    if (typing && ratingBar_->TypedOver())
        return;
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

void PracticeWindow::hideEvent(QHideEvent *event)
{
    // The day's backup brought up to date with this sitting's ratings.
    progress_->KeepToday();
    // Nothing said in this sitting is shown again with the window, to be
    // heard as new when it reopens on another formula.
    announcer_->Say(QString());
    QDialog::hideEvent(event);
}

int PracticeWindow::ZoomPercent() const
{
    return TextZoom::Steps[zoomStep_];
}

bool PracticeWindow::eventFilter(QObject *watched, QEvent *event)
{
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
    return QDialog::eventFilter(watched, event);
}
