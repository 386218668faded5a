#pragma once
// Puts a top-level window above the others, or back among them, while it is
// shown. QWidget::setWindowFlags would hide a shown window first: a modal
// dialog's loop ends on that hide, and the program with it when that dialog is
// the main window. The flag goes to the native window instead.
class QWidget;

namespace relvo7 {

void SetStaysOnTop(QWidget* window, bool onTop);

} // namespace relvo7
