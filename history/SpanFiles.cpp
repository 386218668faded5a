/*
 * Gathers the day files of a span and orders them. Each candidate is checked by peek, which reads
 * only its summary, keeps it only when the check is Ok and the header date valid, and takes its
 * date and first sample second. Both entry points sort the result by date, then first second.
 */
#include "SpanFiles.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "ChartLines.h"
#include "DayFileReader.h"
#include "SpanDates.h"

namespace relvo7::history {

namespace {
std::optional<SpanFile> peek(const std::string& path, uint32_t dataVersion) {
    const DayFileSummary s = peekDayFile(path, dataVersion);
    if (s.layout.check != DayFileCheck::Ok || !validDate(s.layout.header.date)) return std::nullopt;
    SpanFile f;
    f.path = path;
    f.fileName = std::filesystem::path(path).filename().string();
    f.date = s.layout.header.date;
    // A file without records counts as starting at second 0, so it sorts first within its day.
    f.firstSecond = s.hasRecords ? sampleSecond(s.first) : 0;
    return f;
}

void sortByTime(std::vector<SpanFile>& files) {
    // std::sort is not stable: files with the same date and first second may come out in either
    // order.
    std::sort(files.begin(), files.end(), [](const SpanFile& a, const SpanFile& b) {
        return std::make_tuple(a.date.year, a.date.month, a.date.day, a.firstSecond) <
               std::make_tuple(b.date.year, b.date.month, b.date.day, b.firstSecond);
    });
}
} // namespace

std::vector<SpanFile> spanFiles(const std::string& folder, uint32_t dataVersion, const DayDate& first,
                                const DayDate& last, bool withRecording) {
    std::vector<SpanFile> files;
    std::error_code ec;
    // Thanks to the error_code, a folder that cannot be read yields an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Only the ".db" extension, compared exactly, is considered.
        if (entry.path().extension() != ".db") continue;
        // The temporary file is skipped unless asked for, and even then it must pass peek.
        if (name == kTempDayFileName && !withRecording) continue;
        const std::optional<SpanFile> f = peek(entry.path().string(), dataVersion);
        // Both ends of [first, last] are inclusive.
        if (!f || daysBetween(first, f->date) < 0 || daysBetween(f->date, last) < 0) continue;
        files.push_back(*f);
    }
    sortByTime(files);
    return files;
}

std::vector<SpanFile> spanFilesOf(const std::vector<std::string>& paths, uint32_t dataVersion,
                                  std::vector<std::string>* refused) {
    std::vector<SpanFile> files;
    for (const std::string& p : paths) {
        // Without a `refused` list, rejected paths are simply dropped.
        if (const std::optional<SpanFile> f = peek(p, dataVersion)) files.push_back(*f);
        else if (refused) refused->push_back(p);
    }
    sortByTime(files);
    return files;
}

} // namespace relvo7::history
