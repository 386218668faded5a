/*
 * Keeps the program-wide chooser in an atomic pointer and, while none is set, answers through a
 * built-in object that cancels every request; it also picks the folder a save dialog opens in.
 */
#include "FileDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>

namespace relvo7 {

namespace {

class CancellingDialogs final : public FileDialogs {
public:
    QString openFileName(const FileDialogRequest&) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString existingDirectory(const FileDialogRequest&) override { return {}; }
    std::optional<std::uint32_t> chooseColor(std::uint32_t) override { return std::nullopt; }
};

CancellingDialogs g_cancelling;
std::atomic<FileDialogs*> g_dialogs{nullptr};

} // namespace

FileDialogs& fileDialogs()
{
    FileDialogs* d = g_dialogs.load();
    return d ? *d : g_cancelling;
}

void setFileDialogs(FileDialogs* dialogs) { g_dialogs.store(dialogs); }

QString UserDocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents path is used only when it is non-empty and names an existing folder; otherwise
    // the home folder is returned.
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace relvo7
