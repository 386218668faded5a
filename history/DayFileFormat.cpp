/*
 * Writes day-file headers and records byte by byte and decodes records back, and turns a date into
 * a day-file name and a name back into a date. The header holds the "DB" mark at bytes 0-1, the
 * two version bytes at 6-7, day, month and year big-endian at 10-15, and the two field sizes
 * little-endian at 16-23. A record holds the connected byte at 1, hour, minute and second
 * big-endian at 2-7, the alarm word at 8-11 and the values from 12 on.
 */
#include "DayFileFormat.h"

#include <cstdio>

namespace relvo7 {

namespace {
void putBE16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void putBE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
void putLE32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}
uint16_t getBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t getBE32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
uint32_t getLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
} // namespace

HeaderBytes encodeHeader(uint32_t dataVersion, const DayDate& date) {
    // Value-initialised, so every byte not set below stays zero: 2-5, 8-9 and 24-47.
    HeaderBytes h{};
    h[0] = 'D';
    h[1] = 'B';
    h[6] = versionHigh(dataVersion);
    h[7] = versionLow(dataVersion);
    putBE16(&h[10], static_cast<uint32_t>(date.day));
    putBE16(&h[12], static_cast<uint32_t>(date.month));
    putBE16(&h[14], static_cast<uint32_t>(date.year));
    putLE32(&h[16], kDayFileAlarmFieldSize);
    putLE32(&h[20], kDayFileValueFieldSize);
    return h;
}

RecordBytes encodeRecord(const Sample& s) {
    RecordBytes r{};
    // Only the low byte of connected is stored, and byte 0 stays zero.
    r[1] = static_cast<uint8_t>(s.connected & 0xFF);
    putBE16(&r[2], static_cast<uint32_t>(s.hour));
    putBE16(&r[4], static_cast<uint32_t>(s.minute));
    putBE16(&r[6], static_cast<uint32_t>(s.second));
    putBE32(&r[8], s.alarms);
    // Each value goes in as its two's-complement bits; 12 + 4 * 49 = 208 bytes, so the values end
    // exactly at the end of the record.
    for (int i = 0; i < kDayFileValueCount; ++i) putLE32(&r[12 + 4 * i], static_cast<uint32_t>(s.values[i]));
    return r;
}

void decodeRecord(const uint8_t* rec, std::size_t recordSize, _tagSTRUCT_DATA& out) {
    out.connected = rec[1];
    // Clears the date fields, because a record carries only the time of day.
    out.time = SYSTEMTIME{};
    out.time.wHour = getBE16(rec + 2);
    out.time.wMinute = getBE16(rec + 4);
    out.time.wSecond = getBE16(rec + 6);
    out.alarms = recordSize >= 12 ? getBE32(rec + 8) : 0;
    for (int i = 0; i < kDayFileValueCount; ++i) {
        const std::size_t at = 12 + 4 * static_cast<std::size_t>(i);
        // A value whose four bytes would run past recordSize reads as 0. With recordSize 28 (alarm
        // field 4, value field 16), offsets 12, 16, 20 and 24 fit, so values 0-3 are read; offset
        // 28 would need 32 bytes, so value 4 and every later one is 0.
        out.values[i] = at + 4 <= recordSize ? static_cast<int32_t>(getLE32(rec + at)) : 0;
    }
}

std::string dayFileName(const DayDate& d, int part) {
    char name[64];
    // %.2d and %.4d pad with zeros to at least that many digits, but they never cut a wider
    // number.
    if (part == 0)
        std::snprintf(name, sizeof name, "%.2d%.2d%.4d.db", d.day, d.month, d.year);
    else
        std::snprintf(name, sizeof name, "%.2d%.2d%.4dp%d.db", d.day, d.month, d.year, part);
    return name;
}

bool dateOfDayFileName(const std::string& path, DayDate& date) {
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // 11 characters is the shortest possible name: eight digits and ".db".
    if (name.size() < 11 || name.compare(name.size() - 3, 3, ".db") != 0) return false;
    for (std::size_t i = 0; i < 8; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    if (name.size() > 11) { // "pN" with N from 1 on
        // A 12-character name would be "p" with no number after it, and a leading '0' rejects both
        // "p0" and "p01".
        if (name[8] != 'p' || name.size() == 12 || name[9] == '0') return false;
        for (std::size_t i = 9; i + 3 < name.size(); ++i)
            if (name[i] < '0' || name[i] > '9') return false;
    }
    // std::stoi cannot fail here, because all eight characters were checked as digits. The date is
    // not checked as a calendar date; isCalendarDate does that.
    const auto number = [&](std::size_t at, std::size_t len) { return std::stoi(name.substr(at, len)); };
    date = {number(0, 2), number(2, 2), number(4, 4)};
    return true;
}

bool isCalendarDate(const DayDate& d) {
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 1900 is divisible by 100 but not by 400, so it is not a leap year and day 29
    // of month 2 is rejected.
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return d.day <= kDays[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
}

std::string dayDateText(const DayDate& d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", d.day, d.month, d.year);
    return text;
}

} // namespace relvo7
