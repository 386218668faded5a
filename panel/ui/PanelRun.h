#pragma once
// The start-up's last step: the monitoring panel, run modally (the program's
// normal run; the demo run is demo/ui/DemoRun.h).
namespace relvo7::panel::ui {

// The panel with the user's settings; returns when it has closed.
int RunPanelWindow();

} // namespace relvo7::panel::ui
