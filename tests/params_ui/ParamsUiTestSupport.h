#pragma once
// What the parameters-dialog tests share: the shell fixture (scripted prompt,
// choosers and password, a temporary profile), typing into the grid's value
// editor as a user does, and waiting for a transfer of the dialog to end.
#include "CSettDevDlg.h"
#include "ParameterGrid.h"
#include "ParameterGridModel.h"
#include "settings/ShellTestFixture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

namespace relvo7::params::ui::testing {

// The open value editor of the grid, if any.
inline QLineEdit* openEditor(ParameterGrid& grid)
{
    for (QLineEdit* e : grid.view()->viewport()->findChildren<QLineEdit*>(QStringLiteral("valueEditor")))
        if (e->isVisible())
            return e;
    return nullptr;
}

// Opens the value editor of a register, types text and presses Enter.
// Returns the editor still open afterwards (refused), or nullptr (closed).
inline QLineEdit* typeValue(ParameterGrid& grid, int reg, const QString& text)
{
    const QModelIndex index = grid.model()->indexOf(reg);
    grid.selectRegister(reg);
    grid.view()->edit(index);
    QLineEdit* editor = openEditor(grid);
    if (!editor)
        return nullptr;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return openEditor(grid);
}

// Waits (at most 30 s) for the dialog's next transfer to end.
inline bool waitTransfer(QSignalSpy& finished, int count = 1)
{
    return QTest::qWaitFor([&] { return finished.count() >= count; }, 30000);
}

} // namespace relvo7::params::ui::testing
