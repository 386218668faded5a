#pragma once
// FileDialogs for tests: answers from scripts, records the requests.
#include "FileDialogs.h"

#include <QList>
#include <mutex>
#include <utility>

namespace relvo7 {

class ScriptedFileDialogs final : public FileDialogs {
public:
    enum class Kind { Open, Save, Directory, Color };
    struct Request {
        Kind kind;
        FileDialogRequest file; // for the three file kinds
        std::uint32_t color = 0; // for Color: the preselected colour
    };

    // Answers for the file kinds, in order; an exhausted script cancels. A
    // save answer may name the filter the user picked (default: the first).
    void addFileAnswer(const QString& path, const QString& filter = QString());
    void addColorAnswer(std::optional<std::uint32_t> color);
    QList<Request> shown() const;

    QString openFileName(const FileDialogRequest& r) override { return nextFile(Kind::Open, r); }
    QString saveFileName(const FileDialogRequest& r) override { return nextFile(Kind::Save, r); }
    QString existingDirectory(const FileDialogRequest& r) override { return nextFile(Kind::Directory, r); }
    std::optional<std::uint32_t> chooseColor(std::uint32_t current) override;

private:
    QString nextFile(Kind kind, const FileDialogRequest& r);

    mutable std::mutex m_mutex;
    QList<std::pair<QString, QString>> m_files; // name, filter
    QList<std::optional<std::uint32_t>> m_colors;
    QList<Request> m_shown;
};

} // namespace relvo7
