#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace relvo7 {

namespace {
// A window manager's frame: the borders and the title bar.
constexpr QSize kFrame(16, 48);
} // namespace

QRect ScreenArea(const QWidget* window)
{
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize FitSize(const QSize& wanted, const QRect& area)
{
    return wanted.boundedTo(area.size() - kFrame);
}

void KeepOnScreen(QWidget* window)
{
    const QRect area = ScreenArea(window);
    const QSize size = FitSize(window->size(), area);
    if (size != window->size())
        window->resize(size);
    if (!window->testAttribute(Qt::WA_Moved)) {
        // Centred on the screen, frame included (a dialog centred on a
        // larger owner would put its title bar above the screen).
        window->move(area.x() + std::max(0, (area.width() - size.width() - kFrame.width()) / 2),
                     area.y() + std::max(0, (area.height() - size.height() - kFrame.height()) / 2));
    } else {
        // The frame's top-left corner inside the area, the title bar first.
        const int x = std::clamp(window->x(), area.left(), std::max(area.left(), area.right() - size.width() - kFrame.width()));
        const int y = std::clamp(window->y(), area.top(), std::max(area.top(), area.bottom() - size.height() - kFrame.height()));
        window->move(x, y);
    }
}

} // namespace relvo7
