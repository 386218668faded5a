/*
 * Builds the dialog's rows by scanning the folder for ".db" names and checking each one's header
 * with peekDayFile. Corrupt files and files of another version get a delete prompt. Valid files
 * become rows, newest date first, with the running recording's file on top. Deleting goes through
 * removeFile, which reports any failure through the same Prompt and leaves that row in place. Rows
 * are erased only for files that were actually removed, so rows_ keeps matching the files listed.
 */
#include "DatabaseList.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "AlarmHistory.h"
#include "BrowserTexts.h"
#include "DayFileReader.h"

namespace relvo7::history {

namespace {

QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The message is the prefix, the quoted name, then the question, with No as the default; only Yes
// deletes.
bool askDelete(Prompt& prompt, const std::string& name, const char* question) {
    const QString text = QString::fromUtf8(kFilePrefix) + '"' + u8(name) + '"' + QString::fromUtf8(question);
    return prompt.ask({QString::fromUtf8(kCaptionError), text, PromptIcon::Error, PromptYes | PromptNo, PromptNo}) ==
           PromptYes;
}

std::string dateText(const DayDate& d) { return dayDateText(d); }

// "dd.mm.yyyy" as yyyymmdd, for the newest-first order; -1 when unreadable.
long dateKey(const std::string& text) {
    int d = 0, m = 0, y = 0;
    // The key is y·10000 + m·100 + d, so a later date compares larger. Unreadable text gives -1
    // and sorts last.
    if (std::sscanf(text.c_str(), "%d.%d.%d", &d, &m, &y) != 3) return -1;
    return (static_cast<long>(y) * 100 + m) * 100 + d;
}

// Names ending in ".db" in the folder, in the order the folder gives them.
std::vector<std::string> dayFileNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Only the suffix is checked, and case counts: a name ending ".DB" is not listed.
        if (name.size() >= 3 && name.compare(name.size() - 3, 3, ".db") == 0) names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

DatabaseList::DatabaseList(std::string folder, uint32_t dataVersion)
    : folder_(std::move(folder)), dataVersion_(dataVersion) {}

void DatabaseList::refresh(Prompt& prompt, bool recordingRuns) {
    rows_.clear();
    std::vector<DatabaseRow> found;
    std::vector<DatabaseRow> recording;
    int running = 0;
    for (const std::string& name : dayFileNames(folder_)) {
        const std::string path = folder_ + "/" + name;
        const bool temp = name == kTempDayFileName;
        // The temporary file is left out unless a recording is running.
        if (temp && !recordingRuns) continue;
        const DayFileSummary s = peekDayFile(path, dataVersion_);
        switch (s.layout.check) {
        case DayFileCheck::Ok: break;
        // A file that cannot be opened is silently left out, with no prompt.
        case DayFileCheck::CannotOpen: continue;
        case DayFileCheck::TooShort:
        case DayFileCheck::NoMagic:
        case DayFileCheck::TooManyRecords:
        case DayFileCheck::ImpossibleFieldSizes:
        case DayFileCheck::ImpossibleDate:
            // The recording's file may still be without its header: it is not questioned.
            if (!temp && askDelete(prompt, name, kCorruptAsk)) std::remove(path.c_str());
            continue;
        case DayFileCheck::WrongVersion:
            if (!temp && askDelete(prompt, name, kOtherVersionAsk)) std::remove(path.c_str());
            continue;
        }
        DatabaseRow row;
        row.fileName = name;
        row.name = temp ? kRecordingRowName : name;
        row.date = dateText(s.layout.header.date);
        DayDate named;
        // nameDate is filled only when the name states another day than the header.
        if (!nameAgreesWithHeader(path, s.layout.header.date, named)) row.nameDate = dateText(named);
        row.time = s.hasRecords ? sampleTimeText(s.first.time) : "00:00:00";
        // itemData numbers rows in folder order before sorting, and the recording's row takes a
        // number too.
        row.itemData = running++;
        row.recording = temp;
        (temp ? recording : found).push_back(std::move(row));
    }
    // Newest date first; the running recording above all.
    std::stable_sort(found.begin(), found.end(), [](const DatabaseRow& a, const DatabaseRow& b) {
        return dateKey(a.date) > dateKey(b.date);
    });
    // The recording's row goes before all others.
    rows_ = std::move(recording);
    rows_.insert(rows_.end(), found.begin(), found.end());
}

bool DatabaseList::removeFile(Prompt& prompt, const DatabaseRow& row) {
    std::error_code ec;
    // This succeeds only when a file was actually removed; a file already gone counts as a failure
    // and is reported.
    if (std::filesystem::remove(pathOf(row), ec) && !ec) return true;
    prompt.ask({QString::fromUtf8(kCaptionDeleteFailed), QString::fromUtf8(kDeleteFailed) + u8(row.fileName),
                PromptIcon::Warning, PromptOk, PromptOk});
    return false;
}

bool DatabaseList::deleteRow(Prompt& prompt, int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    const DatabaseRow row = rows_[static_cast<size_t>(index)];
    if (!canDelete(row)) return false;
    const QString text = QString::asprintf(kDeleteOneAsk, row.fileName.c_str(), row.date.c_str());
    if (prompt.ask({QString::fromUtf8(kCaptionDeleteOne), text, PromptIcon::Warning, PromptYes | PromptNo, PromptNo}) !=
        PromptYes)
        return false;
    if (!removeFile(prompt, row)) return false;
    rows_.erase(rows_.begin() + index);
    return true;
}

void DatabaseList::deleteAll(Prompt& prompt) {
    if (prompt.ask({QString::fromUtf8(kCaptionWarning), QString::fromUtf8(kDeleteAllAsk), PromptIcon::Warning,
                    PromptYes | PromptNo, PromptNo}) != PromptYes)
        return;
    // Going from the last row to the first means each erase shifts no row still to be visited.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        const DatabaseRow& row = rows_[static_cast<size_t>(i)];
        if (!canDelete(row)) continue;
        if (removeFile(prompt, row)) rows_.erase(rows_.begin() + i);
    }
}

} // namespace relvo7::history
