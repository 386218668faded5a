#pragma once
// Which day files make up a span of days: every valid day file of the folder
// whose header date lies in [first, last], in time order (date, then the
// time of its first sample: a day recorded in parts), the running
// recording's temporary file included when asked for.
#include <cstdint>
#include <string>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7::history {

struct SpanFile {
    std::string path;
    std::string fileName;
    DayDate date;
    int firstSecond = 0; // second of day of the first sample
};

std::vector<SpanFile> spanFiles(const std::string& folder, uint32_t dataVersion, const DayDate& first,
                                const DayDate& last, bool withRecording);
// The files named (relvo7ctl db plot FILE...), in time order; those that are
// not valid day files are left out and named in `refused`.
std::vector<SpanFile> spanFilesOf(const std::vector<std::string>& paths, uint32_t dataVersion,
                                  std::vector<std::string>* refused);

} // namespace relvo7::history
