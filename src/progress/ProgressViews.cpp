// The progress window's views: the map's shades, its cells' painting and the
// map as a screen reader meets it; the day charts. See ProgressViews.h.
#include "ProgressViews.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QTableWidget>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace ProgressViews {

QColor Shade(double stability)
{
    // Within 3 to 21 days, orange turns to yellow as it grows.
    if (stability >= 3 && stability < 21) {
        const double share = std::log(stability / 3) / std::log(7.0);
        return QColor::fromHsvF(float(0.08 + 0.06 * share), 0.74f, 0.94f);
    }
    QColor colour = Bands[0].colour;
    for (const Band &band : Bands)
        if (stability >= band.from)
            colour = band.colour;
    return colour;
}

// Days of stability as the window says them.
QString Days(double stability)
{
    return stability < 10 ? QString::number(stability, 'f', 1) : QString::number(qRound(stability));
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariant shade = index.data(ShadeRole);
    if (!shade.isValid())
        return;
    const QRect cell = option.rect.adjusted(2, 2, -2, -2);
    painter->fillRect(cell, shade.value<QColor>());
    if (index.data(DueRole).toBool()) {
        painter->setPen(QPen(QColor(0x1a, 0x3c, 0x78), 2));
        painter->drawRect(cell.adjusted(1, 1, -1, -1));
    }
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(Qt::black, 2));
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
}

namespace {

// The map as a screen reader meets it: a list of formulas, each heard alone
// (its name says its group when the row changes, its state and due date),
// not a table whose whole rows are read out on every move up or down. The
// items keep the table's numbering of its cells, which its focus events use.
class MapItem : public QAccessibleInterface
{
public:
    MapItem(QTableWidget *map, int row, int column)
        : map_(map)
        , row_(row)
        , column_(column)
    {
    }
    bool isValid() const override { return map_ && map_->item(row_, column_); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return map_ ? map_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(map_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        const QTableWidgetItem *item = isValid() ? map_->item(row_, column_) : nullptr;
        if (!item)
            return {};
        return t == QAccessible::Name ? item->data(Qt::AccessibleTextRole).toString()
               : t == QAccessible::Description ? item->toolTip()
                                                : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = map_->visualItemRect(map_->item(row_, column_));
        return QRect(map_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = state.selectable = true;
        if (isValid() && map_->currentRow() == row_ && map_->currentColumn() == column_) {
            state.selected = true;
            state.focused = map_->hasFocus();
        }
        state.invisible = !isValid() || !map_->isVisible();
        return state;
    }

private:
    QPointer<QTableWidget> map_;
    int row_, column_;
};

class MapAccessible : public QAccessibleWidget
{
public:
    explicit MapAccessible(QTableWidget *map)
        : QAccessibleWidget(map, QAccessible::List)
    {
    }
    ~MapAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(items_))
            QAccessible::deleteAccessibleInterface(id);
    }
    QTableWidget *Map() const { return static_cast<QTableWidget *>(widget()); }
    // The table's numbering: a row and a column for the headers first.
    int Width() const { return Map()->columnCount() + 1; }
    int childCount() const override { return (Map()->rowCount() + 1) * Width(); }
    QAccessibleInterface *child(int index) const override
    {
        const int row = index / Width() - 1, column = index % Width() - 1;
        const QTableWidgetItem *item = row >= 0 && column >= 0 ? Map()->item(row, column) : nullptr;
        if (!item || !(item->flags() & Qt::ItemIsEnabled))
            return nullptr;
        QAccessible::Id &id = items_[index];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new MapItem(Map(), row, column));
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (auto it = items_.cbegin(); it != items_.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        return Map()->hasFocus() && Map()->currentItem()
                   ? child((Map()->currentRow() + 1) * Width() + Map()->currentColumn() + 1)
                   : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = Map()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = Map()->indexAt(at);
        return index.isValid() ? child((index.row() + 1) * Width() + index.column() + 1) : nullptr;
    }

private:
    mutable QHash<int, QAccessible::Id> items_;
};

} // namespace

QAccessibleInterface *MapFactory(const QString &, QObject *object)
{
    auto *map = qobject_cast<QTableWidget *>(object);
    return map && map->objectName() == QLatin1String("ProgressMap") ? new MapAccessible(map) : nullptr;
}

} // namespace ProgressViews

DayChart::DayChart(const QString &name, bool ahead, QWidget *parent)
    : QWidget(parent)
    , ahead_(ahead)
{
    setObjectName(name);
    setMinimumHeight((ahead ? 40 : 24) + fontMetrics().height() + 4);
}

void DayChart::SetCounts(const QList<int> &counts, const QDate &first, const QString &summary)
{
    counts_ = counts;
    first_ = first;
    setAccessibleName(summary);
    QStringList days;
    for (int i = 0; i < counts_.size(); ++i)
        if (counts_[i] > 0)
            days << QStringLiteral("%1 %2 次").arg(DayName(i)).arg(counts_[i]);
    setAccessibleDescription(days.isEmpty() ? QStringLiteral("无") : days.join(QStringLiteral("；")));
    update();
}

QString DayChart::DayName(int i) const
{
    const QString date = first_.addDays(i).toString(QStringLiteral("MM-dd"));
    return i == Today() ? QStringLiteral("今天 %1").arg(date) : date;
}

int DayChart::BarAt(int x) const
{
    if (counts_.isEmpty() || x < 0 || x >= width())
        return -1;
    return std::min(int(counts_.size()) - 1, int(x * counts_.size() / std::max(1, width())));
}

bool DayChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const int bar = BarAt(static_cast<QHelpEvent *>(event)->pos().x());
        if (bar >= 0)
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(),
                               QStringLiteral("%1：%2 %3 次")
                                   .arg(DayName(bar), ahead_ ? QStringLiteral("到期") : QStringLiteral("复习"))
                                   .arg(counts_[bar]),
                               this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void DayChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int text = fontMetrics().height();
    const int bottom = height() - text - 4; // the bars above, the days below
    painter.fillRect(QRect(0, 0, width(), bottom), QColor(0xf7, 0xfa, 0xfd));
    if (counts_.isEmpty())
        return;
    const int most = std::max(1, *std::max_element(counts_.cbegin(), counts_.cend()));
    const double step = double(width()) / counts_.size();
    for (int i = 0; i < counts_.size(); ++i) {
        const QRectF slot(i * step + 1, 0, std::max(1.0, step - 2), bottom);
        if (ahead_) {
            const double h = (bottom - 2) * double(counts_[i]) / most;
            painter.fillRect(QRectF(slot.left(), bottom - h, slot.width(), h),
                             i == 0 ? QColor(0xc0, 0x50, 0x40) : QColor(0x3f, 0x7c, 0xbf));
        } else if (counts_[i] > 0) {
            // Darker for more reviews that day.
            const double share = 0.25 + 0.75 * double(counts_[i]) / most;
            painter.fillRect(slot.adjusted(0, 4, 0, -4), QColor::fromHsvF(0.33f, float(share), 0.75f));
        }
    }
    // The axis, today's mark, and the days: today, then every week ahead
    // or every thirty days behind.
    painter.setPen(QColor(0x5a, 0x6b, 0x7a));
    painter.drawLine(0, bottom, width(), bottom);
    const int today = Today();
    painter.drawRect(QRectF(today * step, 0, step - 1, bottom - 1));
    painter.setPen(QColor(0x20, 0x30, 0x40));
    QList<int> marks{today};
    for (int i = ahead_ ? 7 : today - 30; ahead_ ? i < counts_.size() : i >= 0; i += ahead_ ? 7 : -30)
        marks << i;
    for (const int i : marks) {
        const QString label = i == today ? QStringLiteral("今天") : first_.addDays(i).toString(QStringLiteral("MM-dd"));
        const int w = fontMetrics().horizontalAdvance(label);
        const int x = std::clamp(int((i + 0.5) * step) - w / 2, 0, width() - w);
        painter.drawText(QRect(x, bottom + 2, w, text), Qt::AlignCenter, label);
    }
    // The scale: the tallest bar's count.
    if (ahead_)
        painter.drawText(QRect(width() - 120, 0, 116, text), Qt::AlignRight | Qt::AlignTop,
                         QStringLiteral("最多 %1").arg(most));
}
