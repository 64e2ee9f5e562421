// Colours the reader's own drawing uses beside those the style sheet sets in
// the palette (resources/Sky.qss), and the measure they are held to: the
// contrast of text on its background, as WCAG 2 defines it; body text needs
// 4.5:1.
#pragma once

#include <QColor>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace Colours {

// Text on the reader's own light tints, whatever the system's colours.
inline const QColor DarkText{0x10, 0x20, 0x2e};
// A match marked in a row (a find's result): dark text on a soft yellow, the
// same on a current row as on any other.
inline const QColor MarkBackground{0xff, 0xe0, 0x80};

// The contrast of two colours, 1 (the same) to 21 (black on white).
inline double Contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text of less weight than `text` on `background` (a category beside a name):
// drawn nearer the background, never below 4.5:1.
inline QColor Secondary(const QColor &text, const QColor &background)
{
    for (double share = 0.35; share > 0; share -= 0.05) {
        const QColor mixed = QColor::fromRgbF(float(text.redF() + (background.redF() - text.redF()) * share),
                                              float(text.greenF() + (background.greenF() - text.greenF()) * share),
                                              float(text.blueF() + (background.blueF() - text.blueF()) * share));
        if (Contrast(mixed, background) >= 4.5)
            return mixed;
    }
    return text;
}

} // namespace Colours
