#include "DialogOwner.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace relvo7 {

namespace {
bool usableWindow(const QWidget* w)
{
    return w && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip;
}

// The window the last box or chooser was given to.
QPointer<QWidget>& lastOwner()
{
    static QPointer<QWidget> window;
    return window;
}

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
    // Right after a chooser closes the window system has not yet given the
    // focus back to the window that opened it, and no window is active: the
    // window the chooser belonged to still stands for it (else the box would
    // go to the modal panel and raise it over that window).
    if (!usableWindow(active) && usableWindow(lastOwner()))
        active = lastOwner();
    QWidget* modal = QApplication::activeModalWidget();
    // The window the operator works in, unless a modal window it does not belong to blocks it.
    QWidget* owner = usableWindow(active) && (!modal || ownedBy(active, modal)) ? active : modal ? modal : active;
    lastOwner() = owner;
    return owner;
}

} // namespace relvo7
