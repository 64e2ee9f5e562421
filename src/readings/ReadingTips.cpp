#include "ReadingTips.h"

#include "Placement.h"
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
        QString tip = Readings::Describe(start.block().text(), start.positionInBlock());
        const QString herbs = CompositionAt(start.position());
        if (!herbs.isEmpty())
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + herbs;
        return tip;
    }
    return {};
}

QString ReadingTips::CompositionAt(int position) const
{
    const Composition::Placement &placement = Composition::PlacementOf(edit_->document());
    const auto found = placement.At(position);
    if (!found)
        return {};
    const auto read = [](const QString &name) {
        QStringList syllables;
        for (const Readings::Reading &reading : Readings::OfLine(name))
            syllables << Readings::Syllable(reading.syllable);
        return name + u' ' + syllables.join(u' ');
    };
    QStringList lines;
    if (!found->herbs.isEmpty()) {
        QStringList herbs;
        for (const QString &herb : found->herbs)
            herbs << read(herb);
        lines << found->written + QStringLiteral(" → ") + herbs.join(u'、');
    }
    if (const Composition::Formula *formula = Composition::BuiltIn().Find(found->formula)) {
        QStringList herbs;
        for (const Composition::Herb &herb : formula->herbs)
            herbs << herb.name;
        const QString name = placement.Text().mid(found->nameStart, found->nameLength);
        lines << QStringLiteral("%1 → %2：%3").arg(name, formula->name, herbs.join(u'、'));
    }
    return lines.join(u'\n');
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
