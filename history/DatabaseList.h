#pragma once
// The database dialog's list of day files (list 1129), without a window: it
// finds the day files in the database folder, asks about corrupt files and
// files of another version (Yes deletes them), makes one row per valid file
// with its date and first-sample time, newest date first, and deletes one or
// all listed files after the operator's yes.
//
// The temporary file of a running recording is listed too, at the top, as
// today's recording: it can be opened (every whole record written so far) but
// is never deleted from the list, and never questioned.
#include <cstdint>
#include <string>
#include <vector>

#include "Prompt.h"

namespace relvo7::history {

// "Nazwa" of the running recording's row (the file itself is "~$V.db").
inline constexpr const char* kRecordingRowName = "Bieżący zapis (w toku)";

struct DatabaseRow {
    std::string fileName; // name inside the database folder
    std::string name;     // "Nazwa"
    std::string date;     // "Data": dd.mm.yyyy of the header (the file's date)
    std::string nameDate; // dd.mm.yyyy its name states when that is another day ("" when they agree)
    std::string time;     // "Czas": hh:mm:ss of the first record, "00:00:00" without one
    int itemData = 0;     // running number in the order found
    bool recording = false; // the running recording's temporary file
    friend bool operator==(const DatabaseRow&, const DatabaseRow&) = default;
};

class DatabaseList {
public:
    DatabaseList(std::string folder, uint32_t dataVersion);

    // Empties and rebuilds the rows. `recordingRuns` lists the temporary file
    // of the running recording (TempFileOpen); otherwise it is skipped.
    void refresh(Prompt& prompt, bool recordingRuns);

    const std::vector<DatabaseRow>& rows() const { return rows_; }
    std::string pathOf(const DatabaseRow& row) const { return folder_ + "/" + row.fileName; }
    const std::string& folder() const { return folder_; }

    // Delete and export apply to a file the recorder has finished.
    static bool canDelete(const DatabaseRow& row) { return !row.recording; }

    // "Usuń": asks, deletes, removes the row; reports a failure. True when the
    // row went. The running recording's row is never deleted.
    bool deleteRow(Prompt& prompt, int row);
    // "Usuń wszystkie": asks once, then deletes every listed finished file from
    // the last row to the first, reporting each failure.
    void deleteAll(Prompt& prompt);

private:
    bool removeFile(Prompt& prompt, const DatabaseRow& row);

    std::string folder_;
    uint32_t dataVersion_;
    std::vector<DatabaseRow> rows_;
};

} // namespace relvo7::history
