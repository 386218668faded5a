#include "DialogOwner.h"

#include <QApplication>
#include <QWidget>

namespace relvo7 {

namespace {
// True when `window` is `ancestor` or one of its children's windows, at any depth.
bool ownedBy(const QWidget* window, const QWidget* ancestor)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

QWidget* DialogOwner()
{
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    const bool usable = active && active->isVisible() && active->windowType() != Qt::Popup &&
                        active->windowType() != Qt::ToolTip;
    // The window the operator works in, unless a modal window it does not belong to blocks it.
    if (usable && (!modal || ownedBy(active, modal)))
        return active;
    return modal ? modal : active;
}

} // namespace relvo7
