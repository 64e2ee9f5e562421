// The progress window: a map of every formula by group, shaded by how well
// it is remembered today, the counts, the reviews due ahead and done behind,
// the settings, and the store's backup, restore and export.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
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

signals:
    void Practise(const QString &key);
    void Review();

private:
    void ShowRecording();
    void Say(const QString &message);
    void TurnOff();
    void Backup();
    void Restore();
    void Export();

    Progress::Tracker *progress_;
    QLabel *recording_;
    QPushButton *record_;
    QPushButton *stop_;
    QLabel *counts_;
    QTableWidget *map_;
    DayChart *ahead_;
    DayChart *behind_;
    QDoubleSpinBox *retention_;
    QSpinBox *newPerDay_;
    QLabel *message_;
    QList<QPoint> cells_; // each formula's cell, by its place in the text
};
