// The sync window, from the progress window's 同步…: the folder that carries
// the progress between computers, this computer's name there, the computers
// seen with their latest rating and when their files were last read, and
// what went wrong, in words.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Announcer;

namespace Sync {

class Link;

class SyncWindow : public QDialog
{
    Q_OBJECT

public:
    SyncWindow(QWidget *owner, Link *link);

    // Shows the window (again), brought up to date.
    void Open();
    // Shares the progress through `folder` (the folder dialog's choice).
    void UseFolder(const QString &folder);
    QString Announced() const;

private:
    void Refresh();
    void Say(const QString &message);

    Link *link_;
    QLabel *folder_;
    QPushButton *choose_;
    QPushButton *now_;
    QPushButton *stop_;
    QLineEdit *name_;
    QLabel *state_;
    QTableWidget *computers_;
    Announcer *announcer_;
};

} // namespace Sync
