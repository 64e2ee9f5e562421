#include "Themes.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>

bool TStyleManager::TrySetStyle(const QString &name, bool showErrorDialog)
{
    QFile sheet(QStringLiteral(":/styles/%1.qss").arg(name));
    if (sheet.open(QIODevice::ReadOnly)) {
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        return true;
    }
    if (showErrorDialog) {
        QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                        QStringLiteral("Style '%1' not found").arg(name), QMessageBox::Close);
        box.exec();
    }
    return false;
}
