// The progress window: a map of every formula by group, shaded by how well
// it is remembered today, the counts, the reviews due ahead and done behind,
// the settings, and the store's backup, restore and export.
#pragma once

#include "Store.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QTabBar;
class QLabel;
class QMenu;
class QTableWidgetItem;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QScrollArea;
class Announcer;
class DayChart;

namespace Progress {
class Tracker;
}

class ProgressWindow : public QDialog
{
    Q_OBJECT

public:
    ProgressWindow(QWidget *owner, Progress::Tracker *progress);

    // Shows the window (again), brought up to date.
    void Open();
    // Reads the progress again into every part of the window.
    void Refresh();

    QTableWidget *Map() const { return map_; }
    // The kind of card the map, the figures and the charts are of: the
    // tabs above the map.
    Progress::Kind Kind() const { return kind_; }
    void ShowKind(Progress::Kind kind);
    // What it last said to a screen reader, as a notification.
    QString Announced() const { return announced_; }

signals:
    void Practise(const QString &key, Progress::Kind kind);
    void Review();
    // 同步…: the window of sharing the progress with other computers.
    void SyncAsked();

private:
    void ShowRecording();
    void Say(const QString &message);
    void TurnOff();
    void Backup();
    // Lists the automatic backups, and a file of the user's choice.
    void ListBackups();
    // Asks first, saying what replaces what; then restores, keeping the store replaced.
    void Restore(const QString &path);
    void Export();
    // The cell with the keyboard names its group when its row is new to the listener.
    void SayGroup(bool rowChanged);

    Progress::Tracker *progress_;
    QLabel *recording_;
    QPushButton *record_;
    QPushButton *stop_;
    QLabel *counts_;
    QTableWidget *map_;
    QScrollArea *scroll_ = nullptr;
    Announcer *announcer_ = nullptr;
    QString announced_;
    void Announce(const QString &message);
    DayChart *ahead_;
    DayChart *behind_;
    QDoubleSpinBox *retention_;
    QSpinBox *newPerDay_;
    Progress::Kind kind_ = Progress::Kind::Verse;
    QTabBar *kinds_;
    QList<QCheckBox *> reviewKinds_; // the kinds today's review takes
    QCheckBox *reviewDerived_;        // and whether it takes 附方
    QLabel *message_;
    QList<QPoint> cells_; // each formula's cell, by its place in the text
    QMenu *backups_;
    QTableWidgetItem *spokenItem_ = nullptr; // the cell last heard, and its row
    int spokenRow_ = -1;
};
