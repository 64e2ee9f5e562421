// What a window says to a screen reader without moving the focus: a
// notification, which screen readers speak when it appears, as they do a
// desktop's notifications. A control's changed description or name is not
// spoken while the focus stays on it.
#pragma once

#include <QWidget>

class Announcer : public QWidget
{
    Q_OBJECT

public:
    // A child of `window`, one pixel large and drawn as nothing.
    explicit Announcer(QWidget *window);

    // Says `message`, once, even if it was the last one said.
    void Say(const QString &message);
    QString Said() const { return said_; }

protected:
    void paintEvent(QPaintEvent *) override {}

private:
    QString said_;
};
