#pragma once
// The name a save writes to, for every "Zapisz jako" of the program (the
// parameter file, the fault-journal report, the spreadsheet export). The save
// dialog adds the extension itself (the request's defaultSuffix, following the
// filter the user picks), so its own question before replacing a file covers
// the final name. A name that still comes back without an extension (a dialog
// that adds none) gets it here from the chosen filter, and an existing file
// under that final name is asked about with our own question: no file is
// replaced without a question about that very name.
#include "FileDialogs.h"
#include "Prompt.h"

namespace relvo7 {

// "xlsx" of "Skoroszyt Excel (*.xlsx)"; empty when the filter names no single
// extension ("*", "*.*", several patterns).
QString filterExtension(const QString& filter);

// `chosen` as it stands when its file name holds a dot; otherwise with the
// extension of the filter the user picked, or defaultSuffix when that filter
// names none.
QString finalSaveName(const QString& chosen, const QString& selectedFilter, const QString& defaultSuffix);

// Our question before replacing `path` when the dialog did not ask about it.
PromptRequest replaceQuestion(const QString& caption, const QString& path);

// The save dialog, then the final name; empty when cancelled. When the final
// name is not the one the dialog returned and a file has it, asks first; No
// shows the dialog again, proposing the final name.
QString askSaveFileName(FileDialogs& dialogs, Prompt& prompt, FileDialogRequest request);

} // namespace relvo7
