#include "TextZoom.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <iterator>

TextZoom::TextZoom(QPlainTextEdit *edit)
    : QObject(edit)
    , edit_(edit)
    , viewport_(edit->viewport())
    , across_(edit->horizontalScrollBarPolicy())
{
    edit->installEventFilter(this);
    viewport_->installEventFilter(this);
}

void TextZoom::SetStep(int step)
{
    step = qBound(0, step, int(std::size(Steps)) - 1);
    if (step != step_) {
        if (step_ == NormalStep)
            normal_ = edit_->font();
        step_ = step;
        // A box that does not wrap can be scrolled across while zoomed in, so
        // that no line is cut off; at its own size it is as it was.
        if (edit_->lineWrapMode() == QPlainTextEdit::NoWrap)
            edit_->setHorizontalScrollBarPolicy(step_ > NormalStep ? Qt::ScrollBarAsNeeded : across_);
        // Zoom by character height: the fonts are given in pixels. A font
        // given in points (none of ours) is zoomed in points.
        QFont font = normal_;
        if (step_ != NormalStep) {
            if (normal_.pixelSize() > 0)
                font.setPixelSize(qMax(1, qRound(normal_.pixelSize() * Steps[step_] / 100.0)));
            else
                font.setPointSizeF(normal_.pointSizeF() * Steps[step_] / 100.0);
        }
        edit_->setFont(font);
    }
    // At the ends too, so that the user sees why nothing changed.
    ShowLevel();
}

void TextZoom::ShowLevel()
{
    if (!level_) {
        level_ = new QLabel(edit_);
        level_->setObjectName(QStringLiteral("ZoomLevel"));
        level_->setStyleSheet(QStringLiteral("QLabel { background: rgba(40, 40, 40, 200); color: white; "
                                             "border-radius: 4px; padding: 2px 8px; font-size: 15px; }"));
        level_->setAttribute(Qt::WA_TransparentForMouseEvents);
        hideLevel_ = new QTimer(this);
        hideLevel_->setSingleShot(true);
        hideLevel_->setInterval(1200);
        connect(hideLevel_, &QTimer::timeout, level_, &QLabel::hide);
    }
    level_->setText(QStringLiteral("%1%").arg(Percent()));
    level_->adjustSize();
    // In the viewport's upper right corner, clear of the scroll bar.
    const QRect view = viewport_->geometry();
    level_->move(view.right() - level_->width() - 6, view.top() + 6);
    level_->show();
    level_->raise();
    hideLevel_->start();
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
