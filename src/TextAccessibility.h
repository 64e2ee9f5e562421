// What assistive technology is told of the reader's text boxes: their text,
// caret and selection as Qt tells it, and the place of each character on
// screen as it is drawn, scrolled and zoomed, so that a magnifier follows the
// caret and a mouse review reads the character under the pointer.
#pragma once

#include <QAccessibleWidget>

class QPlainTextEdit;

class PlainTextAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface
{
public:
    explicit PlainTextAccessible(QPlainTextEdit *edit);

    // Makes every plain-text box's accessible interface one of these, from
    // its next query on (an interface made before is replaced).
    static void Install(const QList<QPlainTextEdit *> &made);

    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text type, const QString &text) override;
    QAccessible::State state() const override;

    // Selection and caret.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;

    // Text: a line is a line as drawn, wrapped or not.
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override;
    int characterCount() const override;

    // Where the characters are on screen, in the screen's logical pixels.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int *startOffset, int *endOffset) const override;

    // Editing, where the box is not read-only.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override;
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    QPlainTextEdit *Edit() const;
    // The drawn line holding `offset`: its first offset and the one past
    // its last character (a block's separator is of no line, as Qt's own
    // boxes tell it).
    bool LineAt(int offset, int *start, int *end) const;
};
