#include "StaysOnTop.h"

#include <QWidget>
#include <QWindow>

namespace relvo7 {

void SetStaysOnTop(QWidget* window, bool onTop) {
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == window->windowFlags()) return;
    QWindow* native = window->windowHandle();
    if (!native || !window->testAttribute(Qt::WA_WState_Created)) {
        window->setWindowFlags(flags); // not created yet: nothing is hidden
        return;
    }
    window->overrideWindowFlags(flags); // the widget's own record, without re-creating the window
    native->setFlags(flags);
}

} // namespace relvo7
