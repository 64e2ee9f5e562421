// The progress window: its parts laid out, the map filled and read again,
// the figures, the charts and the settings, and what it says to a screen
// reader. Its views are in ProgressViews.cpp, its backup area in
// ProgressBackups.cpp.
#include "ProgressWindow.h"

#include "Announcer.h"
#include "ProgressViews.h"
#include "ToolWindow.h"
#include "Tracker.h"

#include <QAccessible>
#include <QCheckBox>
#include <QTabBar>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QMenu>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace ProgressViews;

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
    // The map is named before anything asks a screen reader's view of it.
    static const bool heard = (QAccessible::installFactory(MapFactory), true);
    Q_UNUSED(heard);
    map_->setObjectName(QStringLiteral("ProgressMap"));
    // One asked for while the table was being built is the table's own;
    // made again, it is ours.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(map_); made && made->role() != QAccessible::List)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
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
    map_->setAccessibleName(QStringLiteral("方剂图"));
    map_->setRowCount(int(groups.size()));
    map_->setColumnCount(*std::max_element(sizes.cbegin(), sizes.cend()));
    // Each group with its figures, learnt of all, widest first for the width.
    QStringList labels;
    for (int row = 0; row < groups.size(); ++row)
        labels << QStringLiteral("%1 %2 / %2").arg(groups[row]).arg(sizes[row]);
    map_->setVerticalHeaderLabels(labels);
    map_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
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
    // Exactly its rows high: no empty row below the last group, whatever the
    // frame (thicker with the focus) and the screen's scale.
    map_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    map_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    map_->setMinimumWidth(map_->verticalHeader()->sizeHint().width() + map_->columnCount() * CellSize + 8);
    map_->setFixedHeight(map_->rowCount() * CellSize + 8);
    map_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(map_, &QTableWidget::itemActivated, this, [this](QTableWidgetItem *item) {
        if (item->flags() & Qt::ItemIsEnabled)
            emit Practise(item->data(KeyRole).toString(), kind_);
    });
    connect(map_, &QTableWidget::itemClicked, this, [this](QTableWidgetItem *item) {
        if (item->flags() & Qt::ItemIsEnabled)
            emit Practise(item->data(KeyRole).toString(), kind_);
    });
    // Which cards the map and the figures are of.
    kinds_ = new QTabBar(this);
    kinds_->setObjectName(QStringLiteral("ProgressKinds"));
    kinds_->setAccessibleName(QStringLiteral("进度种类"));
    kinds_->setDrawBase(false);
    for (const Progress::Kind kind : Progress::Kinds)
        kinds_->addTab(Progress::KindTitle(kind));
    connect(kinds_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0 || index >= Progress::KindCount || Progress::Kinds[index] == kind_)
            return;
        kind_ = Progress::Kinds[index];
        Refresh();
        Announce(counts_->text());
    });
    // The kinds today's review takes.
    auto *reviewKinds = new QWidget(this);
    auto *reviewRow = new QHBoxLayout(reviewKinds);
    reviewRow->setContentsMargins(0, 0, 0, 0);
    for (const Progress::Kind kind : Progress::Kinds) {
        auto *box = new QCheckBox(Progress::KindTitle(kind), reviewKinds);
        box->setObjectName(QStringLiteral("ProgressReviewKind%1").arg(int(kind) + 1));
        box->setAccessibleName(QStringLiteral("今日复习包括%1").arg(Progress::KindTitle(kind)));
        reviewRow->addWidget(box);
        reviewKinds_ << box;
        connect(box, &QCheckBox::toggled, this, [this] {
            QList<Progress::Kind> kinds;
            for (const Progress::Kind kind : Progress::Kinds)
                if (reviewKinds_[int(kind)]->isChecked())
                    kinds << kind;
            Say(progress_->SetReviewKinds(kinds));
        });
    }
    // The 组成 and 方名 of the formulas a verse defines on another.
    reviewDerived_ = new QCheckBox(QStringLiteral("含附方"), reviewKinds);
    reviewDerived_->setObjectName(QStringLiteral("ProgressReviewDerived"));
    reviewDerived_->setAccessibleName(QStringLiteral("今日复习包括附方的组成和方名"));
    reviewDerived_->setToolTip(QStringLiteral("六君子汤、异功散等诗中附带的方剂，也作组成和方名卡片"));
    reviewRow->addWidget(reviewDerived_);
    connect(reviewDerived_, &QCheckBox::toggled, this, [this](bool on) { Say(progress_->SetReviewDerived(on)); });
    reviewRow->addStretch();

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
    auto *sync = new QPushButton(QStringLiteral("同步…"), this);
    sync->setObjectName(QStringLiteral("ProgressSync"));
    sync->setToolTip(QStringLiteral("在几台电脑之间同步进度"));
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setAccessibleName(button->text());
    }

    // Everything in a scroll area: the window fits any screen at any scale,
    // and what is below its edge is scrolled to as the focus reaches it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("ProgressContent"));
    auto *layout = new QVBoxLayout(content);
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
    layout->addWidget(kinds_);
    layout->addWidget(map_);
    // What the colours and frames of the map mean.
    auto *legend = new QHBoxLayout;
    legend->setSpacing(6);
    const auto swatch = [this, legend](const QColor &colour, const QString &text, bool framed = false) {
        // Drawn as the map draws its cells, at the screen's density.
        const qreal ratio = devicePixelRatioF();
        QPixmap cell(QSize(CellSize - 4, CellSize - 4) * ratio);
        cell.setDevicePixelRatio(ratio);
        cell.fill(colour);
        if (framed) {
            QPainter painter(&cell);
            painter.setPen(QPen(QColor(0x1a, 0x3c, 0x78), 2));
            painter.drawRect(QRectF(1, 1, CellSize - 6, CellSize - 6));
        }
        auto *box = new QLabel(this);
        box->setPixmap(cell);
        auto *label = new QLabel(text, this);
        legend->addWidget(box);
        legend->addWidget(label);
        legend->addSpacing(6);
    };
    auto *legendTitle = new QLabel(QStringLiteral("记忆稳定："), this);
    legendTitle->setObjectName(QStringLiteral("ProgressLegend"));
    legend->addWidget(legendTitle);
    QStringList said;
    swatch(NewColour, QStringLiteral("未学"));
    said << QStringLiteral("灰色 未学");
    static const char16_t *const names[] = {u"红色", u"橙黄", u"浅绿", u"深绿"};
    for (int i = 0; i < int(std::size(Bands)); ++i) {
        swatch(Bands[i].colour, QString::fromUtf16(Bands[i].label));
        said << QString::fromUtf16(names[i]) + u' ' + QString::fromUtf16(Bands[i].label);
    }
    swatch(QColor(0xf7, 0xfa, 0xfd), QStringLiteral("今日到期"), true);
    said << QStringLiteral("蓝框 今日到期");
    legend->addStretch();
    legendTitle->setAccessibleName(QStringLiteral("图例：记忆稳定，%1").arg(said.join(QStringLiteral("，"))));
    map_->setAccessibleDescription(legendTitle->accessibleName());
    layout->addLayout(legend);
    auto *aheadLabel = new QLabel(QStringLiteral("未来 30 天每日到期"), this);
    layout->addWidget(aheadLabel);
    layout->addWidget(ahead_, 1);
    auto *behindLabel = new QLabel(QStringLiteral("过去 90 天每日复习"), this);
    layout->addWidget(behindLabel);
    layout->addWidget(behind_);
    auto *settings = new QHBoxLayout;
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("期望记忆保持率"), retention_);
    form->addRow(QStringLiteral("每日新学（每种）"), newPerDay_);
    form->addRow(QStringLiteral("今日复习包括"), reviewKinds);
    settings->addLayout(form);
    settings->addStretch();
    settings->addWidget(backup);
    settings->addWidget(restore);
    settings->addWidget(exportLog);
    settings->addWidget(sync);
    layout->addLayout(settings);
    announcer_ = new Announcer(this);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ProgressScroll"));
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    connect(qApp, &QApplication::focusChanged, this, [this, content](QWidget *, QWidget *now) {
        if (now && now != map_ && content->isAncestorOf(now))
            scroll_->ensureWidgetVisible(now);
    });
    SetWindowFont(this, QStringLiteral("微软雅黑"), 14);

    // Tab follows the window from top to bottom, left to right.
    QWidget *order[] = {record_, stop_, review, kinds_, map_, retention_, newPerDay_, reviewKinds_[0], reviewKinds_[1],
                        reviewKinds_[2], reviewDerived_, backup, restore, exportLog, sync};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(record_, &QPushButton::clicked, this, [this] { Say(progress_->TurnOn()); });
    connect(stop_, &QPushButton::clicked, this, &ProgressWindow::TurnOff);
    connect(review, &QPushButton::clicked, this, &ProgressWindow::Review);
    connect(backup, &QPushButton::clicked, this, &ProgressWindow::Backup);
    // The automatic backups, newest first, then any file: two clicks to a
    // backup of the last days.
    backups_ = new QMenu(restore);
    backups_->setObjectName(QStringLiteral("ProgressBackups"));
    restore->setMenu(backups_);
    connect(backups_, &QMenu::aboutToShow, this, &ProgressWindow::ListBackups);
    connect(map_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        SayGroup(row != spokenRow_);
        // The cell with the focus in view, not the whole map.
        if (QTableWidgetItem *item = map_->item(row, column)) {
            const QRect cell = map_->visualItemRect(item);
            const QPoint centre = map_->viewport()->mapTo(scroll_->widget(), cell.center());
            scroll_->ensureVisible(centre.x(), centre.y(), cell.width(), cell.height());
        }
    });
    connect(exportLog, &QPushButton::clicked, this, &ProgressWindow::Export);
    connect(sync, &QPushButton::clicked, this, &ProgressWindow::SyncAsked);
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
    // At the size its contents need, where the screen's free area has room
    // for it and its frame (the owner's until it has one of its own); where
    // it has not, as large as it has, the contents scrolled.
    if (!isVisible() && parentWidget() && parentWidget()->screen()) {
        const QWidget *owner = parentWidget();
        const QSize frame = owner->frameGeometry().size() - owner->geometry().size();
        const QSize room = owner->screen()->availableGeometry().size() - frame;
        ensurePolished(); // the style sheet's fonts and margins in the sizes
        // The layouts' sizes again, from their contents' polished sizes.
        QWidget *content = scroll_->widget();
        const auto layouts = content->findChildren<QLayout *>();
        for (QLayout *layout : layouts)
            layout->invalidate();
        QSize wanted = content->sizeHint();
        // Lines that wrap, as tall as they are at that width.
        if (content->hasHeightForWidth())
            wanted.setHeight(std::max(wanted.height(), content->heightForWidth(wanted.width())));
        // A scroll bar across takes height, one down takes width.
        if (wanted.width() > room.width())
            wanted.rheight() += scroll_->horizontalScrollBar()->sizeHint().height();
        if (wanted.height() > room.height())
            wanted.rwidth() += scroll_->verticalScrollBar()->sizeHint().width();
        resize(wanted.boundedTo(room));
    }
    ShowBesideOwner(this);
    if (!map_->currentItem())
        map_->setCurrentCell(0, 0);
    map_->setFocus();
    // Where the keyboard is, said as the window opens: a screen reader
    // speaks the dialog and its summary, the focused cell only after a move.
    if (QTableWidgetItem *item = map_->currentItem())
        Announce(QStringLiteral("方剂图：") + item->data(GroupedRole).toString());
}

void ProgressWindow::Announce(const QString &message)
{
    announced_ = message;
    announcer_->Say(message);
}

void ProgressWindow::Say(const QString &message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    // What the window says of a backup, a restore or an export is heard too.
    if (!message.isEmpty())
        Announce(message);
}

void ProgressWindow::ShowRecording()
{
    recording_->setText(PathBreaks(progress_->RecordingText()));
    recording_->setAccessibleName(progress_->RecordingText());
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
    QList<int> learnt(groups.size(), 0), sizes(groups.size(), 0);
    for (int i = 0; i < progress_->Formulas().size(); ++i) {
        const Progress::Formula &formula = progress_->Formulas()[i];
        QTableWidgetItem *item = map_->item(cells_[i].y(), cells_[i].x());
        const Fsrs::Card card = progress_->Card(formula.key, kind_);
        ++sizes[formula.group];
        QString state, tip = formula.name + u'\n' + groups[formula.group];
        if (card.IsNew()) {
            item->setData(ShadeRole, NewColour);
            item->setData(DueRole, false);
            state = QStringLiteral("未学");
            tip += QStringLiteral("\n未学");
        } else {
            ++learnt[formula.group];
            const double r = Fsrs::RetrievabilityAt(card, now, parameters);
            const bool due = card.due < today;
            item->setData(ShadeRole, Shade(card.stability));
            item->setData(DueRole, due);
            state = QStringLiteral("已学，记忆稳定 %1 天，%2")
                        .arg(Days(card.stability), due ? QStringLiteral("今日到期") : date(card.due) + QStringLiteral(" 到期"));
            tip += QStringLiteral("\n记忆稳定 %1 天\n上次复习 %2\n下次到期 %3\n今日回忆概率 %4%")
                       .arg(Days(card.stability), date(card.lastReview), date(card.due))
                       .arg(qRound(r * 100));
        }
        // Heard with its group; the name alone while moving along a row.
        item->setData(GroupedRole, groups[formula.group] + QStringLiteral(" · ") + formula.name + u'，' + state);
        item->setData(Qt::AccessibleTextRole, formula.name + u'，' + state);
        item->setToolTip(tip);
    }
    SayGroup(map_->currentRow() != spokenRow_);
    // Only where a figure changed: each new header text lays the header out again.
    for (int row = 0; row < groups.size(); ++row) {
        const QString figures = QStringLiteral("%1 %2 / %3").arg(groups[row]).arg(learnt[row]).arg(sizes[row]);
        QTableWidgetItem *header = map_->verticalHeaderItem(row);
        if (header->text() != figures) {
            header->setText(figures);
            header->setData(Qt::AccessibleTextRole,
                            QStringLiteral("%1，已学 %2 / %3").arg(groups[row]).arg(learnt[row]).arg(sizes[row]));
        }
    }

    const Progress::Summary figures = progress_->Figures(kind_);
    QString retention = QStringLiteral("—");
    if (figures.retained > 0)
        retention = QStringLiteral("%1%（%2 次）").arg(100.0 * figures.recalled / figures.retained, 0, 'f', 1).arg(figures.retained);
    counts_->setText(QStringLiteral("%1已学 %2 / %3　今日到期 %4　七日内到期 %5　近 30 天保持率 %6")
                         .arg(kind_ == Progress::Kind::Verse ? QString() : Progress::KindTitle(kind_) + QStringLiteral("："))
                         .arg(figures.learnt)
                         .arg(progress_->Formulas().size())
                         .arg(figures.dueToday)
                         .arg(figures.dueThisWeek)
                         .arg(retention));
    counts_->setAccessibleName(counts_->text());

    const QList<int> &ahead = figures.dueByDay, &behind = figures.reviewedByDay;
    const QDate day = QDateTime::fromSecsSinceEpoch(Progress::Tracker::DayStart(now)).date();
    ahead_->SetCounts(ahead, day,
                      QStringLiteral("未来 30 天到期共 %1 次，今日 %2 次")
                          .arg(std::accumulate(ahead.cbegin(), ahead.cend(), 0))
                          .arg(ahead.first()));
    behind_->SetCounts(behind, day.addDays(1 - behind.size()),
                       QStringLiteral("过去 90 天复习共 %1 次，今日 %2 次")
                           .arg(std::accumulate(behind.cbegin(), behind.cend(), 0))
                           .arg(behind.last()));
    const QSignalBlocker holdRetention(retention_), holdNew(newPerDay_);
    retention_->setValue(progress_->Retention());
    newPerDay_->setValue(progress_->NewPerDay());
    for (const Progress::Kind kind : Progress::Kinds) {
        const QSignalBlocker hold(reviewKinds_[int(kind)]);
        reviewKinds_[int(kind)]->setChecked(progress_->ReviewKinds().contains(kind));
    }
    const QSignalBlocker holdDerived(reviewDerived_);
    reviewDerived_->setChecked(progress_->ReviewDerived());
    map_->viewport()->update();
}

void ProgressWindow::ShowKind(Progress::Kind kind)
{
    kinds_->setCurrentIndex(int(kind));
}

void ProgressWindow::SayGroup(bool rowChanged)
{
    // The cell with the keyboard says its group when it is in a row of its
    // own since the last one heard.
    QTableWidgetItem *item = map_->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    if (spokenItem_ && spokenItem_ != item)
        spokenItem_->setData(Qt::AccessibleTextRole, spokenItem_->data(GroupedRole).toString().section(QStringLiteral(" · "), 1));
    if (rowChanged)
        item->setData(Qt::AccessibleTextRole, item->data(GroupedRole));
    spokenItem_ = item;
    spokenRow_ = map_->currentRow();
}
