// The font of the hex and detail panes: fixed-pitch, with Chinese
// characters exactly two columns wide, so that the hex columns and the
// colons of the detail text line up at every size.
#pragma once

#include <QFont>
#include <QString>

namespace pane_fonts {

inline constexpr char kPreferredFamily[] = "Noto Sans Mono CJK SC";

// The preferred family when installed; else the system's fixed font when
// it really is fixed-pitch; else the first fixed-pitch family there is.
QString fixedFamily();

// That family, `pixels` high, rounded up to an even number: a Chinese
// character is then exactly two Latin columns wide after hinting.
QFont fixedFont(int pixels);

// A size in points as pixels on the primary screen (96 dots per inch
// without one).
int pixelsForPoints(int points);

// The size of a pane's text after `zoomStep` steps from its normal size;
// each step is two pixels.
int zoomedPixels(int normalPixels, int zoomStep);

// Zoom steps (Ctrl++ / Ctrl+-), within these bounds; 0 is the normal size.
inline constexpr int kMinZoom = -5;
inline constexpr int kMaxZoom = 20;

}  // namespace pane_fonts
