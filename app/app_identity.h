// What every window of the program shows or keeps under the same name: the
// settings' organisation and application names and the program's icon.
#pragma once

#include <QIcon>
#include <QString>

namespace app {

// Where the recent-file list and the other settings are kept.
QString organisationName();
QString applicationName();

// The program's icon, drawn once.
QIcon appIcon();

}  // namespace app
