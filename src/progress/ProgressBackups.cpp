// The progress window's backup area: turning recording off, a backup made
// by hand, the automatic backups listed to restore from, the restore itself
// (asked first, saying what it replaces) and the export of the review log.
#include "ProgressWindow.h"

#include "FileDialogs.h"
#include "Tracker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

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

void ProgressWindow::ListBackups()
{
    backups_->clear();
    const QList<Progress::Tracker::Kept> kept = progress_->Backups();
    if (kept.isEmpty())
        backups_->addAction(QStringLiteral("（尚无自动备份）"))->setEnabled(false);
    for (const Progress::Tracker::Kept &backup : kept) {
        // When it was last written: a day's backup is brought up to date as
        // the practice and the reader close.
        const QString written = backup.written.toString(backup.written.date() == backup.day ? QStringLiteral("HH:mm")
                                                                                             : QStringLiteral("MM-dd HH:mm"));
        const QString path = backup.path;
        backups_->addAction(QStringLiteral("%1 的自动备份 · 写于 %2").arg(backup.day.toString(Qt::ISODate), written), this,
                            [this, path] { Restore(path); });
    }
    // The progress as it was before each restore, to undo one by.
    const QList<Progress::Tracker::Kept> replaced = progress_->KeptByRestores();
    if (!replaced.isEmpty())
        backups_->addSeparator();
    for (const Progress::Tracker::Kept &copy : replaced) {
        const QString path = copy.path;
        backups_->addAction(QStringLiteral("恢复前的进度 %1").arg(copy.written.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                            this, [this, path] { Restore(path); });
    }
    backups_->addSeparator();
    backups_->addAction(QStringLiteral("从文件恢复…"), this, [this] {
        // In the store's own folder, where the copies kept by restores are,
        // and showing them.
        const QString path = AskOpenPath(this, QStringLiteral("恢复进度"),
                                         QStringLiteral("进度文件 (*.sqlite *.sqlite.before-restore-*);;所有文件 (*)"),
                                         QFileInfo(progress_->Path()).absolutePath());
        if (!path.isEmpty())
            Restore(path);
    });
}

void ProgressWindow::Restore(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    QString why;
    if (Progress::Store::Check(path, &why) != Progress::Store::Status::Ok) {
        const QString error = progress_->Restore(path); // says why, and changes nothing
        QMessageBox::warning(this, QStringLiteral("恢复进度"), error);
        Say(error);
        return;
    }
    const auto minute = [](qint64 time) {
        return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    const auto describe = [&minute](const Progress::Extent &extent) {
        return QStringLiteral("%1 次复习，最近 %2").arg(extent.reviews).arg(extent.last ? minute(*extent.last) : QStringLiteral("—"));
    };
    const Progress::Extent held = progress_->Held();
    const Progress::Extent offered = Progress::Store::ExtentOf(path).value_or(Progress::Extent{});
    // The ratings that only the progress replaced holds, by name.
    QString lost;
    if (const auto missing = progress_->LostBy(path)) {
        constexpr int Named = 6;
        QStringList names;
        for (const Progress::Review &review : missing->mid(std::max<qsizetype>(0, missing->size() - Named)))
            names << QStringLiteral("%1 %2（%3）")
                         .arg(review.formula.section(u'/', -1), Progress::RatingName(review.rating), minute(review.at));
        // Shared, they are taken back on every computer.
        lost = missing->isEmpty()      ? QStringLiteral("当前的评分备份中都有，不会失去。")
               : progress_->Sharing() ? QStringLiteral("将在所有电脑上撤销 %1 次评分：%2%3")
                                      : QStringLiteral("将失去 %1 次评分：%2%3")
                                        .arg(missing->size())
                                        .arg(missing->size() > Named ? QStringLiteral("…、") : QString())
                                        .arg(names.join(QStringLiteral("、")));
    }
    QMessageBox ask(QMessageBox::Question, QStringLiteral("恢复进度"),
                    QStringLiteral("用备份替换当前的进度？\n%1\n\n当前：%2\n备份（写于 %3）：%4\n%5")
                        .arg(native, describe(held), minute(QFileInfo(path).lastModified().toSecsSinceEpoch()),
                             describe(offered), lost),
                    QMessageBox::NoButton, this);
    ask.setInformativeText(progress_->Recording() ? QStringLiteral("当前的进度会先另存一份，不会删除。")
                                                  : QStringLiteral("本次运行中的进度会被替换。"));
    QPushButton *yes = ask.addButton(QStringLiteral("恢复"), QMessageBox::AcceptRole);
    QPushButton *no = ask.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    ask.setDefaultButton(no);
    ask.setEscapeButton(no);
    ask.exec();
    if (ask.clickedButton() != yes)
        return;
    QString kept;
    const QString error = progress_->Restore(path, &kept);
    if (!error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("恢复进度"), error);
        Say(error);
        return;
    }
    Say(kept.isEmpty() ? QStringLiteral("已从 %1 恢复。").arg(native)
                       : QStringLiteral("已从 %1 恢复。原来的进度另存于 %2。").arg(native, QDir::toNativeSeparators(kept)));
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
