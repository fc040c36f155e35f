// The text colours of errors and warnings, wherever a pane shows them (tree
// rows, the problems list, the document's line in the status bar).
#pragma once

#include <QColor>

#include "model/problems.h"

inline QColor severityColour(varnel::Severity severity) {
    return severity == varnel::Severity::error ? QColor(190, 0, 0) : QColor(160, 90, 0);
}
