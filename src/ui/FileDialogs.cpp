#include "FileDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStandardPaths>

namespace {

// The file list as Qt's own dialog shows it, with the kind and the date of
// each file in Chinese: the list's model says them in the system's language.
class ChineseFileList : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != Kind && index.column() != Date))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == Date)
            return info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        if (info.isDir())
            return QStringLiteral("文件夹");
        return info.suffix().isEmpty() ? QStringLiteral("文件") : info.suffix() + QStringLiteral(" 文件");
    }

private:
    enum Column { Kind = 2, Date = 3 };
};

QString Ask(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title, const QString &path,
            const QString &filter)
{
    QFileDialog dialog(parent, title, path, filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setProxyModel(new ChineseFileList(&dialog)); // for Qt's own dialog only
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// A folder that exists: given a path that does not, Qt's dialog would open
// its parent with the missing folder's name typed in as the file's.
QString Documents()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// `folder`, or the nearest folder above it that exists (the store's folder
// before its first file is written there), or else Documents.
QString Existing(const QString &folder)
{
    if (folder.isEmpty())
        return Documents();
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo(path).isDir()) {
        const QString up = QFileInfo(path).path();
        if (up == path)
            return Documents();
        path = up;
    }
    return path;
}

} // namespace

QString AskSavePath(QWidget *parent, const QString &title, const QString &name, const QString &filter)
{
    return Ask(parent, QFileDialog::AcceptSave, title, QDir(Documents()).filePath(name), filter);
}

QString AskOpenPath(QWidget *parent, const QString &title, const QString &filter, const QString &folder)
{
    return Ask(parent, QFileDialog::AcceptOpen, title, Existing(folder), filter);
}

QString AskFolder(QWidget *parent, const QString &title, const QString &folder)
{
    QFileDialog dialog(parent, title, folder.isEmpty() ? QDir::homePath() : Existing(folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setProxyModel(new ChineseFileList(&dialog));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
