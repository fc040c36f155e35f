// Colours that follow the palette. A palette is dark when its window
// colour's lightness is below 128: then every fixed colour of the panes
// (problem text, badges, the selected item's bytes, the hex captions) is
// replaced by a variant of the same hue whose text contrast is at least
// 4.5:1. On a light palette the fixed colours stay exactly as they are.
#pragma once

#include <QColor>
#include <QPalette>

namespace palette_colours {

inline constexpr double kMinContrast = 4.5;

bool isDark(const QPalette &palette);

// The contrast ratio of two colours (1 to 21), from their relative
// luminance as the web accessibility guidelines define it.
double contrast(const QColor &a, const QColor &b);

// `hue` made lighter or darker (hue and saturation kept) until it reads on
// `background` with at least kMinContrast; unchanged when it already does.
QColor readableOn(const QColor &hue, const QColor &background);

// A background of `hue` made darker (or lighter) until `text` reads on it.
QColor backgroundFor(const QColor &hue, const QColor &text);

// A dark palette for trying the panes on (screenshots, tests): grey
// window, near-black base, light text.
QPalette darkPalette();

}  // namespace palette_colours
