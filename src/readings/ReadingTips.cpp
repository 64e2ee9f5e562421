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
        const Composition::Placement &placement = Composition::PlacementOf(edit_->document());
        const auto found = placement.At(start.position());
        const Composition::Formula *formula = found ? Composition::BuiltIn().Find(found->formula) : nullptr;
        // A formula's name in a verse, however the verse shortens it, is one
        // word: 六君 liù jūn → 六君子汤：its herbs.
        std::optional<std::pair<qsizetype, qsizetype>> word;
        const int block = start.block().position();
        if (formula && found->nameStart <= start.position() && start.position() < found->nameStart + found->nameLength)
            word = std::make_pair(qsizetype(found->nameStart - block), qsizetype(found->nameStart + found->nameLength - block));
        QStringList tip = Readings::Describe(start.block().text(), start.positionInBlock(), word).split(u'\n');
        if (formula) {
            // Its herbs, then what its directions add.
            QStringList herbs, directions;
            for (const Composition::Herb &herb : formula->herbs)
                (herb.adjunct ? directions : herbs) << herb.name;
            const QString name = placement.Text().mid(found->nameStart, found->nameLength);
            const QString what = (name == formula->name ? QString() : QStringLiteral(" → ") + formula->name)
                                 + u'：' + herbs.join(u'、')
                                 + (directions.isEmpty() ? QString() : QStringLiteral("；用法：") + directions.join(u'、'));
            if (word && !tip.first().isEmpty())
                tip.first() += what;
            else
                tip << name + what;
        }
        // Characters naming a formula whole (妊娠六合汤's 四物) are said once, as that formula.
        const bool whole = formula && found->start == found->nameStart && found->length == found->nameLength;
        if (found && !found->herbs.isEmpty() && !whole)
            tip << HerbsNamed(found->written, found->herbs);
        tip.removeAll(QString());
        return tip.join(u'\n');
    }
    return {};
}

QString ReadingTips::HerbsNamed(const QString &written, const QStringList &herbs)
{
    QStringList read;
    for (const QString &herb : herbs) {
        QStringList syllables;
        for (const Readings::Reading &reading : Readings::OfLine(herb))
            syllables << Readings::Syllable(reading.syllable);
        read << herb + u' ' + syllables.join(u' ');
    }
    return written + QStringLiteral(" → ") + read.join(u'、');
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
