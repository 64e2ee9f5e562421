#include "HerbIndexWindow.h"

#include "Announcer.h"
#include "ComparisonTray.h"
#include "Placement.h"
#include "Simplifier.h"
#include "ToolWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

enum Role { IndexRole = Qt::UserRole + 1 };

// Whether `text` has a character that may be traditional: any CJK ideograph
// (the converter tells which are).
bool HasHan(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.script() == QChar::Script_Han; });
}

} // namespace

HerbIndexWindow::HerbIndexWindow(QWidget *owner, QPlainTextEdit *text)
    : QDialog(owner)
    , text_(text)
    , table_(Composition::BuiltIn())
    , herbs_(Composition::Herbs(table_))
    , field_(new QLineEdit(this))
    , herbList_(new QuietList(this))
    , summary_(new QLabel(this))
    , formulaList_(new QuietList(this))
    , compare_(new QPushButton(QStringLiteral("类方比较"), this))
    , choice_(ComparisonChoice::Of(owner))
    , tray_(new ComparisonTray(choice_, this))
    , announcer_(new Announcer(this))
    , settle_(new QTimer(this))
{
    SetUpToolWindow(this, QStringLiteral("HerbIndexWindow"), QStringLiteral("药物索引"), QSize(640, 520));
    field_->setObjectName(QStringLiteral("HerbFilter"));
    field_->setAccessibleName(QStringLiteral("筛选药物"));
    field_->setPlaceholderText(QStringLiteral("药名、拼音或首字母"));
    field_->setClearButtonEnabled(true);
    herbList_->setObjectName(QStringLiteral("HerbList"));
    herbList_->setAccessibleName(QStringLiteral("药物：空格勾选，可多选"));
    formulaList_->setObjectName(QStringLiteral("HerbFormulas"));
    formulaList_->setAccessibleName(QStringLiteral("含此药的方剂：回车转到原文，Ctrl+回车背诵，空格勾选以比较"));
    summary_->setObjectName(QStringLiteral("HerbSummary"));
    summary_->setWordWrap(true);
    compare_->setObjectName(QStringLiteral("HerbCompare"));
    compare_->setAccessibleName(compare_->text());
    compare_->setAutoDefault(false);
    compare_->setEnabled(choice_->Ready());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(field_);
    auto *lists = new QHBoxLayout;
    lists->addWidget(herbList_, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(summary_);
    right->addWidget(formulaList_, 1);
    right->addWidget(tray_);
    right->addWidget(compare_);
    lists->addLayout(right, 1);
    layout->addLayout(lists, 1);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);
    // Latin letters, the pinyin's tone marks among them, from a face that
    // has them all (the Chinese face draws ǎ ǐ ǒ ǔ as nothing); the
    // characters from the Chinese face.
    QFont withTones = herbList_->font();
    withTones.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Segoe UI"), withTones.family()});
    herbList_->setFont(withTones);

    field_->installEventFilter(this);
    herbList_->installEventFilter(this);
    formulaList_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, &HerbIndexWindow::Refilter);
    connect(herbList_, &QListWidget::currentRowChanged, this, &HerbIndexWindow::ShowFormulas);
    connect(herbList_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        ShowFormulas();
        // A herb checked or not: said with what the formulas now are.
        announcer_->Say(QStringLiteral("%1%2。%3").arg(item->checkState() == Qt::Checked ? QStringLiteral("已勾选 ")
                                                                                           : QStringLiteral("取消勾选 "),
                                                        item->text().section(u' ', 0, 0), summary_->text()));
    });
    // The row the keys reach is heard as the focus reaches it, with its
    // check; what the filter found, once the typing pauses (a screen reader
    // would otherwise hear every keystroke's herbs), where the user is.
    settle_->setSingleShot(true);
    settle_->setInterval(300);
    connect(settle_, &QTimer::timeout, this, &HerbIndexWindow::SayFound);
    connect(field_, &QLineEdit::textEdited, settle_, qOverload<>(&QTimer::start));
    connect(formulaList_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { Activate(item, false); });
    // A formula checked is chosen for 类方比较, and stays chosen whatever the
    // herbs shown next; a fifth is not, and the tray says why.
    connect(formulaList_, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QString key = table_.formulas[item->data(IndexRole).toInt()].key;
        if (item->checkState() != Qt::Checked) {
            choice_->Remove(key);
            announcer_->Say(ComparisonChoice::Removed(key, choice_->Keys().size()));
            return;
        }
        const QString refused = choice_->Add(key);
        if (!refused.isEmpty()) {
            ShowChoice();
            tray_->Note(refused);
        }
        announcer_->Say(refused.isEmpty() ? ComparisonChoice::Chosen(key, choice_->Keys().size()) : refused);
    });
    connect(choice_, &ComparisonChoice::Changed, this, &HerbIndexWindow::ShowChoice);
    connect(tray_, &ComparisonTray::Said, announcer_, &Announcer::Say);
    connect(compare_, &QPushButton::clicked, this, [this] { emit Compare(choice_->Keys()); });
    QWidget *order[] = {field_, herbList_, formulaList_, compare_};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
    Refilter();
}

HerbIndexWindow::~HerbIndexWindow() = default;

void HerbIndexWindow::Open()
{
    settle_->stop();
    ShowBesideOwner(this);
    field_->setFocus();
    field_->selectAll();
}

void HerbIndexWindow::Refilter()
{
    const QString query = field_->text();
    const auto simplify = [this](const QString &text) {
        if (!HasHan(text))
            return text;
        if (!simplifier_)
            simplifier_ = std::make_unique<Simplifier>();
        return simplifier_->Convert(text);
    };
    const QList<int> shown = Composition::Filter(herbs_, query, simplify);
    found_ = int(shown.size());
    // Checked herbs stay checked while the filter hides them.
    QSet<int> checked;
    for (int row = 0; row < herbList_->count(); ++row)
        if (herbList_->item(row)->checkState() == Qt::Checked)
            checked.insert(herbList_->item(row)->data(IndexRole).toInt());
    const QSignalBlocker blocker(herbList_);
    herbList_->clear();
    QList<int> rows = shown;
    for (const int i : std::as_const(checked))
        if (!rows.contains(i))
            rows.prepend(i); // still shown, at the top
    for (const int i : std::as_const(rows)) {
        const Composition::HerbEntry &herb = herbs_[i];
        QString text = QStringLiteral("%1 %2 · %3 方").arg(herb.name, herb.pinyin).arg(herb.formulas.size());
        // A herb with processed forms counts them: 甘草 · 106 方 · 连炙甘草 210 方.
        if (!herb.forms.isEmpty()) {
            QStringList forms;
            for (const int form : herb.forms)
                forms << herbs_[form].name;
            text += QStringLiteral(" · 连%1 %2 方").arg(forms.join(u'、')).arg(Composition::FormulasOf(herbs_, i).size());
        }
        auto *item = new QListWidgetItem(text);
        item->setData(IndexRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(checked.contains(i) ? Qt::Checked : Qt::Unchecked);
        herbList_->addItem(item);
    }
    // The current row is the first the filter found, not a checked herb
    // kept on top: Down and Space then act on the row the filter shows. A
    // filter that found none leaves none current: the checked herbs kept
    // are not what it found.
    const int first = shown.isEmpty() ? -1 : int(rows.indexOf(shown.first()));
    if (first >= 0) {
        herbList_->setCurrentRow(first);
        herbList_->scrollToItem(herbList_->currentItem());
    }
    ShowFormulas();
}

QList<int> HerbIndexWindow::ChosenHerbs() const
{
    QList<int> chosen;
    for (int row = 0; row < herbList_->count(); ++row)
        if (herbList_->item(row)->checkState() == Qt::Checked)
            chosen << herbList_->item(row)->data(IndexRole).toInt();
    if (chosen.isEmpty() && herbList_->currentItem())
        chosen << herbList_->currentItem()->data(IndexRole).toInt();
    return chosen;
}

void HerbIndexWindow::ShowFormulas()
{
    const QList<int> chosen = ChosenHerbs();
    const QList<int> formulas = Composition::Containing(herbs_, chosen);
    QStringList names;
    for (const int i : chosen) {
        QStringList forms;
        for (const int form : herbs_[i].forms)
            forms << herbs_[form].name;
        names << herbs_[i].name + (forms.isEmpty() ? QString() : QStringLiteral("（连%1）").arg(forms.join(u'、')));
    }
    summary_->setText(chosen.isEmpty() ? QStringLiteral("没有相合的药物") : QStringLiteral("%1：%2 方").arg(names.join(QStringLiteral(" + "))).arg(formulas.size()));
    summary_->setAccessibleName(summary_->text());
    const QSignalBlocker blocker(formulaList_);
    formulaList_->clear();
    for (const int f : formulas) {
        const Composition::Formula &formula = table_.formulas[f];
        QString text = QStringLiteral("%1 · %2").arg(formula.name, formula.category);
        if (formula.Derived() && formula.text >= 0 && formula.text < table_.index.formulas.size())
            text += QStringLiteral(" · 见%1").arg(table_.index.formulas[formula.text].name);
        // A chosen herb the formula has only in a processed form: which.
        for (const int i : chosen) {
            if (herbs_[i].forms.isEmpty() || herbs_[i].formulas.contains(f))
                continue;
            for (const int form : herbs_[i].forms)
                if (herbs_[form].formulas.contains(f))
                    text += QStringLiteral(" · %1").arg(herbs_[form].name);
        }
        auto *item = new QListWidgetItem(text);
        item->setData(IndexRole, f);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(choice_->Contains(formula.key) ? Qt::Checked : Qt::Unchecked);
        formulaList_->addItem(item);
    }
    compare_->setEnabled(choice_->Ready());
}

void HerbIndexWindow::ShowChoice()
{
    const QSignalBlocker blocker(formulaList_);
    for (int row = 0; row < formulaList_->count(); ++row) {
        QListWidgetItem *item = formulaList_->item(row);
        item->setCheckState(choice_->Contains(table_.formulas[item->data(IndexRole).toInt()].key) ? Qt::Checked
                                                                                                   : Qt::Unchecked);
    }
    compare_->setEnabled(choice_->Ready());
}

void HerbIndexWindow::Activate(QListWidgetItem *item, bool practise)
{
    if (!item)
        return;
    const Composition::Formula &formula = table_.formulas[item->data(IndexRole).toInt()];
    if (practise) {
        emit Practise(formula.key);
        return;
    }
    // The place of the verse that names the (first chosen) herb; else the
    // formula's title, where the text still has it.
    const Composition::Placement &placed = Composition::PlacementOf(text_->document());
    const QList<int> chosen = ChosenHerbs();
    int top = -1, start = -1, length = 0;
    for (const Composition::Herb &herb : formula.herbs)
        if (!chosen.isEmpty() && Composition::CountsAs(herbs_, chosen.first(), herb.name) && herb.span)
            if (const auto where = placed.Where(*herb.span)) {
                start = *where;
                length = herb.span->length;
            }
    const TextIndex::Index &index = placed.Index();
    const QString key = table_.index.Key(formula.text);
    for (int i = 0; i < index.formulas.size(); ++i)
        if (index.Key(i) == key) {
            top = index.LineStart(index.formulas[i].line);
            if (start < 0) {
                start = index.formulas[i].nameStart;
                length = int(index.formulas[i].name.size());
            }
        }
    if (top < 0)
        return;
    // The place in the text, where the keyboard goes (the index staying
    // open behind), said with its line once the text has the focus.
    emit Chosen(top, start, length);
    const int line = index.LineAt(start);
    QString said = formula.name;
    for (int i = 0; i < index.formulas.size(); ++i)
        if (index.Key(i) == key) {
            const int verse = int(index.formulas[i].verses.indexOf(line));
            said = index.formulas[i].name
                   + (verse >= 0 ? QStringLiteral(" 第%1句：").arg(verse + 1) + text_->document()->findBlockByNumber(line).text()
                                 : QString());
        }
    if (QWidget *owner = parentWidget())
        owner->activateWindow();
    text_->setFocus();
    QTimer::singleShot(300, announcer_, [this, said] {
        if (isVisible())
            announcer_->Say(said);
    });
}

bool HerbIndexWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == field_ && (key->key() == Qt::Key_Down || enter)) {
            settle_->stop();
            herbList_->setFocus();
            return true;
        }
        if (watched == herbList_ && enter) {
            formulaList_->setFocus();
            if (!formulaList_->currentItem() && formulaList_->count() > 0)
                formulaList_->setCurrentRow(0);
            return true;
        }
        if (watched == formulaList_ && enter) {
            Activate(formulaList_->currentItem(), key->modifiers() & Qt::ControlModifier);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void HerbIndexWindow::SayFound()
{
    // As a notification: heard wherever the screen reader is, and never
    // again as the field's own description when the window opens again.
    announcer_->Say(found_ > 0 ? QStringLiteral("%1 味").arg(found_) : QStringLiteral("找不到"));
}

QString HerbIndexWindow::Announced() const
{
    return announcer_->Said();
}

QStringList HerbIndexWindow::HerbsShown() const
{
    QStringList shown;
    for (int row = 0; row < herbList_->count(); ++row)
        shown << herbList_->item(row)->text();
    return shown;
}

QStringList HerbIndexWindow::FormulasShown() const
{
    QStringList shown;
    for (int row = 0; row < formulaList_->count(); ++row)
        shown << formulaList_->item(row)->text();
    return shown;
}

QString HerbIndexWindow::Summary() const
{
    return summary_->text();
}
