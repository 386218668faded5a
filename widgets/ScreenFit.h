#pragma once
// Keeps a top-level window usable on a small screen (a plant PC's 1024 x 768):
// no larger than the available area of its screen, with room for the frame
// and the title bar, so that the window opens inside the screen with its
// title bar and buttons reachable. Windows call it once before they are shown.
#include <QRect>
#include <QSize>

class QWidget;

namespace relvo7 {

// The available area (without panels and docks) of the window's screen, or
// of the primary screen.
QRect ScreenArea(const QWidget* window);
// wanted, cut down to the area less a frame and title bar.
QSize FitSize(const QSize& wanted, const QRect& area);
// Resizes the window to fit the area (it keeps its size when it fits) and
// places it inside the area: centred when it has no place yet, else moved
// just enough that its frame and title bar are inside.
void KeepOnScreen(QWidget* window);

} // namespace relvo7
