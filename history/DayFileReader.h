#pragma once
// The one rule by which every reader (database list, chart, spreadsheet export,
// relvo7ctl) takes a day file apart: validate the header, take the record size
// from it, count whole records (a trailing partial record is ignored) and decode
// up to the end of the readable part: a record that no recorder writes (a time
// outside the day, a link flag other than 0 or 1, zeros after a later sample)
// ends it, and what follows is ignored, never shown or exported.
// Only regular files are opened, and without blocking: a FIFO or a device
// named like a day file cannot hang a reader.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7 {

enum class DayFileCheck {
    Ok,
    CannotOpen,   // the file cannot be opened or read
    TooShort,     // shorter than the 48-byte header
    NoMagic,      // bytes 0-1 are not "DB"
    WrongVersion, // magic right, bytes 6-7 differ from the running data version
    TooManyRecords, // more records than any recording could hold (a damaged header)
    ImpossibleFieldSizes, // header field sizes no recorder writes (0, 65 535, ...): see checkFieldSizes
    ImpossibleDate,       // the header's date is not a day of the calendar
};

// A day holds at most 90 000 samples (one a second, 25 hours on the day the
// clocks go back); anything far beyond is refused rather than decoded into
// memory, since small stated field sizes would make a large file huge in memory.
inline constexpr std::size_t kMaxDayFileRecords = 1000000;

const char* describe(DayFileCheck check);

// The record layout a header may state: an alarm field of 4 bytes (the values
// always begin at byte 12 of a record) and a value field of whole 32-bit
// values, 1 to 49 of them (this recorder writes 4 and 196; a shorter value
// field reads its missing values as 0). Anything else, 0 and 65 535 among
// them, would turn whatever follows into records of nonsense.
bool plausibleFieldSizes(uint32_t alarmFieldSize, uint32_t valueFieldSize);

struct DayFileHeader {
    DayDate date;                // bytes 10-15, big-endian
    uint32_t alarmFieldSize = 0; // 32-bit little-endian at 16
    uint32_t valueFieldSize = 0; // 32-bit little-endian at 20
    std::size_t recordSize = 0;  // alarm + value + 8
    uint8_t versionHigh = 0, versionLow = 0;
};

struct DayFileLayout {
    DayFileCheck check = DayFileCheck::CannotOpen;
    DayFileHeader header;
    std::size_t recordCount = 0;   // readable records
    std::size_t trailingBytes = 0; // bytes after them that are ignored
};

// Says, record by record in file order, whether a record still belongs to the
// readable part of a day file. Once it has refused one, it refuses the rest.
class ReadableRecords {
public:
    explicit ReadableRecords(std::size_t recordSize) : recordSize_(recordSize) {}
    // `previous`: the record before the first one given, when reading starts
    // in the middle of a file.
    void follow(const uint8_t* previous);
    bool accept(const uint8_t* record);

private:
    std::size_t recordSize_;
    long lastSecond_ = -1;
    bool ended_ = false;
};

// Opens a day file for reading: a regular file only, without blocking (a FIFO
// must not hang the reader). -1 when it cannot be opened or is not a file.
int openDayFile(const std::string& path);

// Counts `readable` records from the layout's first one (the rest of the
// whole records and the partial one become trailing bytes).
void endReadablePart(DayFileLayout& layout, std::size_t readable);

// Validates `size` bytes of which `bytes` holds at least the first 48 (or all,
// when shorter) and counts the whole records a file of that size holds (the
// readers then stop at the end of the readable part).
DayFileLayout inspectDayFileBytes(const uint8_t* bytes, std::size_t size, uint32_t dataVersion);

struct DayFileContents {
    DayFileLayout layout;
    std::vector<_tagSTRUCT_DATA> records; // empty unless layout.check is Ok
};

// Decodes a whole file image (used by the file reader and the fuzz target).
DayFileContents decodeDayFile(const uint8_t* bytes, std::size_t size, uint32_t dataVersion);

// Reads and decodes a file in one pass.
DayFileContents readDayFile(const std::string& path, uint32_t dataVersion);
// The same from record `firstRecord` on (records holds only those; the layout
// counts the whole file): how a running recording is followed.
DayFileContents readDayFileFrom(const std::string& path, uint32_t dataVersion, std::size_t firstRecord);

// Header, count and the first and last readable records (db info).
struct DayFileSummary {
    DayFileLayout layout;
    bool hasRecords = false;
    _tagSTRUCT_DATA first, last;
};
DayFileSummary summarizeDayFile(const std::string& path, uint32_t dataVersion);
// Header and the first record only, without going through the file (what a
// file list needs); the count is that of whole records.
DayFileSummary peekDayFile(const std::string& path, uint32_t dataVersion);

// Hands each readable record, decoded, to `visit` in file order without
// holding them (a folder's summary goes through months this way).
DayFileLayout visitDayFile(const std::string& path, uint32_t dataVersion,
                           const std::function<void(const _tagSTRUCT_DATA&)>& visit);

// The header's date against the date a day file's name states: false (and
// `nameDate` set) when the name states another date than the header. A name
// that states no date (the recording's "~$V.db") agrees.
bool nameAgreesWithHeader(const std::string& path, const DayDate& headerDate, DayDate& nameDate);

} // namespace relvo7
