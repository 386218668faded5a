/*
 * Turns day files into relvo7ctl's text and JSON. printDayFileInfo reports one file's header and
 * check from summarizeDayFile. printDayFileDump writes every readable record as tab- or
 * comma-separated rows scaled per MeasureColumn. printDayFilesInfo gathers dayFileStats for many
 * files, sorts them by date, lists the days without a valid file and adds totals. Each verb
 * returns the DayFileExit code that exitCodeFor derives from the checks.
 */
#include "DayFileText.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "DayFileSelection.h"
#include "DayFileStats.h"

namespace relvo7 {

namespace {

std::string twoDigits(int hour, int minute, int second) {
    char b[32];
    // Precision 2 on %d pads with zeros: 7 prints "07".
    std::snprintf(b, sizeof b, "%.2d:%.2d:%.2d", hour, minute, second);
    return b;
}
std::string timeText(const _tagSTRUCT_DATA& r) { return twoDigits(r.time.wHour, r.time.wMinute, r.time.wSecond); }
std::string dateText(const DayDate& d) { return dayDateText(d); }
std::string clockText(long seconds) {
    char b[32];
    // Hours are not wrapped at 24: 3725 prints "01:02:05", and 90 000 prints "25:00:00".
    std::snprintf(b, sizeof b, "%.2ld:%.2ld:%.2ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return b;
}
std::string jsonText(const std::string& s) {
    std::string q = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char b[8];
            std::snprintf(b, sizeof b, "\\u%.4x", c);
            q += b;
        } else {
            q += c;
        }
    }
    return q + "\"";
}
const char* jsonCheck(DayFileCheck check) {
    // Unlike exitCodeFor, this folds every damaged-header check into "corrupt".
    return check == DayFileCheck::Ok ? "valid" : check == DayFileCheck::WrongVersion ? "wrong-version"
                                             : check == DayFileCheck::CannotOpen     ? "unreadable"
                                                                                     : "corrupt";
}
// The note on a file whose name states another day than its header ("" when they agree).
std::string nameNote(const std::string& path, const DayFileLayout& l) {
    DayDate named;
    // Without a header (TooShort, CannotOpen) there is no date to compare, so there is no note.
    if (l.check == DayFileCheck::TooShort || l.check == DayFileCheck::CannotOpen ||
        nameAgreesWithHeader(path, l.header.date, named))
        return "";
    return "the name says " + dateText(named) + ", the header " + dateText(l.header.date) +
           " (the header's date is the file's)";
}
std::string hex32(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}
std::string columnName(const MeasureColumn& c, std::size_t row) {
    // An empty code falls back to the index: row 3 with unit "V" gives "v3 [V]".
    std::string name = c.code.empty() ? "v" + std::to_string(row) : c.code;
    if (!c.unit.empty()) name += " [" + c.unit + "]";
    return name;
}
std::string csvField(const std::string& s) {
    // Quoting happens only when a comma, quote or newline appears, and quotes are doubled: a"b
    // becomes "a""b".
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

} // namespace

int exitCodeFor(DayFileCheck check) {
    switch (check) {
    case DayFileCheck::Ok: return DayFileExitOk;
    case DayFileCheck::CannotOpen: return DayFileExitUnreadable;
    case DayFileCheck::TooShort:
    case DayFileCheck::NoMagic:
    case DayFileCheck::TooManyRecords:
    case DayFileCheck::ImpossibleFieldSizes:
    case DayFileCheck::ImpossibleDate: return DayFileExitCorrupt;
    case DayFileCheck::WrongVersion: return DayFileExitWrongVersion;
    }
    // Reached only by a value outside the listed enumerators.
    return DayFileExitUnreadable;
}

std::string formatScaled(int32_t raw, int32_t divider) {
    // A divider of 1, 0 or below prints the raw integer.
    if (divider <= 1) return std::to_string(raw);
    std::size_t decimals = 0;
    int32_t d = divider;
    // Strips factors of ten: 100 leaves d = 1 and 2 decimals, while 20 leaves d = 2, which is not
    // a power of ten.
    for (; d % 10 == 0; d /= 10) ++decimals;
    if (d != 1) { // not a power of ten: three decimals will do
        char b[48];
        std::snprintf(b, sizeof b, "%.3f", static_cast<double>(raw) / divider);
        return b;
    }
    // Works in 64 bits so that negating INT32_MIN cannot overflow. For -5 / 100, mag is 5 and frac
    // "5" is padded to "05", giving "-0.05".
    const int64_t v = raw, mag = v < 0 ? -v : v;
    std::string frac = std::to_string(mag % divider);
    // mag % divider is below divider, so it never has more digits than `decimals`.
    frac.insert(0, decimals - frac.size(), '0');
    return (v < 0 ? "-" : "") + std::to_string(mag / divider) + "." + frac;
}

int printDayFileInfo(const std::string& path, uint32_t dataVersion, bool json, std::ostream& out, std::ostream& err) {
    const DayFileSummary s = summarizeDayFile(path, dataVersion);
    const DayFileLayout& l = s.layout;
    const int code = exitCodeFor(l.check);
    // Nothing more can be said of a file that cannot be opened: the message goes to err and out
    // stays empty.
    if (l.check == DayFileCheck::CannotOpen) {
        err << "relvo7ctl db info: " << path << " cannot be opened\n";
        return code;
    }
    // Every check past opening except TooShort is treated as having read the header, so date and
    // version are shown.
    const bool headerRead = l.check != DayFileCheck::TooShort;
    const std::string first = s.hasRecords ? timeText(s.first) : "", last = s.hasRecords ? timeText(s.last) : "";
    if (json) {
        // CannotOpen has already returned, so "unreadable" cannot occur here.
        const char* check = l.check == DayFileCheck::Ok             ? "valid"
                            : l.check == DayFileCheck::WrongVersion ? "wrong-version"
                                                                    : "corrupt";
        out << "{\"check\":\"" << check << "\"";
        if (headerRead)
            out << ",\"date\":\"" << dateText(l.header.date) << "\",\"version\":"
                << (l.header.versionHigh << 8 | l.header.versionLow);
        DayDate named;
        // nameDate appears only when the name states a different date from the header.
        if (headerRead && !nameAgreesWithHeader(path, l.header.date, named))
            out << ",\"nameDate\":\"" << dateText(named) << "\"";
        // Record figures are given only for a valid file; other checks stop at the header and the
        // check.
        if (l.check == DayFileCheck::Ok)
            out << ",\"records\":" << l.recordCount << ",\"recordSize\":" << l.header.recordSize << ",\"first\":"
                << (s.hasRecords ? "\"" + first + "\"" : "null") << ",\"last\":"
                << (s.hasRecords ? "\"" + last + "\"" : "null") << ",\"trailingBytes\":" << l.trailingBytes;
        out << "}\n";
        return code;
    }
    out << "file:    " << path << "\n";
    if (headerRead) {
        out << "date:    " << dateText(l.header.date) << "\n";
        const std::string note = nameNote(path, l);
        if (!note.empty()) out << "note:    " << note << "\n";
        out << "version: " << (l.header.versionHigh << 8 | l.header.versionLow) << "\n";
    }
    // Shows the refused sizes so that the header damage can be seen.
    if (l.check == DayFileCheck::ImpossibleFieldSizes)
        out << "fields:  alarm " << l.header.alarmFieldSize << " bytes, values " << l.header.valueFieldSize
            << " bytes\n";
    if (l.check == DayFileCheck::Ok) {
        out << "records: " << l.recordCount << " of " << l.header.recordSize << " bytes (alarm field "
            << l.header.alarmFieldSize << ", value field " << l.header.valueFieldSize << ")\n";
        out << "first:   " << (s.hasRecords ? first : "-") << "\n";
        out << "last:    " << (s.hasRecords ? last : "-") << "\n";
    }
    out << "check:   " << describe(l.check);
    // Bytes after the readable records: a partial record, or records that no
    // recorder writes (appended garbage, a zero-filled tail); never shown.
    if (l.check == DayFileCheck::Ok && l.trailingBytes > 0)
        out << " (" << l.trailingBytes << " trailing bytes after the last readable record ignored)";
    out << "\n";
    return code;
}

int printDayFileDump(const std::string& path, uint32_t dataVersion, const std::vector<MeasureColumn>& columns, bool csv,
                     std::ostream& out, std::ostream& err) {
    const DayFileContents c = readDayFile(path, dataVersion);
    // Only a valid file is dumped. Any other check prints its description to err and returns its
    // exit code, with nothing written to out.
    if (c.layout.check != DayFileCheck::Ok) {
        err << "relvo7ctl db dump: " << path << ": " << describe(c.layout.check) << "\n";
        return exitCodeFor(c.layout.check);
    }
    const std::string note = nameNote(path, c.layout);
    // Notes go to err so that out holds only the heading row and the records.
    if (!note.empty()) err << "relvo7ctl db dump: " << path << ": " << note << "\n";
    if (c.layout.trailingBytes > 0)
        err << "relvo7ctl db dump: " << path << ": " << c.layout.trailingBytes
            << " trailing bytes after the last readable record ignored\n";
    const std::string sep = csv ? "," : "\t";
    const std::string date = dateText(c.layout.header.date);
    out << "date" << sep << "time" << sep << "connected" << sep << "alarms";
    // There are always kDayFileValueCount value columns. Those beyond `columns` get a default
    // MeasureColumn, that is divider 1 and the name "v<i>".
    for (std::size_t i = 0; i < kDayFileValueCount; ++i) {
        const MeasureColumn col = i < columns.size() ? columns[i] : MeasureColumn{};
        // Only CSV quotes names; tab output writes them as they are.
        out << sep << (csv ? csvField(columnName(col, i)) : columnName(col, i));
    }
    out << "\n";
    // One string is reused for every row, and each row is written whole.
    std::string line;
    for (const auto& r : c.records) {
        line = date + sep + timeText(r) + sep + std::to_string(r.connected) + sep + hex32(r.alarms);
        for (std::size_t i = 0; i < kDayFileValueCount; ++i)
            line += sep + formatScaled(r.values[i], i < columns.size() ? columns[i].divider : 1);
        out << line << "\n";
    }
    return DayFileExitOk;
}

int printDayFilesInfo(const std::vector<std::string>& paths, const std::optional<DayDate>& from,
                      const std::optional<DayDate>& to, uint32_t dataVersion, bool json, std::ostream& out,
                      std::ostream& err) {
    struct Day {
        std::string path;
        DayFileStats stats;
        bool dated = false;
    };
    std::vector<Day> days;
    for (const std::string& path : paths) {
        // Files are read fully one at a time, and only their figures are kept.
        Day d{path, dayFileStats(path, dataVersion), false};
        // A file counts as dated when its header was read and holds a calendar date, even if its
        // check is not Ok.
        d.dated = d.stats.layout.check != DayFileCheck::TooShort && d.stats.layout.check != DayFileCheck::CannotOpen &&
                  isCalendarDate(d.stats.layout.header.date);
        days.push_back(std::move(d));
    }
    const auto key = [](const Day& d) {
        const DayDate& t = d.stats.layout.header.date;
        // Undated files get the smallest key and come first. Dated files are ordered by date, then
        // by the second of their first sample.
        return d.dated ? std::make_tuple(1, t.year, t.month, t.day, d.stats.firstSecond) : std::make_tuple(0, 0, 0, 0, 0L);
    };
    // stable_sort keeps the given order among undated files and equal keys.
    std::stable_sort(days.begin(), days.end(), [&](const Day& a, const Day& b) { return key(a) < key(b); });

    // The days from the first to the last (or the range asked) without a valid file.
    std::vector<long> present;
    for (const Day& d : days)
        if (d.stats.layout.check == DayFileCheck::Ok) present.push_back(dayNumber(d.stats.layout.header.date));
    std::vector<DayDate> missing;
    // When present is empty, both bounds come from the range, so min_element and max_element never
    // see an empty vector.
    if (!present.empty() || (from && to)) {
        const long first = from ? dayNumber(*from) : *std::min_element(present.begin(), present.end());
        const long last = to ? dayNumber(*to) : *std::max_element(present.begin(), present.end());
        // The list is capped at 100 000 entries. From 1 to 5 May with files for days 1, 2 and 5,
        // it lists days 3 and 4.
        for (long n = first; n <= last && missing.size() < 100000; ++n)
            if (std::find(present.begin(), present.end(), n) == present.end()) missing.push_back(dateOfDayNumber(n));
    }

    int code = DayFileExitOk;
    std::size_t records = 0, gaps = 0, alarms = 0;
    for (const Day& d : days) {
        const int c = exitCodeFor(d.stats.layout.check);
        // Keeps the worst code seen, ranked Corrupt (3), then WrongVersion (4), then Unreadable
        // (1), then Ok. One corrupt file among unreadable ones yields 3.
        if (c == DayFileExitCorrupt || (c == DayFileExitWrongVersion && code != DayFileExitCorrupt) ||
            (c == DayFileExitUnreadable && code == DayFileExitOk))
            code = c;
        // The totals run over every file, valid or not.
        records += d.stats.layout.recordCount;
        gaps += d.stats.gaps;
        alarms += d.stats.alarms;
    }

    if (json) {
        out << "{\"files\":[";
        for (std::size_t i = 0; i < days.size(); ++i) {
            const DayFileStats& s = days[i].stats;
            const DayFileLayout& l = s.layout;
            // Paths go through jsonText because they may hold quotes or control characters.
            out << (i ? "," : "") << "{\"file\":" << jsonText(days[i].path) << ",\"check\":\"" << jsonCheck(l.check) << "\"";
            if (days[i].dated) out << ",\"date\":\"" << dateText(l.header.date) << "\"";
            DayDate named;
            if (days[i].dated && !nameAgreesWithHeader(days[i].path, l.header.date, named))
                out << ",\"nameDate\":\"" << dateText(named) << "\"";
            // Per-file figures are given only for valid files; the missing days and the totals
            // follow the list.
            if (l.check == DayFileCheck::Ok)
                out << ",\"records\":" << l.recordCount << ",\"first\":"
                    << (s.hasRecords ? "\"" + clockText(s.firstSecond) + "\"" : "null") << ",\"last\":"
                    << (s.hasRecords ? "\"" + clockText(s.lastSecond) + "\"" : "null")
                    << ",\"intervalSeconds\":" << s.intervalSeconds << ",\"gaps\":" << s.gaps
                    << ",\"gapSeconds\":" << s.gapSeconds << ",\"linkLostSamples\":" << s.linkLostSamples
                    << ",\"alarms\":" << s.alarms << ",\"trailingBytes\":" << l.trailingBytes;
            out << "}";
        }
        out << "],\"missingDays\":[";
        for (std::size_t i = 0; i < missing.size(); ++i) out << (i ? "," : "") << "\"" << dateText(missing[i]) << "\"";
        out << "],\"records\":" << records << ",\"gaps\":" << gaps << ",\"alarms\":" << alarms << "}\n";
        return code;
    }

    char line[256];
    // Fixed widths line up the columns; the path comes last and unpadded because its length
    // varies.
    std::snprintf(line, sizeof line, "%-10s  %7s  %-8s  %-8s  %8s  %4s  %-8s  %9s  %6s  %s\n", "date", "records",
                  "first", "last", "interval", "gaps", "gap time", "link lost", "alarms", "file");
    out << line;
    std::vector<std::string> notes;
    for (const Day& d : days) {
        const DayFileStats& s = d.stats;
        const DayFileLayout& l = s.layout;
        const std::string date = d.dated ? dateText(l.header.date) : "-";
        // A damaged or unreadable file gets one line: its date if known, the check's description
        // and the path.
        if (l.check != DayFileCheck::Ok) {
            std::snprintf(line, sizeof line, "%-10s  %s: ", date.c_str(), describe(l.check));
            out << line << d.path << "\n";
            continue;
        }
        const std::string first = s.hasRecords ? clockText(s.firstSecond) : "-";
        const std::string last = s.hasRecords ? clockText(s.lastSecond) : "-";
        const std::string interval = s.intervalSeconds > 0 ? std::to_string(s.intervalSeconds) + " s" : "-";
        std::snprintf(line, sizeof line, "%-10s  %7zu  %-8s  %-8s  %8s  %4zu  %-8s  %9zu  %6zu  ", date.c_str(),
                      l.recordCount, first.c_str(), last.c_str(), interval.c_str(), s.gaps,
                      clockText(s.gapSeconds).c_str(), s.linkLostSamples, s.alarms);
        out << line << d.path << "\n";
        // Notes are collected and printed after the totals, so the table stays unbroken.
        const std::string note = nameNote(d.path, l);
        if (!note.empty()) notes.push_back(d.path + ": " + note);
        if (l.trailingBytes > 0)
            notes.push_back(d.path + ": " + std::to_string(l.trailingBytes) +
                            " trailing bytes after the last readable record ignored");
    }
    out << "days:    " << present.size() << " with a readable file";
    if (!missing.empty()) {
        out << ", " << missing.size() << " without:";
        // At most 31 missing dates are printed, followed by " ..." when there are more.
        for (std::size_t i = 0; i < missing.size() && i < 31; ++i) out << " " << dateText(missing[i]);
        if (missing.size() > 31) out << " ...";
    }
    out << "\ntotal:   " << records << " records, " << gaps << " gaps, " << alarms << " alarm onsets\n";
    for (const std::string& n : notes) out << "note:    " << n << "\n";
    // An empty list still prints the heading row and the totals; the warning goes to err and the
    // code stays Ok.
    if (days.empty()) err << "relvo7ctl db info: no day files\n";
    return code;
}

} // namespace relvo7
