// What the reader's own windows (find, practice) have in common.
#pragma once

#include <QAccessible>
#include <QDialog>
#include <QFont>
#include <QScreen>

#include <algorithm>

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

// Puts `window` beside `owner`, on the side of the screen with more room, so
// that the owner's text stays in view; where neither side has room, at
// `otherwise` (the window's top left). Either way it is kept on the screen.
inline void PlaceBeside(QWidget *window, const QWidget *owner, QPoint otherwise)
{
    const QScreen *screen = owner->screen();
    if (!screen)
        return window->move(otherwise);
    const QRect room = screen->availableGeometry();
    const QRect frame = owner->frameGeometry();
    // The title bar and borders, taken from the owner's while the window has none.
    const QSize margins = frame.size() - owner->geometry().size();
    const QSize size = window->size() + margins;
    const int left = frame.left() - room.left(), right = room.right() - frame.right();
    QPoint at = otherwise;
    if (std::max(left, right) >= size.width())
        at = QPoint(right >= left ? frame.right() + 1 : frame.left() - size.width(), frame.top());
    // Within the screen (a window's position is its frame's), its top left
    // corner first.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
    at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - size.height())));
    window->move(at);
}

// Shows `window` (again) in front: when it was hidden, beside its owner where
// the screen has room, else centred over it.
inline void ShowBesideOwner(QWidget *window)
{
    if (!window->isVisible())
        if (const QWidget *owner = window->parentWidget())
            PlaceBeside(window, owner, owner->geometry().center() - QPoint(window->width() / 2, window->height() / 2));
    window->show();
    window->raise();
    window->activateWindow();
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
