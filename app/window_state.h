// The main window's size and place: at most 90 % of the available screen
// the first time, as the user left it afterwards.
#pragma once

#include <QRect>
#include <QSize>

class QMainWindow;

namespace app {

// The size the main window was designed for, shrunk to 90 % of `available`
// in each direction where the screen is smaller.
QSize firstWindowSize(const QRect &available);

// Puts the window where it was when last closed, or, the first time, at
// firstWindowSize() in the middle of its screen.
void restoreMainWindow(QMainWindow &window);
void saveMainWindow(const QMainWindow &window);

}  // namespace app
