#include "views/pane_fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace pane_fonts {

namespace {

QString chooseFamily() {
    const QString preferred = QString::fromLatin1(kPreferredFamily);
    if (QFontDatabase::families().contains(preferred)) return preferred;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(system).fixedPitch()) return QFontInfo(system).family();
    for (const QString &family : QFontDatabase::families()) {
        if (QFontDatabase::isFixedPitch(family)) return family;
    }
    return system.family();  // nothing fixed-pitch installed: Qt's best guess
}

}  // namespace

QString fixedFamily() {
    static const QString family = chooseFamily();
    return family;
}

QFont fixedFont(int pixels) {
    QFont font(fixedFamily());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPixelSize(std::max(2, pixels + (pixels & 1)));
    // Whole-pixel advances keep every column on the same pixel grid.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

int pixelsForPoints(int points) {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return qRound(points * dpi / 72.0);
}

int zoomedPixels(int normalPixels, int zoomStep) {
    return std::max(6, normalPixels + 2 * zoomStep);
}

}  // namespace pane_fonts
