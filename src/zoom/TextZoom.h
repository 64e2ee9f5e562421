// Text zoom for a text box: Ctrl+= / Ctrl++ / Ctrl+- / Ctrl+0 and Ctrl+wheel.
#pragma once

#include <QFont>
#include <QObject>

class QLabel;
class QPlainTextEdit;
class QTextBlock;
class QTimer;

class TextZoom : public QObject
{
    Q_OBJECT

public:
    // The zoom steps in percent of the box's own font size.
    static constexpr int Steps[] = {75, 90, 100, 110, 125, 150, 175, 200};
    static constexpr int NormalStep = 2;

    explicit TextZoom(QPlainTextEdit *edit);

    int Percent() const { return Steps[step_]; }
    // The level shown briefly near the box's corner as it changes; null
    // until the box is first zoomed.
    QLabel *Level() const { return level_; }
    void ZoomIn() { SetStep(step_ + 1); }
    // A verse line of `block` that does not fit the box's width breaks at its
    // ideographic space, between its halves, not wherever the width ends;
    // laid out again only where it broke elsewhere. For a box that wraps.
    static void BreakBetweenHalves(const QTextBlock &block);
    void ZoomOut() { SetStep(step_ - 1); }
    void Reset() { SetStep(NormalStep); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetStep(int step);
    void ShowLevel();
    // The lines in view, broken between their halves, before they are drawn.
    void BreakLinesInView();

    QPlainTextEdit *edit_;
    QWidget *viewport_; // its viewport, kept: events still reach it while the box is destroyed
    QFont normal_; // the box's font at 100%, taken when it first zooms
    int step_ = NormalStep;
    int wheelDelta_ = 0;
    Qt::ScrollBarPolicy across_; // the box's own horizontal scroll bar policy
    QLabel *level_ = nullptr;
    QTimer *hideLevel_ = nullptr;
};
