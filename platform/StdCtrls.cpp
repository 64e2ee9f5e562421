#include "StdCtrls.h"

#include <QMouseEvent>

void TLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
}

void TLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit OnClick();
}

TListBox::TListBox(QWidget *parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::itemSelectionChanged, this, &TListBox::SelectionChanged);
}

void TListBox::SelectionChanged()
{
    if (pressed_)
        changedWhilePressed_ = true; // reported once, at the release
    else
        emit OnClick(); // keyboard: arrows, Home/End, type-ahead
}

void TListBox::StartPress(const QMouseEvent *event)
{
    pressed_ = event->button() == Qt::LeftButton;
    changedWhilePressed_ = false;
}

void TListBox::mousePressEvent(QMouseEvent *event)
{
    StartPress(event);
    QListWidget::mousePressEvent(event);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    StartPress(event); // the second press of a double click
    QListWidget::mouseDoubleClickEvent(event);
}

void TListBox::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    const QListWidgetItem *under = itemAt(event->position().toPoint());
    if (changedWhilePressed_ || (under && under->isSelected()))
        emit OnClick();
    changedWhilePressed_ = false;
}

// The meta-object code with the code of its classes: start-up runs both.
#include "moc_StdCtrls.cpp"
