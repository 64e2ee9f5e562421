// 类方比较: two to four formulas side by side, their herbs aligned: the herbs
// all of them have in the first rows, then those only some have, each in its
// formula's column.
#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

class ComparisonWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ComparisonWindow(QWidget *owner);

    // Shows the formulas with these keys of the composition table (two to
    // four; unknown keys are left out).
    void Open(const QStringList &keys);
    QTableWidget *Table() const { return table_; }

private:
    QLabel *title_;
    QTableWidget *table_;
};
