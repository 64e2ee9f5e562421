#include "ReadingTips.h"

#include "Readings.h"

#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolTip>

ReadingTips::ReadingTips(QPlainTextEdit *edit)
    : QObject(edit)
    , edit_(edit)
{
    edit->viewport()->installEventFilter(this);
}

QString ReadingTips::TipAt(const QPoint &at) const
{
    // The cursor position nearest the point lies before or after the
    // character under it: take the one whose box holds the point.
    const QTextCursor nearest = edit_->cursorForPosition(at);
    for (const int before : {0, 1}) {
        QTextCursor start = nearest;
        if (before && !start.movePosition(QTextCursor::PreviousCharacter))
            continue;
        QTextCursor end = start;
        if (start.atBlockEnd() || !end.movePosition(QTextCursor::NextCharacter))
            continue;
        const QRect left = edit_->cursorRect(start), right = edit_->cursorRect(end);
        if (left.top() != right.top() || at.y() < left.top() || at.y() > left.bottom()
            || at.x() < qMin(left.x(), right.x()) || at.x() >= qMax(left.x(), right.x()))
            continue;
        return Readings::Describe(start.block().text(), start.positionInBlock());
    }
    return {};
}

bool ReadingTips::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QString tip = TipAt(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, edit_->viewport());
    }
    return true;
}
