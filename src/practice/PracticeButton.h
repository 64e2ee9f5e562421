// A button of the practice window: never the default (Enter belongs to the
// field), named for a screen reader by its text.
#pragma once

#include <QPushButton>

inline QPushButton *PracticeButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false); // Enter belongs to the field
    button->setAccessibleName(text);
    return button;
}
