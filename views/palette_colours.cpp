#include "views/palette_colours.h"

#include <cmath>

namespace palette_colours {

namespace {

double channel(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Steps the HSL lightness of `hue` towards white or black until `accept`
// holds; the last step (white or black) always does for a sane pair.
template <typename Accept>
QColor shift(const QColor &hue, bool lighter, Accept accept) {
    const QColor hsl = hue.toHsl();
    for (int l = hsl.lightness(); l >= 0 && l <= 255; l += lighter ? 4 : -4) {
        const QColor candidate =
            QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), l, hue.alpha()).toRgb();
        if (accept(candidate)) return candidate;
    }
    return lighter ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace

bool isDark(const QPalette &palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

double contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &hue, const QColor &background) {
    if (contrast(hue, background) >= kMinContrast) return hue;
    const bool lighter = luminance(background) < 0.18;
    return shift(hue, lighter,
                 [&](const QColor &c) { return contrast(c, background) >= kMinContrast; });
}

QColor backgroundFor(const QColor &hue, const QColor &text) {
    if (contrast(hue, text) >= kMinContrast) return hue;
    const bool lighter = luminance(text) < 0.18;
    return shift(hue, lighter, [&](const QColor &c) { return contrast(c, text) >= kMinContrast; });
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(53, 53, 53), base(30, 30, 30), text(230, 230, 230);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Link, QColor(100, 160, 255));
    p.setColor(QPalette::Highlight, QColor(42, 110, 200));
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(127, 127, 127));
    return p;
}

}  // namespace palette_colours
