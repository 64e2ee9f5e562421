#include "DrillChoice.h"

#include "DrillPane.h"
#include "Placement.h"
#include "PracticeButton.h"
#include "PracticeHost.h"
#include "Tracker.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

namespace {

// A drill's button as a screen reader meets it: one of three choices, a
// radio button checked or not (a checkable push button is a check box to
// it), pressed by its action.
class ChoiceButton : public QAccessibleWidget
{
public:
    explicit ChoiceButton(QWidget *button)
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

QAccessibleInterface *ChoiceButtons(const QString &, QObject *object)
{
    if (object->objectName().startsWith(QLatin1String("PracticeKind")) && qobject_cast<QPushButton *>(object)
        && object->objectName().size() == int(std::size("PracticeKind1")) - 1)
        return new ChoiceButton(static_cast<QWidget *>(object));
    return nullptr;
}

// The store's settings that keep the drill chosen.
const QString DrillKey = QStringLiteral("practice_drill"), ClozeKey = QStringLiteral("practice_cloze");

} // namespace

DrillChoice::DrillChoice(Practice::Session &session, Progress::Tracker *progress, PracticeHost &host,
                         QPlainTextEdit *text, QWidget *window)
    : QObject(window)
    , session_(session)
    , progress_(progress)
    , host_(host)
    , text_(text)
    , window_(window)
    , row_(new QHBoxLayout)
{
    // What is recalled: three buttons, each with its key. Outside the Tab
    // order, as a toolbar's are, so that Tab walks the practice itself.
    auto *kindGroup = new QButtonGroup(window);
    static const bool choices = (QAccessible::installFactory(ChoiceButtons), true);
    Q_UNUSED(choices);
    for (const Progress::Kind kind : Progress::Kinds) {
        const int number = int(kind) + 1;
        auto *button = PracticeButton(Progress::KindTitle(kind), window);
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
        row_->addWidget(button);
        kindButtons_ << button;
        connect(button, &QPushButton::clicked, this, [this, kind] { SetKind(kind); });
        auto *key = new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + number)), window);
        key->setObjectName(QStringLiteral("PracticeKindKey%1").arg(number));
        connect(key, &QShortcut::activated, this, [this, kind] { SetKind(kind); });
    }
    clozeButton_ = PracticeButton(QStringLiteral("填空"), window);
    clozeButton_->setObjectName(QStringLiteral("PracticeCloze"));
    clozeButton_->setCheckable(true);
    clozeButton_->setFocusPolicy(Qt::NoFocus);
    clozeButton_->setToolTip(QStringLiteral("在诗句中填出药名 (Ctrl+K)"));
    clozeButton_->setAccessibleDescription(QStringLiteral("Ctrl+K"));
    connect(clozeButton_, &QPushButton::clicked, this, [this](bool on) { SetCloze(on); });
    auto *clozeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), window);
    clozeKey->setObjectName(QStringLiteral("PracticeClozeKey"));
    connect(clozeKey, &QShortcut::activated, this, [this] {
        if (session_.Kind() == Progress::Kind::Composition && clozeButton_->isEnabled())
            SetCloze(!session_.Cloze());
    });
    row_->addStretch(1);
    row_->addWidget(clozeButton_);
    drill_ = new DrillPane(window);
    drill_->hide();
    drill_->Field()->installEventFilter(this);
    // What the drill did, then, once it is done, that a rating is due.
    connect(drill_, &DrillPane::Said, this, [this](const QString &said) { host_.Announce(said + host_.RateNow()); });
    // Each drill checked counts in the sitting's, as lines typed do.
    connect(drill_, &DrillPane::Checked, this, [this](int asked, int right) { session_.CountDrill(asked, right); });
    connect(drill_, &DrillPane::Changed, this, [this] {
        host_.Show();
        if (drill_->Done())
            host_.FocusRating();
        else if (drill_->Field()->isVisible())
            drill_->Field()->setFocus();
    });
    // The drill last chosen, kept with the progress.
    session_.Choose(Progress::KindNamed(progress_->Setting(DrillKey)).value_or(Progress::Kind::Verse));
    session_.SetCloze(progress_->Setting(ClozeKey) == QStringLiteral("1"));
}

void DrillChoice::SetKind(Progress::Kind kind)
{
    // Today's review shows each card in its own drill.
    if (kind == session_.Kind() || !session_.Choose(kind))
        return;
    progress_->SetSetting(DrillKey, Progress::KindName(kind));
    if (!host_.Sync()) {
        host_.Show();
        return;
    }
    host_.Load(session_.Formula());
    if (!window_->isVisible())
        return; // said as the window opens
    host_.ActiveField()->setFocus();
    host_.Announce(Progress::KindTitle(kind) + u'：' + host_.Heading() + u'。'
             + (kind == Progress::Kind::Verse ? host_.ActiveField()->placeholderText() : drill_->Prompt()) + host_.DrillClue());
}

void DrillChoice::SetCloze(bool cloze)
{
    if (cloze == session_.Cloze())
        return;
    session_.SetCloze(cloze);
    progress_->SetSetting(ClozeKey, cloze ? QStringLiteral("1") : QStringLiteral("0"));
    if (session_.Kind() != Progress::Kind::Composition || !host_.Sync()) {
        host_.Show();
        return;
    }
    Load();
    host_.Show();
    host_.ActiveField()->setFocus();
    host_.Announce((drill_->Cloze() ? QStringLiteral("填空：") : QStringLiteral("组成：")) + drill_->Prompt() + host_.DrillClue());
}

void DrillChoice::Load()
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
    if (!host_.Placed(placement)) {
        drill_->Clear();
        return;
    }
    drill_->Load(placement, formula, session_.Derived(), lines, session_.Kind(), session_.Cloze(),
                 [this](const QString &typed) { return host_.Simplified(typed); });
    drill_->SetZoom(host_.ZoomPercent());
}

void DrillChoice::Show()
{
    for (const Progress::Kind kind : Progress::Kinds) {
        QPushButton *button = kindButtons_[int(kind)];
        button->setChecked(kind == session_.Kind());
        // Today's review shows each card in its own drill: its button stays
        // pressed in, the others cannot be chosen.
        button->setEnabled(!session_.InQueue() || kind == session_.Kind());
    }
    clozeButton_->setVisible(session_.Kind() == Progress::Kind::Composition);
    clozeButton_->setChecked(session_.Cloze());
}

bool DrillChoice::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == drill_->Field() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool empty = drill_->Field()->text().isEmpty();
        // As in the verse's field: Space in an empty one shows the next gap,
        // Ctrl+Z in an empty one takes back the last rating, Enter checks.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier && empty && drill_->Cloze()) {
            if (host_.Sync())
                drill_->GiveGap();
            return true;
        }
        if (key->matches(QKeySequence::Undo) && empty) {
            host_.UndoRating();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (host_.Sync())
                drill_->Enter();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
