// The main window's size and place: at most 90 % of the available screen
// the first time, as the user left it afterwards; the problems list's
// height likewise.
#pragma once

#include <QRect>
#include <QSize>

class QMainWindow;

namespace app {

// The size the main window was designed for, shrunk to 90 % of `available`
// in each direction where the screen is smaller.
QSize firstWindowSize(const QRect &available);

// Puts the window where it was when last closed, or, the first time, at
// firstWindowSize() in the middle of its screen, its frame included once it
// is shown (the frame's width is known then).
void restoreMainWindow(QMainWindow &window);
void saveMainWindow(const QMainWindow &window);

// The height the user last dragged a document's problems list to, in
// pixels; 0 when never.
int savedProblemsHeight();
void saveProblemsHeight(int height);

}  // namespace app
