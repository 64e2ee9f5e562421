#include "SyncWindow.h"

#include "Announcer.h"
#include "FileDialogs.h"
#include "Link.h"
#include "ToolWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Sync {

namespace {

QString Minute(const std::optional<qint64> &time)
{
    return time ? QDateTime::fromSecsSinceEpoch(*time).toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("—");
}

} // namespace

SyncWindow::SyncWindow(QWidget *owner, Link *link)
    : QDialog(owner)
    , link_(link)
    , folder_(new QLabel(this))
    , choose_(new QPushButton(QStringLiteral("选择文件夹…"), this))
    , now_(new QPushButton(QStringLiteral("立即同步"), this))
    , stop_(new QPushButton(QStringLiteral("停止同步"), this))
    , name_(new QLineEdit(this))
    , state_(new QLabel(this))
    , computers_(new QTableWidget(0, 3, this))
    , announcer_(new Announcer(this))
{
    SetUpToolWindow(this, QStringLiteral("SyncWindow"), QStringLiteral("同步进度"), QSize(560, 420));
    auto *about = new QLabel(QStringLiteral("在每台学习用的电脑上选同一个文件夹：由文件同步服务、网络共享或随身带的 U 盘"
                                            "在电脑之间传送的文件夹。每台电脑只写自己的文件，合并时取所有电脑的评分之和，"
                                            "不会覆盖或丢失哪一台的记录。"),
                             this);
    about->setWordWrap(true);
    folder_->setObjectName(QStringLiteral("SyncFolder"));
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    choose_->setObjectName(QStringLiteral("SyncChoose"));
    now_->setObjectName(QStringLiteral("SyncNow"));
    stop_->setObjectName(QStringLiteral("SyncStop"));
    name_->setObjectName(QStringLiteral("SyncName"));
    name_->setMaxLength(100);
    name_->setAccessibleName(QStringLiteral("本机名称"));
    state_->setObjectName(QStringLiteral("SyncState"));
    state_->setWordWrap(true);
    state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    computers_->setObjectName(QStringLiteral("SyncComputers"));
    computers_->setHorizontalHeaderLabels({QStringLiteral("电脑"), QStringLiteral("最近评分"), QStringLiteral("上次读取")});
    computers_->setAccessibleName(QStringLiteral("已见的其他电脑"));
    computers_->verticalHeader()->hide();
    computers_->horizontalHeader()->setStretchLastSection(true);
    computers_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    computers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    computers_->setSelectionBehavior(QAbstractItemView::SelectRows);
    computers_->setTabKeyNavigation(false);

    auto *form = new QFormLayout;
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose_);
    form->addRow(QStringLiteral("同步文件夹："), folderRow);
    form->addRow(QStringLiteral("本机名称："), name_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(now_);
    buttons->addWidget(stop_);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(about);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(state_);
    layout->addWidget(new QLabel(QStringLiteral("已见的其他电脑："), this));
    layout->addWidget(computers_, 1);
    SetWindowFont(this, QStringLiteral("微软雅黑"), 14);
    setTabOrder(choose_, name_);
    setTabOrder(name_, now_);
    setTabOrder(now_, stop_);
    setTabOrder(stop_, computers_);

    connect(choose_, &QPushButton::clicked, this, [this] {
        const QString folder = AskFolder(this, QStringLiteral("选择同步文件夹"), link_->FolderPath());
        if (!folder.isEmpty())
            UseFolder(folder);
    });
    connect(now_, &QPushButton::clicked, this, [this] {
        link_->Merge();
        Say(state_->text());
    });
    connect(stop_, &QPushButton::clicked, this, [this] {
        link_->TurnOff();
        Say(QStringLiteral("已停止同步。文件夹中的文件保留不动。"));
    });
    connect(name_, &QLineEdit::editingFinished, this, [this] { link_->SetName(name_->text()); });
    connect(link_, &Link::Updated, this, &SyncWindow::Refresh);
}

void SyncWindow::Open()
{
    if (link_->On())
        link_->Merge();
    Refresh();
    ShowBesideOwner(this);
    (link_->On() ? static_cast<QWidget *>(now_) : choose_)->setFocus();
}

void SyncWindow::UseFolder(const QString &folder)
{
    const QString error = link_->TurnOn(folder, name_->text());
    Refresh();
    Say(error.isEmpty() ? QStringLiteral("已开启同步：%1").arg(QDir::toNativeSeparators(link_->FolderPath())) : error);
    if (!error.isEmpty())
        state_->setText(error);
}

void SyncWindow::Refresh()
{
    const bool on = link_->On();
    folder_->setText(on ? QDir::toNativeSeparators(link_->FolderPath()) : QStringLiteral("未开启：本机的进度只在本机。"));
    folder_->setAccessibleName(QStringLiteral("同步文件夹：") + folder_->text());
    choose_->setText(on ? QStringLiteral("换文件夹…") : QStringLiteral("选择文件夹…"));
    now_->setEnabled(on);
    stop_->setEnabled(on);
    if (!name_->hasFocus())
        name_->setText(link_->Name());
    QStringList state;
    if (on)
        state << (link_->Report().isEmpty() ? QStringLiteral("尚未同步。") : link_->Report() + u'。');
    state += link_->Problems();
    state_->setText(state.join(u'\n'));
    state_->setAccessibleName(state_->text());
    const QList<Progress::Computer> computers = on ? link_->Computers() : QList<Progress::Computer>{};
    computers_->setRowCount(int(computers.size()));
    for (int row = 0; row < computers.size(); ++row) {
        const Progress::Computer &computer = computers[row];
        const QStringList cells{computer.name.isEmpty() ? computer.device : computer.name, Minute(computer.lastReview),
                                Minute(computer.readAt)};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            computers_->setItem(row, column, item);
        }
    }
}

void SyncWindow::Say(const QString &message)
{
    announcer_->Say(message);
}

QString SyncWindow::Announced() const
{
    return announcer_->Said();
}

} // namespace Sync
