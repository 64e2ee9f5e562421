// Standard controls whose events differ from the nearest Qt widget's signals.
#pragma once

#include <QLabel>
#include <QListWidget>

// A label that reports a click: a left-button press and release on it.
class TLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void OnClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed_ = false;
};

// A list box that reports OnClick once for every selection the user makes:
// a click on an item (the selected one too; each click of a double click), a
// press-drag-release that ends on another item, or a keyboard move of the
// selection.
class TListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TListBox(QWidget *parent = nullptr);

signals:
    void OnClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SelectionChanged();
    void StartPress(const QMouseEvent *event);

    bool pressed_ = false;
    bool changedWhilePressed_ = false;
};
