// The text colours of errors and warnings, wherever a pane shows them (tree
// rows, the problems list, the document's line in the status bar), and the
// badges of the tree's rows.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

#include "model/problems.h"
#include "views/palette_colours.h"

// As given, on a light palette; on a dark one the same hue made readable
// on the palette's base colour.
inline QColor severityColour(varnel::Severity severity,
                             const QPalette &palette = QGuiApplication::palette()) {
    const QColor given =
        severity == varnel::Severity::error ? QColor(190, 0, 0) : QColor(160, 90, 0);
    if (!palette_colours::isDark(palette)) return given;
    return palette_colours::readableOn(given, palette.color(QPalette::Base));
}

// The fill of a row's badge, under a white glyph.
inline QColor badgeColour(varnel::Severity severity, bool dark) {
    const QColor given =
        severity == varnel::Severity::error ? QColor(200, 30, 30) : QColor(220, 140, 0);
    return dark ? palette_colours::backgroundFor(given, Qt::white) : given;
}
