/*
 * Test double whose dialogs hand out scripted answers in order under one mutex. Each request is
 * appended to m_shown before it is answered, so a test sees every dialog shown, including those
 * after the script ran out.
 */
#include "ScriptedFileDialogs.h"

namespace relvo7 {

void ScriptedFileDialogs::addFileAnswer(const QString& path, const QString& filter)
{
    std::lock_guard lock(m_mutex);
    m_files.append({path, filter});
}

void ScriptedFileDialogs::addColorAnswer(std::optional<std::uint32_t> color)
{
    std::lock_guard lock(m_mutex);
    m_colors.append(color);
}

QList<ScriptedFileDialogs::Request> ScriptedFileDialogs::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

QString ScriptedFileDialogs::nextFile(Kind kind, const FileDialogRequest& r)
{
    std::lock_guard lock(m_mutex);
    m_shown.append({kind, r, 0});
    // An exhausted script returns an empty name, which callers read as a cancel, and leaves
    // selectedFilter as it was.
    if (m_files.isEmpty()) return {};
    const auto [path, filter] = m_files.takeFirst();
    if (r.selectedFilter)
        *r.selectedFilter = filter.isEmpty() ? r.filter.section(QStringLiteral(";;"), 0, 0) : filter;
    return path;
}

std::optional<std::uint32_t> ScriptedFileDialogs::chooseColor(std::uint32_t current)
{
    std::lock_guard lock(m_mutex);
    m_shown.append({Kind::Color, {}, current});
    return m_colors.isEmpty() ? std::nullopt : m_colors.takeFirst();
}

} // namespace relvo7
