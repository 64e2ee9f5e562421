#include "FindWindow.h"

#include "Announcer.h"
#include "ComparisonTray.h"
#include "Colours.h"
#include "ToolWindow.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The pause in typing after which the list is taken to have settled.
constexpr int SettleMs = 300;

// What a row shows on its first line: the name at the left, and at the right
// its category (分类 for a category itself). A line of the text outside any
// formula shows its category alone.
std::pair<QString, QString> Heading(const FindResult &result)
{
    if (result.kind == FindResult::Category)
        return {result.name, QStringLiteral("分类")};
    // A verse found through a herb's shorthand says so: 术（白术）.
    const QString note = result.herb.isEmpty() ? QString() : result.herb + QStringLiteral("　");
    if (result.name.isEmpty())
        return {result.category, note.trimmed()};
    return {result.name, note + result.category};
}

// A row as one text, for screen readers.
QString Summary(const FindResult &result)
{
    if (result.kind == FindResult::More)
        return QStringLiteral("还有 %1 条结果").arg(result.more);
    if (result.kind == FindResult::Nothing)
        return QStringLiteral("找不到");
    const auto [name, detail] = Heading(result);
    return detail.isEmpty() ? name : name + QStringLiteral("　") + detail;
}

bool Selectable(const FindResult &result)
{
    return result.kind == FindResult::Formula || result.kind == FindResult::Category
        || result.kind == FindResult::Line;
}

} // namespace

class FindResultsModel : public QAbstractListModel
{
public:
    FindResultsModel(const ComparisonChoice *choice, QObject *parent)
        : QAbstractListModel(parent)
        , choice_(choice)
    {
    }

    void SetResults(QList<FindResult> results)
    {
        beginResetModel();
        results_ = std::move(results);
        endResetModel();
    }
    const QList<FindResult> &Results() const { return results_; }
    // Whether the row's formula is chosen for 类方比较.
    bool Compared(const FindResult &result) const
    {
        return !result.name.isEmpty() && result.kind != FindResult::Category
               && choice_->Contains(result.category + u'/' + result.name);
    }
    void Changed()
    {
        if (!results_.isEmpty())
            emit dataChanged(index(0), index(int(results_.size()) - 1));
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(results_.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= results_.size())
            return {};
        const FindResult &result = results_[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return (Compared(result) ? QStringLiteral("✓ ") : QString()) + Summary(result);
        case Qt::AccessibleDescriptionRole:
            if (result.kind == FindResult::Line)
                return result.line;
            // What of a name its pinyin matched, when not all of it.
            if (result.markLength > 0 && result.markLength < result.name.size())
                return QStringLiteral("拼音对应：%1").arg(result.name.mid(result.mark, result.markLength));
            return QString();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid() || index.row() >= results_.size())
            return Qt::NoItemFlags;
        // 找不到 is enabled, not selectable: as the current row, a screen
        // reader reads it out.
        if (results_[index.row()].kind == FindResult::Nothing)
            return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (!Selectable(results_[index.row()]))
            return Qt::NoItemFlags;
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    }

private:
    const ComparisonChoice *choice_;
    QList<FindResult> results_;
};

namespace {

// Draws a result: its name and category, and for a line of the text the
// line below them with the match marked.
class ResultDelegate : public QStyledItemDelegate
{
public:
    ResultDelegate(FindResultsModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , model_(model)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int line = option.fontMetrics.height() + 6;
        return QSize(1, IsLine(index) ? 2 * line - 4 : line);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The current row on the palette's highlight, whatever the style would
        // draw there (some draw a pale one of their own): the text below is
        // drawn in the palette's colour for it.
        const bool selected = option.state & QStyle::State_Selected;
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        plain.state &= ~QStyle::State_Selected;
        QStyle *style = plain.widget ? plain.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        const QPalette &palette = option.palette;
        if (selected)
            painter->fillRect(option.rect, palette.brush(QPalette::Highlight));

        const FindResult &result = model_->Results().at(index.row());
        const QColor text = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
        const QColor dim = Colours::Secondary(text, palette.color(selected ? QPalette::Highlight : QPalette::Base));
        const int height = option.fontMetrics.height() + 6;
        QRect row = option.rect.adjusted(6, 0, -6, 0);
        row.setHeight(height);

        painter->save();
        if (!Selectable(result)) {
            painter->setPen(dim);
            painter->drawText(row, Qt::AlignVCenter | Qt::AlignLeft, Summary(result));
            painter->restore();
            return;
        }
        const auto [heading, detail] = Heading(result);
        const QString chosen = model_->Compared(result) ? QStringLiteral("✓ ") : QString();
        const QColor markColour = Colours::MarkBackground, markedText = Colours::DarkText;
        painter->setPen(dim);
        painter->drawText(row, Qt::AlignVCenter | Qt::AlignRight, detail);
        // A name matched in pinyin has the characters that matched marked,
        // counted after the mark of a chosen row.
        const bool nameMarked = result.kind != FindResult::Line && result.markLength > 0;
        DrawMarked(painter, row, option.fontMetrics, chosen + heading, nameMarked ? int(chosen.size()) + result.mark : 0,
                   nameMarked ? result.markLength : 0, text, markColour, markedText);

        if (result.kind == FindResult::Line) {
            QRect below = row.translated(12, height - 4);
            below.setRight(option.rect.right() - 6);
            DrawMarked(painter, below, option.fontMetrics, result.line, result.mark, result.markLength, dim,
                       markColour, markedText);
        }
        painter->restore();
    }

private:
    // `line` in `rect`, its part [mark, mark + length) on a marker, the rest
    // in `colour` and elided at the right.
    static void DrawMarked(QPainter *painter, const QRect &rect, const QFontMetrics &metrics, const QString &line,
                           int mark, int length, const QColor &colour, const QColor &markColour,
                           const QColor &markedText)
    {
        const QString before = line.left(mark);
        const QString match = line.mid(mark, length);
        const QString after = line.mid(mark + length);
        int x = rect.left();
        painter->setPen(colour);
        painter->drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter, before);
        x += metrics.horizontalAdvance(before);
        if (!match.isEmpty()) {
            const QRect marked(x, rect.top() + 3, metrics.horizontalAdvance(match), rect.height() - 6);
            painter->fillRect(marked, markColour);
            painter->setPen(markedText);
            painter->drawText(QRect(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter, match);
            x += marked.width();
            painter->setPen(colour);
        }
        painter->drawText(QRect(x, rect.top(), qMax(0, rect.right() - x), rect.height()), Qt::AlignVCenter,
                          metrics.elidedText(after, Qt::ElideRight, qMax(0, rect.right() - x)));
    }

    bool IsLine(const QModelIndex &index) const
    {
        return index.row() < model_->Results().size() && model_->Results()[index.row()].kind == FindResult::Line;
    }

    FindResultsModel *model_;
};

} // namespace

FindWindow::FindWindow(QWidget *owner, QPlainTextEdit *text, const QString &config)
    : QDialog(owner)
    , finder_(text->document(), config)
    , field_(new QLineEdit(this))
    , list_(new QListView(this))
    , choice_(ComparisonChoice::Of(owner))
    , model_(new FindResultsModel(choice_, this))
{
    SetUpToolWindow(this, QStringLiteral("FindWindow"), QStringLiteral("查找"), QSize(380, 440));

    field_->setObjectName(QStringLiteral("FindField"));
    field_->setAccessibleName(QStringLiteral("查找内容"));
    field_->setPlaceholderText(QStringLiteral("方名、药名、拼音或首字母"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);

    list_->setObjectName(QStringLiteral("FindResults"));
    list_->setAccessibleName(QStringLiteral("查找结果"));
    list_->setModel(model_);
    list_->setItemDelegate(new ResultDelegate(model_, list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // rows are as wide as the list
    list_->setFocusPolicy(Qt::NoFocus); // the field keeps the keyboard

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(field_);
    layout->addWidget(list_);
    // The formulas chosen for 类方比较 (Ctrl+B on a row, Ctrl+Shift+B to compare).
    tray_ = new ComparisonTray(choice_, this);
    layout->addWidget(tray_);
    connect(choice_, &ComparisonChoice::Changed, model_, &FindResultsModel::Changed);
    // What became of the choice, said as a notification: a screen reader
    // following the list's current row hears no change of the field's
    // description.
    announcer_ = new Announcer(this);
    connect(tray_, &ComparisonTray::Said, this, [this](const QString &said) {
        announced_ = said;
        announcer_->Say(said);
    });
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);

    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    settle_->setInterval(SettleMs);
    connect(settle_, &QTimer::timeout, this, &FindWindow::Settle);
    connect(field_, &QLineEdit::textChanged, this, &FindWindow::Update);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) { Activate(index); });
    connect(text->document(), &QTextDocument::contentsChanged, this, [this] {
        finder_.SetStale();
        if (isVisible())
            Update();
        else if (!field_->text().isEmpty())
            emit Refreshed(field_->text());
    });
}

FindWindow::~FindWindow() = default;

QString FindWindow::Query() const
{
    return field_->text();
}

const QList<FindResult> &FindWindow::Results() const
{
    return model_->Results();
}

void FindWindow::Open()
{
    // The text may have changed while the window was closed.
    if (!isVisible() && !field_->text().isEmpty())
        Update();
    ShowBesideOwner(this);
    field_->selectAll();
    field_->setFocus();
}

void FindWindow::Update()
{
    const QString query = field_->text();
    model_->SetResults(finder_.Search(query));
    emit Refreshed(query);
    // The first result is chosen, and the list's state said, once the
    // typing pauses: a screen reader would otherwise read out every
    // keystroke's results.
    settle_->start();
}

void FindWindow::Settle()
{
    settle_->stop();
    const QList<FindResult> &results = model_->Results();
    // The first row becomes the current one, 找不到 too: screen readers read
    // out the list's current row as it changes, even while the field keeps
    // the keyboard.
    if (!results.isEmpty())
        list_->setCurrentIndex(model_->index(0));
    QString state;
    if (results.size() == 1 && results.first().kind == FindResult::Nothing) {
        state = QStringLiteral("找不到");
    } else if (!results.isEmpty()) {
        int count = 0;
        for (const FindResult &result : results)
            count += Selectable(result) ? 1 : result.more;
        state = QStringLiteral("%1 条结果，第一条：%2").arg(count).arg(Summary(results.first()));
    }
    // Heard where the user is, in the field, without moving.
    announced_ = state;
    SayAsDescription(field_, state);
}

void FindWindow::Move(int steps)
{
    const int count = model_->rowCount({});
    int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
    const int direction = steps > 0 ? 1 : -1;
    for (int moved = 0, r = row; moved < qAbs(steps);) {
        r += direction;
        if (r < 0 || r >= count)
            break;
        if (Selectable(model_->Results()[r])) {
            row = r;
            ++moved;
        }
    }
    if (row >= 0) {
        list_->setCurrentIndex(model_->index(row));
        list_->scrollTo(model_->index(row));
    }
}

void FindWindow::Activate(const QModelIndex &index, bool practise)
{
    if (!index.isValid() || index.row() >= model_->Results().size())
        return;
    const FindResult result = model_->Results()[index.row()];
    if (!Selectable(result))
        return;
    // A formula, or a line of one's verse, can be practised.
    if (practise && result.kind != FindResult::Formula && !(result.kind == FindResult::Line && !result.name.isEmpty()))
        return;
    close();
    if (practise)
        emit Practise(result.kind == FindResult::Line ? result.select : result.top,
                      result.kind == FindResult::Line ? result.selectLength : 0);
    else
        emit Chosen(result);
}

void FindWindow::ChooseForComparison(const QModelIndex &index)
{
    if (!index.isValid() || index.row() >= model_->Results().size())
        return;
    const FindResult &result = model_->Results()[index.row()];
    if (result.name.isEmpty() || result.kind == FindResult::Category || !Selectable(result))
        return;
    announced_ = tray_->Toggle(result.category + u'/' + result.name);
    announcer_->Say(announced_);
}

void FindWindow::CompareChosen()
{
    if (!choice_->Ready()) {
        announced_ = QStringLiteral("请先用 Ctrl+B 选两到四个方剂");
        announcer_->Say(announced_);
        return;
    }
    const QStringList keys = choice_->Keys();
    close();
    emit Compare(keys);
}

bool FindWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool moves = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
                           || key->key() == Qt::Key_PageDown || key->key() == Qt::Key_Return
                           || key->key() == Qt::Key_Enter;
        if (moves && settle_->isActive())
            Settle(); // the list as it is now, before moving in it
        const int page = qMax(1, list_->viewport()->height() / qMax(1, list_->sizeHintForRow(0)));
        switch (key->key()) {
        case Qt::Key_Up:
            Move(-1);
            return true;
        case Qt::Key_Down:
            Move(1);
            return true;
        case Qt::Key_PageUp:
            Move(-page);
            return true;
        case Qt::Key_PageDown:
            Move(page);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!field_->text().trimmed().isEmpty())
                Activate(list_->currentIndex(), key->modifiers() & Qt::ControlModifier);
            return true;
        default:
            break;
        }
        if (key->key() == Qt::Key_B && (key->modifiers() & Qt::ControlModifier)) {
            if (key->modifiers() & Qt::ShiftModifier)
                CompareChosen();
            else
                ChooseForComparison(list_->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
