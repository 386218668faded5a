// libFuzzer target: the day-file reader and the "pdb" settings record, fed
// arbitrary bytes. Whatever comes in, the reader answers with a check result
// and never reads outside the input; a valid file's readable records and its
// ignored trailing bytes add up to its size, its header states field sizes a
// recorder writes and a day of the calendar, and every record given out has a
// time of the day and a link flag of 0 or 1. The same bytes as a file name and
// as a command-line date go through the name and date readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>

#include "DayFileReader.h"
#include "DayFileSelection.h"
#include "RecorderSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace relvo7;
    for (uint32_t version : {31u, 0u, 0x1234u}) {
        const DayFileContents c = decodeDayFile(data, size, version);
        if (c.layout.check == DayFileCheck::Ok) {
            const std::size_t rs = c.layout.header.recordSize;
            if (rs < 8 || c.records.size() != c.layout.recordCount) std::abort();
            const DayFileHeader& h = c.layout.header;
            if (!plausibleFieldSizes(h.alarmFieldSize, h.valueFieldSize) || !isCalendarDate(h.date)) std::abort();
            if (kDayFileHeaderSize + c.records.size() * rs + c.layout.trailingBytes != size) std::abort();
            for (const auto& r : c.records)
                if (r.connected > 1 || r.time.wHour > 23 || r.time.wMinute > 59 || r.time.wSecond > 59) std::abort();
        } else if (!c.records.empty()) {
            std::abort();
        }
        if (size < kDayFileHeaderSize && c.layout.check != DayFileCheck::TooShort) std::abort();
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    DayDate named, typed;
    if (dateOfDayFileName(text, named) && (named.month > 99 || named.day > 99 || named.year > 9999)) std::abort();
    if (parseDayDate(text, typed) && !isCalendarDate(typed)) std::abort();
    if (parseDayDate(text, typed) && !(dateOfDayNumber(dayNumber(typed)) == typed)) std::abort();
    const RecorderSettings s = decodeRecorderSettings(data, size);
    if (size == kRecorderSettingsSize) {
        const auto again = encodeRecorderSettings(s);
        if (std::memcmp(again.data(), data, size) != 0) std::abort();
    } else if (!(s == RecorderSettings{})) {
        std::abort();
    }
    return 0;
}
