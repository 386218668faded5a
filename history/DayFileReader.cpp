/*
 * Opens day files, checks each header against the file's size, and reads records only up to the
 * first one that cannot be a sample. inspectDayFileBytes turns the header and size into a
 * DayFileLayout. ReadableRecords then judges records in order, and endReadablePart moves whatever
 * follows the last accepted record into trailingBytes. decodeDayFile works on bytes already in
 * memory. readDayFileFrom, summarizeDayFile and visitDayFile read through a descriptor and share
 * forEachReadable, which reads the file in slices with pread. peekDayFile reads only the first
 * record.
 */
#include "DayFileReader.h"
#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

namespace relvo7 {

namespace {

// Retries when a signal interrupts the read. An error or end of file (n == 0) gives false, so a
// file that shrank during the read never yields a half-filled buffer.
bool readFullyAt(int fd, uint8_t* buf, std::size_t len, off_t at) {
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::pread(fd, buf + done, len - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Example: 01:02:03 gives 3600 + 120 + 3 = 3723.
long secondOfDay(const uint8_t* record) { return be16(record + 2) * 3600L + be16(record + 4) * 60L + be16(record + 6); }

// Reads the header of a file opened by openDayFile (-1: not opened) and
// validates it against the file's size.
DayFileLayout inspectOpenFile(int fd, uint32_t dataVersion) {
    struct stat st{};
    // A descriptor that failed to open gives a default-constructed layout.
    if (fd < 0 || ::fstat(fd, &st) != 0) return {};
    const auto size = static_cast<std::size_t>(st.st_size);
    uint8_t head[kDayFileHeaderSize] = {};
    // A file shorter than the header still goes to inspectDayFileBytes with its real size, so it
    // is reported as TooShort. An empty file skips the read.
    const std::size_t headLen = size < sizeof head ? size : sizeof head;
    if (headLen > 0 && !readFullyAt(fd, head, headLen, 0)) return {};
    return inspectDayFileBytes(head, size, dataVersion);
}

} // namespace

void ReadableRecords::follow(const uint8_t* previous) {
    // Seeds the time-of-day state from the record just before the first one to be read. If that
    // record could not be read or is not acceptable, the reader ends, so no later record is
    // accepted.
    if (previous && accept(previous)) return;
    ended_ = true;
}

bool ReadableRecords::accept(const uint8_t* r) {
    if (ended_) return false;
    const uint16_t hour = be16(r + 2), minute = be16(r + 4), second = be16(r + 6);
    // The connected byte must be 0 or 1 and each time field must be within its range.
    bool ok = r[1] <= 1 && hour <= 23 && minute <= 59 && second <= 59;
    // Zeros after a later sample: a tail the file system filled with zeros
    // (a crash), not a sample taken at midnight.
    const long at = secondOfDay(r);
    // An all-zero record decodes as 00:00:00. It is taken as a zero-filled tail only when it
    // follows a record with a later time of day.
    if (ok && at < lastSecond_ && std::all_of(r, r + recordSize_, [](uint8_t b) { return b == 0; })) ok = false;
    if (!ok) {
        // Once ended, the reader stays ended: accept returns false on every later call.
        ended_ = true;
        return false;
    }
    lastSecond_ = at;
    return true;
}

int openDayFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on something like a FIFO, and the S_ISREG check below
    // then turns down anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void endReadablePart(DayFileLayout& l, std::size_t readable) {
    // Rebuilds the file's size from the layout, then gives every byte after the first `readable`
    // records to trailingBytes. Example: 10 records of 208 bytes and 5 trailing bytes make 2133
    // bytes; with readable = 7, trailingBytes becomes 2133 - 48 - 1456 = 629.
    const std::size_t size = kDayFileHeaderSize + l.recordCount * l.header.recordSize + l.trailingBytes;
    l.recordCount = readable;
    l.trailingBytes = size - kDayFileHeaderSize - readable * l.header.recordSize;
}

const char* describe(DayFileCheck check) {
    switch (check) {
    case DayFileCheck::Ok: return "valid";
    case DayFileCheck::CannotOpen: return "cannot be opened";
    case DayFileCheck::TooShort: return "corrupt: shorter than the 48-byte header";
    case DayFileCheck::NoMagic: return "corrupt: no \"DB\" mark";
    case DayFileCheck::WrongVersion: return "written by another data version";
    case DayFileCheck::TooManyRecords: return "corrupt: more records than a recording can hold";
    case DayFileCheck::ImpossibleFieldSizes: return "corrupt: the header states record field sizes no recorder writes";
    case DayFileCheck::ImpossibleDate: return "corrupt: the header's date is not a day of the calendar";
    }
    return "?";
}

bool plausibleFieldSizes(uint32_t alarmFieldSize, uint32_t valueFieldSize) {
    // This limits a record to between 16 and 208 bytes, with the values ending on a 4-byte
    // boundary.
    return alarmFieldSize == kDayFileAlarmFieldSize && valueFieldSize >= 4 &&
           valueFieldSize <= kDayFileValueFieldSize && valueFieldSize % 4 == 0;
}

DayFileLayout inspectDayFileBytes(const uint8_t* b, std::size_t size, uint32_t dataVersion) {
    DayFileLayout l;
    if (size < kDayFileHeaderSize) {
        l.check = DayFileCheck::TooShort;
        return l;
    }
    DayFileHeader& h = l.header;
    // The header fields are filled in before any check, so a caller still sees the date and
    // version when the file is rejected for its mark or version.
    h.versionHigh = b[6];
    h.versionLow = b[7];
    h.date = {be16(b + 10), be16(b + 12), be16(b + 14)};
    h.alarmFieldSize = le32(b + 16);
    h.valueFieldSize = le32(b + 20);
    // The 8 is the connected byte and the time fields at 0-7. The sum is taken in std::size_t, not
    // in uint32_t.
    h.recordSize = std::size_t{h.alarmFieldSize} + h.valueFieldSize + 8;
    // Checks run in a fixed order (mark, version, field sizes, date, record count), and only the
    // first that fails is reported.
    if (b[0] != 'D' || b[1] != 'B') {
        l.check = DayFileCheck::NoMagic;
        return l;
    }
    if (b[6] != versionHigh(dataVersion) || b[7] != versionLow(dataVersion)) {
        l.check = DayFileCheck::WrongVersion;
        return l;
    }
    if (!plausibleFieldSizes(h.alarmFieldSize, h.valueFieldSize)) {
        l.check = DayFileCheck::ImpossibleFieldSizes;
        return l;
    }
    if (!isCalendarDate(h.date)) {
        l.check = DayFileCheck::ImpossibleDate;
        return l;
    }
    // Bytes that do not fill a whole record are not counted as a record; they become
    // trailingBytes.
    const std::size_t count = (size - kDayFileHeaderSize) / h.recordSize;
    if (count > kMaxDayFileRecords) {
        l.check = DayFileCheck::TooManyRecords;
        return l;
    }
    l.check = DayFileCheck::Ok;
    l.recordCount = count;
    l.trailingBytes = size - kDayFileHeaderSize - count * h.recordSize;
    return l;
}

DayFileContents decodeDayFile(const uint8_t* bytes, std::size_t size, uint32_t dataVersion) {
    DayFileContents c;
    c.layout = inspectDayFileBytes(bytes, size, dataVersion);
    if (c.layout.check != DayFileCheck::Ok) return c;
    const std::size_t rs = c.layout.header.recordSize;
    ReadableRecords readable(rs);
    c.records.resize(c.layout.recordCount);
    const uint8_t* p = bytes + kDayFileHeaderSize;
    std::size_t n = 0;
    // Decoding stops at the first record that is not accepted, even if valid records follow it.
    for (; n < c.records.size() && readable.accept(p); ++n, p += rs) decodeRecord(p, rs, c.records[n]);
    c.records.resize(n);
    endReadablePart(c.layout, n);
    return c;
}

DayFileContents readDayFile(const std::string& path, uint32_t dataVersion) {
    return readDayFileFrom(path, dataVersion, 0);
}

namespace {

// Goes through the readable records from record `first` on in slices that stay
// in the cache (not the whole 18 MB of a day at once), handing each to `use`,
// and ends the layout's readable part where they end. A failed read means the
// file shrank while being read: the records that were there are kept.
void forEachReadable(int fd, DayFileLayout& layout, std::size_t firstRecord,
                     const std::function<void(const uint8_t*)>& use) {
    const std::size_t rs = layout.header.recordSize;
    // 256 KiB divided by 208-byte records gives 1260 records per slice. The buffer is always at
    // least one record long, so the read of the record before `first` fits even when nothing is
    // wanted.
    const std::size_t perSlice = std::max<std::size_t>(1, (256 * 1024) / rs);
    // A start past the last record clamps to recordCount, which leaves nothing wanted.
    const std::size_t first = std::min(firstRecord, layout.recordCount);
    const std::size_t wanted = layout.recordCount - first;
    std::vector<uint8_t> slice(std::min(perSlice, std::max<std::size_t>(wanted, 1)) * rs);
    ReadableRecords readable(rs);
    if (first > 0) { // the record before decides whether zeros after it are a tail
        const auto at = static_cast<off_t>(kDayFileHeaderSize + (first - 1) * rs);
        readable.follow(readFullyAt(fd, slice.data(), rs, at) ? slice.data() : nullptr);
    }
    std::size_t done = 0;
    bool more = true;
    while (more && done < wanted) {
        const std::size_t n = std::min(perSlice, wanted - done);
        // A failed read ends the loop. done counts only records that were accepted and handed to
        // `use`.
        more = readFullyAt(fd, slice.data(), n * rs, static_cast<off_t>(kDayFileHeaderSize + (first + done) * rs));
        for (std::size_t k = 0; more && k < n; ++k) {
            const uint8_t* r = slice.data() + k * rs;
            more = readable.accept(r);
            if (more) {
                use(r);
                ++done;
            }
        }
    }
    // Records before `first` count as readable without being checked here.
    endReadablePart(layout, first + done);
}

} // namespace

DayFileContents readDayFileFrom(const std::string& path, uint32_t dataVersion, std::size_t firstRecord) {
    DayFileContents c;
    Fd f(openDayFile(path));
    c.layout = inspectOpenFile(f.fd, dataVersion);
    if (c.layout.check != DayFileCheck::Ok) return c;
    const std::size_t rs = c.layout.header.recordSize;
    // records holds only the records from firstRecord on.
    c.records.reserve(c.layout.recordCount - std::min(firstRecord, c.layout.recordCount));
    forEachReadable(f.fd, c.layout, firstRecord, [&](const uint8_t* r) { decodeRecord(r, rs, c.records.emplace_back()); });
    return c;
}

DayFileSummary summarizeDayFile(const std::string& path, uint32_t dataVersion) {
    DayFileSummary s;
    Fd f(openDayFile(path));
    s.layout = inspectOpenFile(f.fd, dataVersion);
    if (s.layout.check != DayFileCheck::Ok) return s;
    const std::size_t rs = s.layout.header.recordSize;
    forEachReadable(f.fd, s.layout, 0, [&](const uint8_t* r) {
        // The first accepted record fills `first`; each later one overwrites `last`. After a
        // single record, `last` equals `first`.
        decodeRecord(r, rs, s.hasRecords ? s.last : s.first);
        if (!s.hasRecords) s.last = s.first;
        s.hasRecords = true;
    });
    return s;
}

DayFileSummary peekDayFile(const std::string& path, uint32_t dataVersion) {
    DayFileSummary s;
    Fd f(openDayFile(path));
    s.layout = inspectOpenFile(f.fd, dataVersion);
    if (s.layout.check != DayFileCheck::Ok || s.layout.recordCount == 0) return s;
    const std::size_t rs = s.layout.header.recordSize;
    std::vector<uint8_t> rec(rs);
    if (!readFullyAt(f.fd, rec.data(), rs, static_cast<off_t>(kDayFileHeaderSize))) {
        // A failed read of the first record is reported as CannotOpen.
        s.layout.check = DayFileCheck::CannotOpen;
        return s;
    }
    // If the first record is not accepted, hasRecords stays false and the layout keeps its full
    // record count.
    if (!ReadableRecords(rs).accept(rec.data())) return s;
    decodeRecord(rec.data(), rs, s.first);
    s.last = s.first;
    s.hasRecords = true;
    return s;
}

DayFileLayout visitDayFile(const std::string& path, uint32_t dataVersion,
                           const std::function<void(const _tagSTRUCT_DATA&)>& visit) {
    Fd f(openDayFile(path));
    DayFileLayout l = inspectOpenFile(f.fd, dataVersion);
    if (l.check != DayFileCheck::Ok) return l;
    const std::size_t rs = l.header.recordSize;
    // The same object is overwritten for each record, so `visit` must copy anything it wants to
    // keep.
    _tagSTRUCT_DATA record;
    forEachReadable(f.fd, l, 0, [&](const uint8_t* r) {
        decodeRecord(r, rs, record);
        visit(record);
    });
    return l;
}

bool nameAgreesWithHeader(const std::string& path, const DayDate& headerDate, DayDate& nameDate) {
    DayDate named;
    // A name that states no date counts as agreeing. nameDate is written only when the two dates
    // differ.
    if (!dateOfDayFileName(path, named) || named == headerDate) return true;
    nameDate = named;
    return false;
}

} // namespace relvo7
