/*
 * Shows Qt's open, save, directory and colour dialogs for FileDialogs requests, each parented by
 * DialogOwner(). Every method hands its dialog to RunOnGuiThread in a lambda that writes a local
 * captured by reference, and then returns that local. A cancelled dialog leaves the local empty.
 * The save dialog is built by hand so that its default suffix follows the chosen filter.
 */
#include "QtFileDialogs.h"

#include "DialogOwner.h"
#include "GuiThread.h"
#include "SaveFileName.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>

namespace relvo7 {

QString QtFileDialogs::openFileName(const FileDialogRequest& r)
{
    QString result;
    RunOnGuiThread([&] { result = QFileDialog::getOpenFileName(DialogOwner(), r.caption, r.directory, r.filter); });
    return result;
}

// The dialog adds the picked filter's extension to a name typed without one
// before it asks about replacing a file, so its question covers the name
// written; switching the filter also changes the extension of the name shown.
static QString runSaveDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(DialogOwner(), r.caption, r.directory, r.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The default suffix comes from the first ';;'-separated filter, or from r.defaultSuffix when
    // that filter yields no extension.
    const QString first = filterExtension(r.filter.section(QStringLiteral(";;"), 0, 0));
    dialog.setDefaultSuffix(first.isEmpty() ? r.defaultSuffix : first);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &r](const QString& filter) {
        const QString extension = filterExtension(filter);
        const QString before = dialog.defaultSuffix();
        dialog.setDefaultSuffix(extension.isEmpty() ? r.defaultSuffix : extension);
        const QStringList names = dialog.selectedFiles();
        // The name is only rewritten when exactly one name is selected and the new filter has an
        // extension.
        if (names.size() != 1 || extension.isEmpty()) return;
        const QFileInfo name(names.front());
        // Only a suffix equal to the previous default is swapped, case-insensitively: 'Report.CSV'
        // with default csv becomes 'Report.txt' on a txt filter, while a name typed with some
        // other extension stays as it is.
        if (!before.isEmpty() && name.suffix().compare(before, Qt::CaseInsensitive) == 0)
            dialog.selectFile(name.completeBaseName() + QLatin1Char('.') + extension);
    });
    if (dialog.exec() != QDialog::Accepted) return {};
    if (r.selectedFilter) *r.selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().value(0);
}

QString QtFileDialogs::saveFileName(const FileDialogRequest& r)
{
    QString result;
    RunOnGuiThread([&] { result = runSaveDialog(r); });
    return result;
}

QString QtFileDialogs::existingDirectory(const FileDialogRequest& r)
{
    QString result;
    RunOnGuiThread([&] { result = QFileDialog::getExistingDirectory(DialogOwner(), r.caption, r.directory); });
    return result;
}

std::optional<std::uint32_t> QtFileDialogs::chooseColor(std::uint32_t current)
{
    std::optional<std::uint32_t> result;
    RunOnGuiThread([&] {
        // The colour is packed with red in the low byte, so 0x00336699 opens as red 0x99, green
        // 0x66 and blue 0x33. The chosen colour is packed back the same way.
        const QColor initial(int(current & 0xFF), int((current >> 8) & 0xFF), int((current >> 16) & 0xFF));
        const QColor c = QColorDialog::getColor(initial, DialogOwner());
        if (c.isValid())
            result = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
    });
    return result;
}

} // namespace relvo7
