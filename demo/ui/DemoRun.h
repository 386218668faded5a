#pragma once
// The demo run ("-demo"), started by the program instead of the start-up
// sequence: the monitoring panel against the simulated relay.
namespace relvo7::panel::ui {

// A simulated relay on a free loopback port, connected at once, recording
// every second into a throw-away folder that starts with a generated earlier
// day (DemoSession). Nothing is written to the user's profile or database
// folder. Returns when the panel has closed.
int RunDemoPanel();

} // namespace relvo7::panel::ui
