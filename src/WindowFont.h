// Fonts for the reader's own windows.
#pragma once

#include <QFont>
#include <QWidget>

// Gives `window` and each widget in it that has no font of its own `family`
// at `pixels` pixels. Widgets do not take their parent's font while a style
// sheet is in force, so each is given it.
inline void SetWindowFont(QWidget *window, const QString &family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    window->setFont(font);
    const auto widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        if (!widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(font);
}
