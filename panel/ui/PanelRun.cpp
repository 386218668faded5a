/*
 * Runs the panel dialog modally unless it closed during construction.
 */
#include "PanelRun.h"

#include "CCPL_RELVO7Dlg.h"

namespace relvo7::panel::ui {

int RunPanelWindow() {
    CCPL_RELVO7Dlg panel;
    if (!panel.isClosed()) panel.exec();
    return 0;
}

} // namespace relvo7::panel::ui
