#include "TextAccessibility.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

QAccessibleInterface *PlainTexts(const QString &, QObject *object)
{
    auto *edit = qobject_cast<QPlainTextEdit *>(object);
    return edit ? new PlainTextAccessible(edit) : nullptr;
}

} // namespace

PlainTextAccessible::PlainTextAccessible(QPlainTextEdit *edit)
    : QAccessibleWidget(edit, QAccessible::EditableText)
{
}

void PlainTextAccessible::Install(const QList<QPlainTextEdit *> &made)
{
    static const bool installed = (QAccessible::installFactory(PlainTexts), true);
    Q_UNUSED(installed);
    // An interface asked for before is Qt's own, kept until it goes.
    for (QPlainTextEdit *edit : made) {
        const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(edit));
        if (!dynamic_cast<PlainTextAccessible *>(QAccessible::accessibleInterface(id)))
            QAccessible::deleteAccessibleInterface(id);
    }
}

QPlainTextEdit *PlainTextAccessible::Edit() const
{
    return static_cast<QPlainTextEdit *>(widget());
}

void *PlainTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString PlainTextAccessible::text(QAccessible::Text type) const
{
    return type == QAccessible::Value ? Edit()->toPlainText() : QAccessibleWidget::text(type);
}

void PlainTextAccessible::setText(QAccessible::Text type, const QString &text)
{
    if (type != QAccessible::Value)
        return QAccessibleWidget::setText(type, text);
    if (!Edit()->isReadOnly())
        Edit()->setPlainText(text);
}

QAccessible::State PlainTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.selectableText = true;
    if (Edit()->isReadOnly())
        state.readOnly = true;
    else
        state.editable = true;
    return state;
}

void PlainTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    const QTextCursor cursor = Edit()->textCursor();
    const bool has = selectionIndex == 0 && cursor.hasSelection();
    *startOffset = has ? cursor.selectionStart() : 0;
    *endOffset = has ? cursor.selectionEnd() : 0;
}

int PlainTextAccessible::selectionCount() const
{
    return Edit()->textCursor().hasSelection() ? 1 : 0;
}

void PlainTextAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void PlainTextAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor cursor = Edit()->textCursor();
    cursor.clearSelection();
    Edit()->setTextCursor(cursor);
}

void PlainTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    const int count = characterCount();
    if (selectionIndex != 0 || startOffset < 0 || endOffset < 0 || startOffset > count || endOffset > count)
        return;
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    Edit()->setTextCursor(cursor);
}

int PlainTextAccessible::cursorPosition() const
{
    return Edit()->textCursor().position();
}

void PlainTextAccessible::setCursorPosition(int position)
{
    if (position < 0 || position > characterCount())
        return;
    QTextCursor cursor = Edit()->textCursor();
    cursor.setPosition(position);
    Edit()->setTextCursor(cursor);
}

QString PlainTextAccessible::text(int startOffset, int endOffset) const
{
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    // Blocks end in a paragraph separator in the document, in a newline in
    // the text the box gives.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

int PlainTextAccessible::characterCount() const
{
    return std::max(0, Edit()->document()->characterCount() - 1);
}

bool PlainTextAccessible::LineAt(int offset, int *start, int *end) const
{
    const QTextDocument *document = Edit()->document();
    if (offset < 0 || offset > characterCount())
        return false;
    const QTextBlock block = document->findBlock(offset);
    if (!block.isValid())
        return false;
    const QTextLayout *layout = block.layout();
    const int inBlock = offset - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    if (!line.isValid()) {
        // Not laid out yet: the block is the line.
        *start = block.position();
        *end = block.position() + block.length() - 1;
    } else {
        *start = block.position() + line.textStart();
        *end = std::min(*start + line.textLength(), block.position() + block.length() - 1);
    }
    return true;
}

QString PlainTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                          int *endOffset) const
{
    if (boundary != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
    // The offset past the end belongs to the last line.
    if (offset == characterCount() && offset > 0)
        --offset;
    if (!LineAt(offset, startOffset, endOffset)) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return text(*startOffset, *endOffset);
}

QString PlainTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                              int *endOffset) const
{
    if (boundary != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundary, startOffset, endOffset);
    int start = 0, end = 0;
    if (!LineAt(std::min(offset, characterCount()), &start, &end) || start == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    return textAtOffset(start - 1, boundary, startOffset, endOffset);
}

QString PlainTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                                             int *endOffset) const
{
    if (boundary != QAccessible::LineBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundary, startOffset, endOffset);
    int start = 0, end = 0;
    if (!LineAt(offset, &start, &end) || end >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // The next line begins where this one ends, or past the block's
    // separator when this one ends its block.
    const QTextBlock block = Edit()->document()->findBlock(start);
    const bool endsBlock = end == block.position() + block.length() - 1;
    return textAtOffset(endsBlock ? end + 1 : end, boundary, startOffset, endOffset);
}

QRect PlainTextAccessible::characterRect(int offset) const
{
    QPlainTextEdit *edit = Edit();
    if (offset < 0 || offset >= characterCount())
        return {};
    const QTextBlock block = edit->document()->findBlock(offset);
    const QTextLayout *layout = block.layout();
    const int inBlock = offset - block.position();
    const QTextLine line = layout ? layout->lineForTextPosition(inBlock) : QTextLine();
    if (!line.isValid())
        return {};
    // The caret before the character is where the box draws it: its top,
    // height and left edge; the next caret place on the line its right one.
    QTextCursor at(edit->document());
    at.setPosition(offset);
    const QRect caret = edit->cursorRect(at);
    const qreal left = line.cursorToX(inBlock);
    const qreal right = inBlock + 1 < line.textStart() + line.textLength() + 1 ? line.cursorToX(inBlock + 1) : left;
    const int width = std::max(1, qRound(qAbs(right - left)));
    const QRect drawn(caret.x() + qRound(std::min(left, right) - left), caret.y(), width, caret.height());
    return QRect(edit->viewport()->mapToGlobal(drawn.topLeft()), drawn.size());
}

int PlainTextAccessible::offsetAtPoint(const QPoint &point) const
{
    QPlainTextEdit *edit = Edit();
    const QPoint inView = edit->viewport()->mapFromGlobal(point);
    if (!edit->viewport()->rect().contains(inView) || characterCount() == 0)
        return -1;
    // The caret place nearest the point lies before or after the character
    // under it.
    const int near = edit->cursorForPosition(inView).position();
    for (const int offset : {near - 1, near})
        if (characterRect(offset).contains(point))
            return offset;
    return -1;
}

void PlainTextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    QPlainTextEdit *edit = Edit();
    const QRect view(edit->viewport()->mapToGlobal(QPoint(0, 0)), edit->viewport()->size());
    const QRect first = characterRect(startIndex), last = characterRect(std::max(startIndex, endIndex - 1));
    if (first.isValid() && view.contains(first) && (!last.isValid() || view.contains(last)))
        return;
    // The box scrolls by drawn lines: the one holding the start at the top.
    const QTextBlock block = edit->document()->findBlock(std::clamp(startIndex, 0, characterCount()));
    if (!block.isValid())
        return;
    const QTextLayout *layout = block.layout();
    const QTextLine line = layout ? layout->lineForTextPosition(startIndex - block.position()) : QTextLine();
    edit->verticalScrollBar()->setValue(block.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0));
}

QString PlainTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // One face and size throughout.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void PlainTextAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void PlainTextAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void PlainTextAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    const int count = characterCount();
    if (Edit()->isReadOnly() || startOffset < 0 || endOffset < startOffset || endOffset > count)
        return;
    QTextCursor cursor(Edit()->document());
    cursor.setPosition(startOffset);
    cursor.setPosition(endOffset, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
