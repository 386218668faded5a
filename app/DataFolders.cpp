/*
 * Decides where the settings and database folders live, and creates them. DataRootFolderFor
 * applies the rule in order: a non-empty environment value wins, then a writable program folder
 * that is not an installed one, then the user's writable application-data location. DataRootFolder
 * feeds it the running program's folder and RELVO7_DATA_DIR. The path helpers and
 * CreateDataFolders all build on that root.
 */
#include "DataFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace relvo7 {

bool IsInstalledProgramFolder(const QString& programDir)
{
    // An installed program is recognised by its menu entry file under ../share/applications,
    // relative to the program folder.
    return QFileInfo::exists(programDir + QStringLiteral("/../share/applications/pl.tarnwell.cpl_relvo7.desktop"));
}

QString DataRootFolderFor(const QString& programDir, const QString& fromEnv)
{
    if (!fromEnv.isEmpty())
        return QDir::cleanPath(fromEnv);
    if (!programDir.isEmpty() && QFileInfo(programDir).isWritable() && !IsInstalledProgramFolder(programDir))
        return programDir;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString DataRootFolder()
{
    // Without a QCoreApplication, applicationDirPath is not called. The empty program folder then
    // skips the beside-the-program choice.
    return DataRootFolderFor(QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString(),
                             qEnvironmentVariable("RELVO7_DATA_DIR"));
}

QString SettingsFolderPath() { return QDir(DataRootFolder()).filePath(QStringLiteral("relvo_settings")); }
QString DatabaseFolderPath() { return QDir(DataRootFolder()).filePath(QStringLiteral("relvo_db")); }

namespace {

bool MakeFolder(const QString& path)
{
    // mkpath succeeds for a folder that exists; a file of that name fails.
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

} // namespace

DataFoldersResult CreateDataFolders(const QString& root)
{
    // An empty root is reported as a settings failure before anything is created. The settings
    // folder is made first, so a DatabaseFolderFailed result means the settings folder already
    // exists.
    if (root.isEmpty() || !MakeFolder(QDir(root).filePath(QStringLiteral("relvo_settings"))))
        return DataFoldersResult::SettingsFolderFailed;
    if (!MakeFolder(QDir(root).filePath(QStringLiteral("relvo_db"))))
        return DataFoldersResult::DatabaseFolderFailed;
    return DataFoldersResult::Ok;
}

} // namespace relvo7
