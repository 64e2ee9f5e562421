#include "PracticeWindow.h"

#include "Announcer.h"
#include "Placement.h"
#include "PracticeButton.h"
#include "TextZoom.h"
#include "ToolWindow.h"
#include "Tracker.h"

#include <QApplication>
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

// Typed text beyond this is compared as it stands, not converted first.
constexpr qsizetype MaxConverted = 1024;

} // namespace

PracticeWindow::PracticeWindow(QWidget *owner, QPlainTextEdit *text, Progress::Tracker *progress)
    : QDialog(owner)
    , text_(text)
    , progress_(progress)
    , session_(text->document(), progress)
    , title_(new QLabel(this))
    , place_(new QLabel(this))
    , notice_(new QLabel(this))
    , nearest_(PracticeButton(QString(), this))
    , sessionCount_(new QLabel(this))
    , previous_(PracticeButton(QStringLiteral("上一方"), this))
    , next_(PracticeButton(QStringLiteral("下一方"), this))
    , queueLeft_(new QLabel(this))
    , recording_(new QLabel(this))
    , record_(PracticeButton(QStringLiteral("开启进度记录"), this))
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

    verse_ = new VerseView(session_, *this, text_, this);
    drillChoice_ = new DrillChoice(session_, progress_, *this, text_, this);
    drill_ = drillChoice_->Pane();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addLayout(drillChoice_->Row());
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
    drillChoice_->Load();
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
        drillChoice_->Load();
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
    drillChoice_->Show();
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
