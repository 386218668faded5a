#pragma once
// The window that owns a message box or a chooser: the window the operator
// works in (the database or parameters window, a modal dialog), so the box
// comes up in front of it and that window stays in front after OK. The panel
// runs modally the whole time, so "the active modal widget" alone would name
// the panel for every question and raise it over the window that asked.
class QWidget;

namespace relvo7 {

// The active window when it is a normal window of ours, else the active modal
// widget, else none. Window thread only.
QWidget* DialogOwner();

} // namespace relvo7
