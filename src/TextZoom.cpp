#include "TextZoom.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <iterator>

TextZoom::TextZoom(QPlainTextEdit *edit)
    : QObject(edit)
    , edit_(edit)
    , viewport_(edit->viewport())
{
    edit->installEventFilter(this);
    viewport_->installEventFilter(this);
}

void TextZoom::SetStep(int step)
{
    step = qBound(0, step, int(std::size(Steps)) - 1);
    if (step == step_)
        return;
    if (step_ == NormalStep)
        normal_ = edit_->font();
    step_ = step;
    if (step_ == NormalStep) {
        edit_->setFont(normal_);
        return;
    }
    // Zoom by character height: the fonts are given in pixels. A font given
    // in points (none of ours) is zoomed in points.
    QFont font = normal_;
    if (normal_.pixelSize() > 0)
        font.setPixelSize(qMax(1, qRound(normal_.pixelSize() * Steps[step_] / 100.0)));
    else
        font.setPointSizeF(normal_.pointSizeF() * Steps[step_] / 100.0);
    edit_->setFont(font);
}

bool TextZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (modifiers != Qt::ControlModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            ZoomIn();
            return true;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            ZoomOut();
            return true;
        case Qt::Key_0:
            Reset();
            return true;
        default:
            return false;
        }
    }
    if (watched == viewport_ && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier)) {
            wheelDelta_ = 0;
            return false;
        }
        // One step per notch of a wheel; a touchpad's small deltas add up.
        wheelDelta_ += wheel->angleDelta().y();
        while (wheelDelta_ >= 120) {
            wheelDelta_ -= 120;
            ZoomIn();
        }
        while (wheelDelta_ <= -120) {
            wheelDelta_ += 120;
            ZoomOut();
        }
        wheel->accept();
        return true;
    }
    return false;
}
