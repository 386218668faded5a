#pragma once
// Day files made of chosen samples, and the table columns that hold the
// examples of the export (a current in tenths, a cosine in hundredths).
#include <string>
#include <vector>

#include "DayFileExport.h"
#include "HistoryTestSupport.h"

namespace relvo7::test {

inline void writeDayFile(const std::string& path, const DayDate& date, const std::vector<Sample>& samples,
                         uint32_t version = kVersion) {
    const HeaderBytes h = encodeHeader(version, date);
    std::vector<uint8_t> bytes(h.begin(), h.end());
    for (const Sample& s : samples) {
        const RecordBytes r = encodeRecord(s);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    writeBytes(path, bytes);
}

inline Sample sampleAt(int secondOfDay, int32_t connected = 1) {
    Sample s;
    s.hour = secondOfDay / 3600;
    s.minute = secondOfDay / 60 % 60;
    s.second = secondOfDay % 60;
    s.connected = connected;
    return s;
}

// First column of the table with the given divider.
inline int columnWithDivider(const ExportColumns& c, int32_t divider) {
    for (std::size_t i = 0; i < c.dividers.size(); ++i)
        if (c.dividers[i] == divider) return int(i);
    return -1;
}

} // namespace relvo7::test
