#pragma once
// The program's two data folders, "relvo_settings" and "relvo_db".
// They live beside the program file when that folder is writable (a build
// tree), otherwise in the user's data folder (QStandardPaths::AppDataLocation,
// e.g. ~/.local/share/Tarnwell/CPL_RELVO7). An installed program (its menu
// entry in PREFIX/share/applications beside PREFIX/bin) always uses the user's
// data folder, even where it could write into its own (root, a prefix in the
// home folder). RELVO7_DATA_DIR, when set, names the folder that holds both.
// QtCore only.
#include <QString>

namespace relvo7 {

QString DataRootFolder();
// The same rule for a program in programDir and the value of RELVO7_DATA_DIR.
QString DataRootFolderFor(const QString& programDir, const QString& fromEnv);
QString SettingsFolderPath(); // <root>/relvo_settings
QString DatabaseFolderPath(); // <root>/relvo_db

enum class DataFoldersResult { Ok, SettingsFolderFailed, DatabaseFolderFailed };

// Creates both folders under `root` (folders that exist already are fine).
DataFoldersResult CreateDataFolders(const QString& root);

} // namespace relvo7
