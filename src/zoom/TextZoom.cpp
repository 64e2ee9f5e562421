#include "TextZoom.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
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

void TextZoom::BreakBetweenHalves(const QTextBlock &block)
{
    QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() != 2)
        return;
    const QString text = block.text();
    const int space = int(text.indexOf(QChar(0x3000)));
    const QTextLine first = layout->lineAt(0);
    if (space <= 0 || space + 1 >= text.size() || first.textLength() == space + 1)
        return;
    // As the box's own layout makes its lines, with the break moved: the
    // second half must fit a line of its own, so that the block keeps its
    // height and nothing below it moves.
    const QPointF origin = first.position();
    const qreal width = first.width();
    // Lays the block out again, its first line `columns` characters long
    // (0: as wide as the box allows); the number of lines made.
    const auto lay = [&](int columns) {
        layout->beginLayout();
        qreal y = origin.y();
        int lines = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            if (lines == 0 && columns > 0)
                line.setNumColumns(columns, width);
            else
                line.setLineWidth(width);
            line.setPosition(QPointF(origin.x(), y));
            y += line.height();
            ++lines;
        }
        layout->endLayout();
        return lines;
    };
    // A half wider than the box: the box's own breaks, as they were.
    if (lay(space + 1) != 2 || layout->lineAt(1).naturalTextWidth() > width)
        lay(0);
}

void TextZoom::BreakLinesInView()
{
    if (step_ == NormalStep || edit_->lineWrapMode() == QPlainTextEdit::NoWrap)
        return;
    QAbstractTextDocumentLayout *layout = edit_->document()->documentLayout();
    const int height = viewport_->height();
    for (QTextBlock block = edit_->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // laid out, if it was not yet
        BreakBetweenHalves(block);
        if (edit_->cursorRect(QTextCursor(block)).top() > height)
            break;
    }
}

void TextZoom::ShowLevel()
{
    // Above the box, on the window, clear of the text; inside the box's
    // corner only where the box has no room above it.
    QWidget *over = edit_->window();
    if (!level_) {
        level_ = new QLabel(over);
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
    const QPoint corner = viewport_->mapTo(over, QPoint(viewport_->width(), 0));
    const QPoint above = edit_->mapTo(over, QPoint(0, 0));
    if (above.y() >= level_->height() + 1)
        level_->move(corner.x() - level_->width(), above.y() - level_->height() - 1);
    else
        level_->move(corner.x() - level_->width() - 6, corner.y() + 6);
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
    if (watched == viewport_ && event->type() == QEvent::Paint)
        BreakLinesInView();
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
