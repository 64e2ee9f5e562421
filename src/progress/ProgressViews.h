// The views the progress window is made of: the map's cells, shaded by how
// firmly each formula is known, and the map as a screen reader meets it; and
// the charts of the reviews due ahead and done behind, one bar a day. Only
// the progress window's own sources include it.
#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QStyledItemDelegate>
#include <QWidget>

class QAccessibleInterface;

namespace ProgressViews {

constexpr int CellSize = 18;
enum Role { KeyRole = Qt::UserRole, DueRole, ShadeRole, GroupedRole };

inline const QColor NewColour(0xd4, 0xd4, 0xd4);

// How firmly a formula is known, by its stability (the days until recall
// falls to 90%): a formula just rated Again is red whatever today's chance
// of recall, one known for months deep green.
struct Band
{
    double from; // days
    QColor colour;
    const char16_t *label;
};
inline const Band Bands[] = {
    {0, QColor(0xd9, 0x4f, 0x3d), u"不足 3 天"},
    {3, QColor(0xf0, 0x9a, 0x3e), u"3–21 天"},
    {21, QColor(0xa6, 0xd9, 0x6a), u"21–90 天"},
    {90, QColor(0x2e, 0x8b, 0x3e), u"90 天以上"},
};

QColor Shade(double stability);
// Days of stability as the window says them.
QString Days(double stability);

// A cell of the map: its colour, an outline when due today, and a heavy
// frame where the keyboard is.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The map as a screen reader meets it, for the table named ProgressMap: a
// factory of accessible interfaces to install.
QAccessibleInterface *MapFactory(const QString &, QObject *object);

} // namespace ProgressViews

// Bars of one count a day: the reviews due ahead, or done behind. The days
// are labelled under the bars, today marked; each bar's count shows on
// hover, and all of them are in the accessible description.
class DayChart : public QWidget
{
public:
    DayChart(const QString &name, bool ahead, QWidget *parent);
    // `counts`, one a study day from `first` on; `what`, what a count counts.
    void SetCounts(const QList<int> &counts, const QDate &first, const QString &summary);
    QList<int> Counts() const { return counts_; }
    // The day of bar `i`, as the labels and the tooltips say it.
    QString DayName(int i) const;
    // The bar under `x`, or -1.
    int BarAt(int x) const;

protected:
    int Today() const { return ahead_ ? 0 : int(counts_.size()) - 1; }
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    bool ahead_;
    QList<int> counts_;
    QDate first_;
};
