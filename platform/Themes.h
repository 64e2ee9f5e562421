// The style manager: the program's visual styles are Qt style sheets carried
// as resources under :/styles/, one file per style, named after the style.
#pragma once

#include <QString>

class TStyleManager
{
public:
    // Applies the named style to the whole application. If there is no such
    // style, shows an error box naming it (when asked to) and leaves the
    // default look in place. Returns whether the style was applied.
    static bool TrySetStyle(const QString &name, bool showErrorDialog = true);
};
