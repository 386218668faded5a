#pragma once
// Samples and day files for the database browser's tests.
#include <cmath>
#include <vector>

#include "DayFileFormat.h"
#include "HistoryTestSupport.h"

namespace relvo7::test {

inline _tagSTRUCT_DATA sampleAt(int second, int32_t connected = 1, uint32_t alarms = 0) {
    _tagSTRUCT_DATA d;
    d.connected = connected;
    d.time.wHour = static_cast<uint16_t>(second / 3600);
    d.time.wMinute = static_cast<uint16_t>(second / 60 % 60);
    d.time.wSecond = static_cast<uint16_t>(second % 60);
    d.alarms = alarms;
    return d;
}

// A day at `step` seconds with a wandering current on quantities 0-2, a
// negative value on 20, a stretch without link from 10:00 to 10:30.
inline std::vector<_tagSTRUCT_DATA> wanderingDay(int step = 1) {
    std::vector<_tagSTRUCT_DATA> day;
    uint32_t noise = 12345;
    int32_t level = 300;
    for (int t = 0; t < 86400; t += step) {
        noise = noise * 1103515245u + 12345u;
        level += static_cast<int32_t>((noise >> 16) % 21) - 10;
        if (level < 0) level = 0;
        _tagSTRUCT_DATA d = sampleAt(t, (t >= 36000 && t < 37800) ? 0 : 1);
        d.values[0] = level;
        d.values[1] = level / 2 + static_cast<int32_t>((noise >> 8) % 50);
        d.values[2] = static_cast<int32_t>(400 + 300 * std::sin(t / 5000.0));
        d.values[20] = static_cast<int32_t>(-200 + (noise >> 20) % 400);
        day.push_back(d);
    }
    return day;
}

// Writes samples as a day file of `date`.
inline void writeDayFile(const std::string& path, const DayDate& date, const std::vector<_tagSTRUCT_DATA>& samples,
                         uint32_t version = kVersion) {
    const HeaderBytes h = encodeHeader(version, date);
    std::vector<uint8_t> out(h.begin(), h.end());
    for (const _tagSTRUCT_DATA& d : samples) {
        Sample s;
        s.connected = d.connected;
        s.hour = d.time.wHour;
        s.minute = d.time.wMinute;
        s.second = d.time.wSecond;
        s.alarms = d.alarms;
        for (int i = 0; i < kDayFileValueCount; ++i) s.values[static_cast<size_t>(i)] = d.values[i];
        const RecordBytes r = encodeRecord(s);
        out.insert(out.end(), r.begin(), r.end());
    }
    writeBytes(path, out);
}

} // namespace relvo7::test
