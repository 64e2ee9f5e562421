#pragma once

#include <QString>

// A plain modal message: no icon, one OK button, centred over the active window.
void ShowMessage(const QString &text);
