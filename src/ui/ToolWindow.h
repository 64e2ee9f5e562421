// What the reader's own windows have in common.
#pragma once

#include "WindowPlaces.h"

#include <QAccessible>
#include <QDialog>
#include <QFont>

// Makes `window` a window of its owner, not modal, with a title bar and a
// close button, titled `title` for the eye and for screen readers.
inline void SetUpToolWindow(QDialog *window, const QString &objectName, const QString &title, QSize size)
{
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    window->setAccessibleName(title);
    window->setModal(false);
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->resize(size);
}

// `family` at `pixels` pixels: the reader's fonts are given in pixels.
inline QFont Face(const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    return font;
}

// Gives `window` and each widget in it that has no font of its own `family`
// at `pixels` pixels. Widgets do not take their parent's font while a style
// sheet is in force, so each is given it.
inline void SetWindowFont(QWidget *window, const QString &family, int pixels)
{
    const QFont font = Face(family, pixels);
    window->setFont(font);
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        if (!widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(font);
}

// Shows `window` (again) in front: when it was hidden, where it was on this
// screen, else beside its owner where the screen has room (see
// WindowPlaces.h). Made the active window unless `activate` is false: then
// the window it belongs to keeps the keyboard. `fit` sizes it to its content
// before it is placed: resized once shown, before the window manager has
// framed it, a window is put where its frame was meant to be by its inner
// corner instead.
inline void ShowBesideOwner(QWidget *window, bool activate = true, const std::function<void()> &fit = {})
{
    if (!window->isVisible())
        if (QWidget *owner = window->parentWidget())
            ToolPlaces::Of(owner)->Place(window, fit);
    window->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    window->show();
    window->raise();
    if (activate)
        window->activateWindow();
}

// `text` as a label shows it, so that a file path in it breaks, where it
// must, only after a folder's separator: never after a drive's colon, which
// would leave `C:` alone at a line's end (a word joiner, U+2060, holds it to
// what follows; a zero-width space, U+200B, lets a line end after a
// backslash). The label's accessible name is the text itself.
inline QString PathBreaks(const QString &text)
{
    QString shown;
    shown.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        shown += text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (text[i] == u':' && (next == u'\\' || next == u'/'))
            shown += QChar(0x2060);
        else if (text[i] == u'\\' && !next.isNull())
            shown += QChar(0x200B);
    }
    return shown;
}

// Says `message` to a screen reader without moving the focus: as the new
// description of `widget`, which has the focus; screen readers read out a
// change of the focused control's description. Cleared first, so that the
// same message twice is said twice.
inline void SayAsDescription(QWidget *widget, const QString &message)
{
    for (const QString &description : {QString(), message}) {
        widget->setAccessibleDescription(description);
        QAccessibleEvent changed(widget, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}
