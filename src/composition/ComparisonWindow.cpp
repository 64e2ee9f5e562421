#include "ComparisonWindow.h"

#include "Colours.h"
#include "Composition.h"
#include "ToolWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

ComparisonWindow::ComparisonWindow(QWidget *owner)
    : QDialog(owner)
    , title_(new QLabel(this))
    , table_(new QTableWidget(this))
{
    SetUpToolWindow(this, QStringLiteral("ComparisonWindow"), QStringLiteral("类方比较"), QSize(560, 480));
    title_->setObjectName(QStringLiteral("ComparisonTitle"));
    title_->setWordWrap(true);
    table_->setObjectName(QStringLiteral("ComparisonTable"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(title_);
    layout->addWidget(table_, 1);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 15);
}

void ComparisonWindow::Open(const QStringList &keys)
{
    const Composition::Table &book = Composition::BuiltIn();
    QList<const Composition::Formula *> formulas;
    for (const QString &key : keys)
        if (const Composition::Formula *formula = book.Find(key); formula && formulas.size() < 4)
            formulas.append(formula);
    // Each herb once, in the order the formulas give them; then the rows:
    // those all have, then by how many have them, the first formula's first.
    QStringList herbs;
    QHash<QString, int> count, first;
    for (int f = 0; f < formulas.size(); ++f)
        for (const Composition::Herb &herb : formulas[f]->herbs) {
            if (!herbs.contains(herb.name)) {
                herbs << herb.name;
                first.insert(herb.name, f);
            }
            ++count[herb.name];
        }
    std::stable_sort(herbs.begin(), herbs.end(), [&](const QString &a, const QString &b) {
        const bool allA = count[a] == formulas.size(), allB = count[b] == formulas.size();
        if (allA != allB)
            return allA;
        return first[a] < first[b];
    });
    table_->clear();
    table_->setColumnCount(int(formulas.size()));
    table_->setRowCount(int(herbs.size()));
    QStringList names;
    for (const Composition::Formula *formula : formulas)
        names << formula->name;
    table_->setHorizontalHeaderLabels(names);
    int shared = 0;
    for (int row = 0; row < herbs.size(); ++row) {
        shared += count[herbs[row]] == formulas.size();
        for (int f = 0; f < formulas.size(); ++f) {
            const bool has = std::any_of(formulas[f]->herbs.cbegin(), formulas[f]->herbs.cend(),
                                         [&](const Composition::Herb &h) { return h.name == herbs[row]; });
            auto *item = new QTableWidgetItem(has ? herbs[row] : QString());
            // Heard as what it says of the formula, not as an empty cell.
            item->setData(Qt::AccessibleTextRole, has ? QStringLiteral("%1有%2").arg(names[f], herbs[row])
                                                      : QStringLiteral("%1无%2").arg(names[f], herbs[row]));
            if (count[herbs[row]] == formulas.size()) {
                item->setBackground(QColor(0xe8, 0xf1, 0xe4));
                item->setForeground(Colours::DarkText);
            }
            table_->setItem(row, f, item);
        }
    }
    const QString said = formulas.size() < 2 ? QStringLiteral("请选两到四个方剂比较。")
                             : shared == 0 ? QStringLiteral("%1：没有各方共有的药").arg(names.join(QStringLiteral(" / ")))
                                           : QStringLiteral("%1：各方共有 %2 味，列在前 %2 行（浅绿底）；其后 %3 味只是部分方剂有")
                                                 .arg(names.join(QStringLiteral(" / ")))
                                                 .arg(shared)
                                                 .arg(herbs.size() - shared);
    title_->setText(said);
    title_->setAccessibleName(said);
    table_->setAccessibleName(QStringLiteral("类方比较：%1").arg(names.join(QStringLiteral("、"))));
    setWindowTitle(QStringLiteral("类方比较：%1").arg(names.join(QStringLiteral(" / "))));
    setAccessibleName(windowTitle());
    ShowBesideOwner(this);
    table_->setFocus();
    if (table_->rowCount() > 0)
        table_->setCurrentCell(0, 0);
}
