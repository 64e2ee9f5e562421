#include "ProgressWindow.h"

#include "ToolWindow.h"
#include "Tracker.h"

#include <QAccessible>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

constexpr int CellSize = 18;
enum Role { KeyRole = Qt::UserRole, DueRole, ShadeRole };

const QColor NewColour(0xd4, 0xd4, 0xd4);

// Green for a formula sure to be recalled, through yellow at the usual
// desired retention, to red at even odds of forgetting it and below.
QColor Shade(double retrievability)
{
    const double share = std::clamp((retrievability - 0.5) / 0.5, 0.0, 1.0);
    return QColor::fromHsvF(float(share * share * 0.33), 0.65f, 0.92f);
}

// A cell of the map: its colour, an outline when due today, and a heavy
// frame where the keyboard is.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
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
};

} // namespace

// Bars of one count a day: the reviews due ahead, or done behind.
class DayChart : public QWidget
{
public:
    DayChart(const QString &name, bool ahead, QWidget *parent)
        : QWidget(parent)
        , ahead_(ahead)
    {
        setObjectName(name);
        setMinimumHeight(ahead ? 70 : 34);
    }
    void SetCounts(const QList<int> &counts, const QString &summary)
    {
        counts_ = counts;
        setAccessibleName(summary);
        setToolTip(summary);
        update();
    }
    QList<int> Counts() const { return counts_; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xf7, 0xfa, 0xfd));
        if (counts_.isEmpty())
            return;
        const int most = std::max(1, *std::max_element(counts_.cbegin(), counts_.cend()));
        const double step = double(width()) / counts_.size();
        for (int i = 0; i < counts_.size(); ++i) {
            const QRectF slot(i * step + 1, 0, std::max(1.0, step - 2), height());
            if (ahead_) {
                const double h = (height() - 2) * double(counts_[i]) / most;
                painter.fillRect(QRectF(slot.left(), height() - h, slot.width(), h),
                                 i == 0 ? QColor(0xc0, 0x50, 0x40) : QColor(0x3f, 0x7c, 0xbf));
            } else if (counts_[i] > 0) {
                // Darker for more reviews that day.
                const double share = 0.25 + 0.75 * double(counts_[i]) / most;
                painter.fillRect(slot.adjusted(0, 4, 0, -4), QColor::fromHsvF(0.33f, float(share), 0.75f));
            }
        }
    }

private:
    bool ahead_;
    QList<int> counts_;
};

ProgressWindow::ProgressWindow(QWidget *owner, Progress::Tracker *progress)
    : QDialog(owner)
    , progress_(progress)
    , recording_(new QLabel(this))
    , record_(new QPushButton(QStringLiteral("开启进度记录"), this))
    , stop_(new QPushButton(QStringLiteral("停止记录并删除…"), this))
    , counts_(new QLabel(this))
    , map_(new QTableWidget(this))
    , ahead_(new DayChart(QStringLiteral("ProgressAhead"), true, this))
    , behind_(new DayChart(QStringLiteral("ProgressBehind"), false, this))
    , retention_(new QDoubleSpinBox(this))
    , newPerDay_(new QSpinBox(this))
    , message_(new QLabel(this))
{
    SetUpToolWindow(this, QStringLiteral("ProgressWindow"), QStringLiteral("学习进度"), QSize(780, 700));
    recording_->setObjectName(QStringLiteral("ProgressRecording"));
    recording_->setWordWrap(true);
    record_->setObjectName(QStringLiteral("ProgressRecord"));
    stop_->setObjectName(QStringLiteral("ProgressStop"));
    counts_->setObjectName(QStringLiteral("ProgressCounts"));
    message_->setObjectName(QStringLiteral("ProgressMessage"));
    message_->setWordWrap(true);
    message_->hide();

    // One row per group, one cell per formula, in the text's order.
    const QList<Progress::Formula> &formulas = progress_->Formulas();
    const QStringList &groups = progress_->Groups();
    QList<int> sizes(groups.size(), 0);
    for (const Progress::Formula &formula : formulas)
        ++sizes[formula.group];
    map_->setObjectName(QStringLiteral("ProgressMap"));
    map_->setAccessibleName(QStringLiteral("方剂图"));
    map_->setRowCount(int(groups.size()));
    map_->setColumnCount(*std::max_element(sizes.cbegin(), sizes.cend()));
    map_->setVerticalHeaderLabels(groups);
    map_->horizontalHeader()->hide();
    map_->horizontalHeader()->setMinimumSectionSize(CellSize);
    map_->horizontalHeader()->setDefaultSectionSize(CellSize);
    map_->verticalHeader()->setDefaultSectionSize(CellSize);
    map_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    map_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    map_->setShowGrid(false);
    map_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    map_->setSelectionMode(QAbstractItemView::SingleSelection);
    map_->setTabKeyNavigation(false);
    map_->setItemDelegate(new CellDelegate(map_));
    QList<int> column(groups.size(), 0);
    for (const Progress::Formula &formula : formulas) {
        auto *item = new QTableWidgetItem;
        item->setData(KeyRole, formula.key);
        cells_ << QPoint(column[formula.group], formula.group);
        map_->setItem(formula.group, column[formula.group]++, item);
    }
    // The cells past a group's last formula are not there to be reached.
    for (int row = 0; row < map_->rowCount(); ++row)
        for (int c = sizes[row]; c < map_->columnCount(); ++c) {
            auto *empty = new QTableWidgetItem;
            empty->setFlags(Qt::NoItemFlags);
            map_->setItem(row, c, empty);
        }
    map_->setMinimumWidth(map_->verticalHeader()->sizeHint().width() + map_->columnCount() * CellSize + 4);
    map_->setMinimumHeight(map_->rowCount() * CellSize + 4);
    connect(map_, &QTableWidget::itemActivated, this, [this](QTableWidgetItem *item) {
        if (item->flags() & Qt::ItemIsEnabled)
            emit Practise(item->data(KeyRole).toString());
    });
    connect(map_, &QTableWidget::itemClicked, this, [this](QTableWidgetItem *item) {
        if (item->flags() & Qt::ItemIsEnabled)
            emit Practise(item->data(KeyRole).toString());
    });

    retention_->setObjectName(QStringLiteral("ProgressRetention"));
    retention_->setAccessibleName(QStringLiteral("期望记忆保持率"));
    retention_->setRange(0.80, 0.97);
    retention_->setSingleStep(0.01);
    retention_->setDecimals(2);
    newPerDay_->setObjectName(QStringLiteral("ProgressNewPerDay"));
    newPerDay_->setAccessibleName(QStringLiteral("每日新学"));
    newPerDay_->setRange(0, 50);

    auto *review = new QPushButton(QStringLiteral("今日复习"), this);
    review->setObjectName(QStringLiteral("ProgressReview"));
    auto *backup = new QPushButton(QStringLiteral("备份…"), this);
    backup->setObjectName(QStringLiteral("ProgressBackup"));
    auto *restore = new QPushButton(QStringLiteral("恢复…"), this);
    restore->setObjectName(QStringLiteral("ProgressRestore"));
    auto *exportLog = new QPushButton(QStringLiteral("导出复习记录…"), this);
    exportLog->setObjectName(QStringLiteral("ProgressExport"));
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *top = new QHBoxLayout;
    top->addWidget(recording_, 1);
    top->addWidget(record_);
    top->addWidget(stop_);
    layout->addLayout(top);
    layout->addWidget(message_);
    auto *countsRow = new QHBoxLayout;
    countsRow->addWidget(counts_, 1);
    countsRow->addWidget(review);
    layout->addLayout(countsRow);
    layout->addWidget(map_, 1);
    auto *aheadLabel = new QLabel(QStringLiteral("未来 30 天每日到期"), this);
    layout->addWidget(aheadLabel);
    layout->addWidget(ahead_);
    auto *behindLabel = new QLabel(QStringLiteral("过去 90 天每日复习"), this);
    layout->addWidget(behindLabel);
    layout->addWidget(behind_);
    auto *settings = new QHBoxLayout;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("期望记忆保持率"), retention_);
    form->addRow(QStringLiteral("每日新学"), newPerDay_);
    settings->addLayout(form);
    settings->addStretch();
    settings->addWidget(backup);
    settings->addWidget(restore);
    settings->addWidget(exportLog);
    layout->addLayout(settings);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 14);

    // Tab follows the window from top to bottom, left to right.
    QWidget *order[] = {record_, stop_, review, map_, retention_, newPerDay_, backup, restore, exportLog};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(record_, &QPushButton::clicked, this, [this] { Say(progress_->TurnOn()); });
    connect(stop_, &QPushButton::clicked, this, &ProgressWindow::TurnOff);
    connect(review, &QPushButton::clicked, this, &ProgressWindow::Review);
    connect(backup, &QPushButton::clicked, this, &ProgressWindow::Backup);
    connect(restore, &QPushButton::clicked, this, &ProgressWindow::Restore);
    connect(exportLog, &QPushButton::clicked, this, &ProgressWindow::Export);
    // Settled values only: an edit in progress reschedules nothing.
    retention_->setKeyboardTracking(false);
    newPerDay_->setKeyboardTracking(false);
    connect(retention_, &QDoubleSpinBox::valueChanged, this, [this](double value) { Say(progress_->SetRetention(value)); });
    connect(newPerDay_, &QSpinBox::valueChanged, this, [this](int value) { Say(progress_->SetNewPerDay(value)); });
    connect(progress_, &Progress::Tracker::Changed, this, [this] {
        if (isVisible())
            Refresh();
    });
}

void ProgressWindow::Open()
{
    progress_->Refresh(); // ratings another reader made meanwhile
    Refresh();
    ShowBesideOwner(this);
    if (!map_->currentItem())
        map_->setCurrentCell(0, 0);
    map_->setFocus();
}

void ProgressWindow::Say(const QString &message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void ProgressWindow::ShowRecording()
{
    recording_->setText(progress_->RecordingText());
    recording_->setAccessibleName(recording_->text());
    record_->setVisible(!progress_->Recording());
    stop_->setVisible(progress_->Recording());
}

void ProgressWindow::Refresh()
{
    ShowRecording();
    const qint64 now = progress_->Now();
    const qint64 today = Progress::Tracker::DayEnd(now);
    const QStringList &groups = progress_->Groups();
    const Fsrs::Parameters parameters = progress_->Parameters();
    const auto date = [](qint64 time) {
        return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd"));
    };
    for (int i = 0; i < progress_->Formulas().size(); ++i) {
        const Progress::Formula &formula = progress_->Formulas()[i];
        QTableWidgetItem *item = map_->item(cells_[i].y(), cells_[i].x());
        const Fsrs::Card card = progress_->Card(formula.key);
        QString state, tip = formula.name + u'\n' + groups[formula.group];
        if (card.IsNew()) {
            item->setData(ShadeRole, NewColour);
            item->setData(DueRole, false);
            state = QStringLiteral("未学");
            tip += QStringLiteral("\n未学");
        } else {
            const double r = Fsrs::RetrievabilityAt(card, now, parameters);
            const bool due = card.due < today;
            item->setData(ShadeRole, Shade(r));
            item->setData(DueRole, due);
            state = QStringLiteral("%1记忆保持率 %2%，%3到期")
                        .arg(due ? QStringLiteral("今日到期，") : QString())
                        .arg(qRound(r * 100))
                        .arg(date(card.due));
            tip += QStringLiteral("\n上次复习 %1\n下次到期 %2\n稳定度 %3 天\n记忆保持率 %4%")
                       .arg(date(card.lastReview), date(card.due))
                       .arg(card.stability, 0, 'f', 1)
                       .arg(qRound(r * 100));
        }
        item->setData(Qt::AccessibleTextRole, formula.name + u'，' + state);
        item->setToolTip(tip);
    }

    const Progress::Summary figures = progress_->Figures();
    QString retention = QStringLiteral("—");
    if (figures.retained > 0)
        retention = QStringLiteral("%1%（%2 次）").arg(100.0 * figures.recalled / figures.retained, 0, 'f', 1).arg(figures.retained);
    counts_->setText(QStringLiteral("已学 %1 / %2　今日到期 %3　七日内到期 %4　近 30 天保持率 %5")
                         .arg(figures.learnt)
                         .arg(progress_->Formulas().size())
                         .arg(figures.dueToday)
                         .arg(figures.dueThisWeek)
                         .arg(retention));
    counts_->setAccessibleName(counts_->text());

    const QList<int> &ahead = figures.dueByDay, &behind = figures.reviewedByDay;
    ahead_->SetCounts(ahead, QStringLiteral("未来 30 天到期共 %1 次，今日 %2 次")
                                 .arg(std::accumulate(ahead.cbegin(), ahead.cend(), 0))
                                 .arg(ahead.first()));
    behind_->SetCounts(behind, QStringLiteral("过去 90 天复习共 %1 次，今日 %2 次")
                                   .arg(std::accumulate(behind.cbegin(), behind.cend(), 0))
                                   .arg(behind.last()));
    const QSignalBlocker holdRetention(retention_), holdNew(newPerDay_);
    retention_->setValue(progress_->Retention());
    newPerDay_->setValue(progress_->NewPerDay());
    map_->viewport()->update();
}

void ProgressWindow::TurnOff()
{
    const QString path = QDir::toNativeSeparators(progress_->Path());
    const auto answer = QMessageBox::question(
        this, QStringLiteral("停止记录"),
        QStringLiteral("停止记录并删除进度文件？\n%1\n此后进度只保存在本次运行中。").arg(path),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        Say(progress_->TurnOff());
}

void ProgressWindow::Backup()
{
    const QString path = AskSavePath(
        this, QStringLiteral("备份进度"),
        QStringLiteral("progress-%1.sqlite").arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))),
        QStringLiteral("进度文件 (*.sqlite)"));
    if (path.isEmpty())
        return;
    const QString error = progress_->Backup(path);
    Say(error.isEmpty() ? QStringLiteral("已备份到 %1").arg(QDir::toNativeSeparators(path)) : error);
}

void ProgressWindow::Restore()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("恢复进度"), QString(),
                                                      QStringLiteral("进度文件 (*.sqlite);;所有文件 (*)"));
    if (path.isEmpty())
        return;
    const QString error = progress_->Restore(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("恢复进度"), error);
    Say(error.isEmpty() ? QStringLiteral("已从 %1 恢复").arg(QDir::toNativeSeparators(path)) : error);
}

void ProgressWindow::Export()
{
    const QString path =
        AskSavePath(this, QStringLiteral("导出复习记录"), QStringLiteral("reviews.csv"), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const QString error = progress_->Export(path);
    Say(error.isEmpty() ? QStringLiteral("已导出到 %1").arg(QDir::toNativeSeparators(path)) : error);
}
