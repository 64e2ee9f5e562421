// What a window says to a screen reader without moving the focus: a
// notification, which screen readers speak when it appears, as they do a
// desktop's notifications. A control's changed description or name is not
// spoken while the focus stays on it.
#pragma once

#include <QListWidget>
#include <QWidget>

class Announcer : public QWidget
{
    Q_OBJECT

public:
    // A child of `window`, one pixel large and drawn as nothing. What it
    // said is cleared as the window hides: nothing of a closed window is
    // heard again when it shows again.
    explicit Announcer(QWidget *window);

    // Says `message`, once, even if it was the last one said.
    void Say(const QString &message);
    QString Said() const { return said_; }

protected:
    void paintEvent(QPaintEvent *) override {}
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString said_;
};

// A list that a screen reader hears only while it has the focus: its
// current row, changed while the keyboard is elsewhere (a filter typed into,
// a caret followed), is not told as a focus, which would take the screen
// reader away from where the user is. As the list takes the focus, its
// current row is told as the focus after the list itself (which a screen
// reader names with its count of rows and no row).
class QuietList : public QListWidget
{
public:
    explicit QuietList(QWidget *parent)
        : QListWidget(parent)
    {
    }

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;
};
