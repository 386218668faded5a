// Day-file bytes, the reader's one rule, the "pdb" record and the db verbs' text.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

#include "DayFileReader.h"
#include "DayFileSelection.h"
#include "DayFileText.h"
#include "HistoryTestSupport.h"
#include "RecorderSettings.h"

namespace relvo7 {
namespace {

using test::dayFileImage;
using test::kVersion;
using test::ScratchFolder;
using test::writeBytes;

// The header is 48 bytes: the 24 checked here, then zeros.
TEST(DayFileBytes, HeaderMixesEndiannessAsStored) {
    const HeaderBytes h = encodeHeader(31, {10, 12, 2026});
    // "DB", four zero bytes, the version at bytes 6 and 7 (0x001F is 31), two zero bytes, then the
    // date from byte 10 (0x07EA is 2026), the alarm field size 4 from byte 16 and the value field
    // size 196 from byte 20.
    const std::vector<uint8_t> expected = {'D', 'B', 0, 0, 0, 0, 0x00, 0x1F, 0, 0,
                                           0x00, 10, 0x00, 12, 0x07, 0xEA, // day, month, year big-endian
                                           4, 0, 0, 0, 196, 0, 0, 0};      // sizes little-endian
    ASSERT_EQ(std::vector<uint8_t>(h.begin(), h.begin() + 24), expected);
    EXPECT_TRUE(std::all_of(h.begin() + 24, h.end(), [](uint8_t b) { return b == 0; }));
    // Only the low 16 bits of the version are stamped.
    const HeaderBytes v = encodeHeader(0x12345, {1, 1, 2000});
    // 0x12345 keeps 0x2345, so byte 6 is 0x23 and byte 7 is 0x45; the 1 above them is dropped.
    EXPECT_EQ(v[6], 0x23);
    EXPECT_EQ(v[7], 0x45);
}

TEST(DayFileBytes, RecordMixesEndiannessAsStored) {
    Sample s;
    s.connected = 0x101; // only the low byte is kept
    s.hour = 23;
    s.minute = 59;
    s.second = 58;
    s.alarms = 0x80402001;
    s.values[0] = 245;
    s.values[1] = -2;
    s.values[48] = 0x11223344;
    const RecordBytes r = encodeRecord(s);
    // Connected, hour, minute and second are big-endian 16-bit numbers and the alarm word is
    // big-endian too. Values are little-endian 32-bit numbers, so -2 becomes FE FF FF FF, and
    // values[48] fills the last four of the 208 bytes.
    const std::vector<uint8_t> head = {0, 1, 0, 23, 0, 59, 0, 58, 0x80, 0x40, 0x20, 0x01,
                                       245, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 20), head);
    EXPECT_EQ(std::vector<uint8_t>(r.end() - 4, r.end()), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));

    _tagSTRUCT_DATA d;
    decodeRecord(r.data(), r.size(), d);
    // 0x101 comes back as 1, because the byte before the kept low byte is written as zero.
    EXPECT_EQ(d.connected, 1);
    EXPECT_EQ(d.time.wHour, 23);
    EXPECT_EQ(d.time.wMinute, 59);
    EXPECT_EQ(d.time.wSecond, 58);
    // decodeRecord fills only hour, minute and second; the date fields, weekday and milliseconds
    // stay zero, checked at once through their sum.
    EXPECT_EQ(d.time.wYear + d.time.wMonth + d.time.wDay + d.time.wDayOfWeek + d.time.wMilliseconds, 0);
    EXPECT_EQ(d.alarms, 0x80402001u);
    EXPECT_EQ(d.values[0], 245);
    EXPECT_EQ(d.values[1], -2);
    EXPECT_EQ(d.values[48], 0x11223344);
}

TEST(DayFileBytes, FileNamesOfADay) {
    // Part 0 gives the bare name ddmmyyyy.db; any other part adds "p" and its number. Day and
    // month take two digits and the year four, so year 33 is written 0033.
    EXPECT_EQ(dayFileName({10, 12, 2026}, 0), "10122026.db");
    EXPECT_EQ(dayFileName({1, 2, 2027}, 2), "01022027p2.db");
    EXPECT_EQ(dayFileName({5, 6, 33}, 65534), "05060033p65534.db");
    // And back: the date a name states.
    const std::pair<const char*, DayDate> named[] = {
        {"10122026.db", {10, 12, 2026}}, {"/x/y/01022027p2.db", {1, 2, 2027}}, {"05060033p65534.db", {5, 6, 33}}};
    // Folders in the path are ignored: only the file name gives the date.
    for (const auto& [name, date] : named) {
        DayDate d;
        EXPECT_TRUE(dateOfDayFileName(name, d)) << name;
        EXPECT_EQ(d, date) << name;
    }
    // Refused here: a seven-digit date, "p" with no digits, part 0 written out, another letter
    // than "p", another extension, a non-digit inside the date and text after the part number.
    for (const char* other : {"~$V.db", "1012202.db", "10122026p.db", "10122026p0.db", "10122026q1.db",
                              "10122026.dbx", "1012x026.db", "10122026p1x.db"}) {
        DayDate d;
        EXPECT_FALSE(dateOfDayFileName(other, d)) << other;
    }
}

// Name and header disagree: the header's date is the file's, and every
// reader that shows the file says so.
TEST(DayFileReader, ANameStatingAnotherDayIsNoted) {
    ScratchFolder dir;
    // Both files carry the header date 10.12.2026, but only the second name states it.
    writeBytes(dir / "11122026.db", dayFileImage({10, 12, 2026}, 2));
    writeBytes(dir / "10122026.db", dayFileImage({10, 12, 2026}, 2));
    DayDate named;
    // On disagreement the function returns false and hands back, through its last argument, the
    // date the name states.
    EXPECT_FALSE(nameAgreesWithHeader(dir / "11122026.db", {10, 12, 2026}, named));
    EXPECT_EQ(named, (DayDate{11, 12, 2026}));
    EXPECT_TRUE(nameAgreesWithHeader(dir / "10122026.db", {10, 12, 2026}, named));
    // A name that states no date counts as agreeing, since it has nothing to contradict the
    // header.
    EXPECT_TRUE(nameAgreesWithHeader(dir / "~$V.db", {10, 12, 2026}, named));
    std::ostringstream out, json, err, dump;
    // The disagreement is only a note: info still exits 0 and shows the header's date on the date
    // line.
    EXPECT_EQ(printDayFileInfo(dir / "11122026.db", kVersion, false, out, err), 0);
    EXPECT_NE(out.str().find("date:    10.12.2026\nnote:    the name says 11.12.2026, the header 10.12.2026"),
              std::string::npos) << out.str();
    printDayFileInfo(dir / "11122026.db", kVersion, true, json, err);
    EXPECT_NE(json.str().find(",\"nameDate\":\"11.12.2026\""), std::string::npos) << json.str();
    // The dump still exits 0 and puts the note on the error stream, away from the records.
    EXPECT_EQ(printDayFileDump(dir / "11122026.db", kVersion, {}, true, dump, err), 0);
    EXPECT_NE(err.str().find("the name says 11.12.2026"), std::string::npos) << err.str();
}

TEST(DayFileReader, ValidationResultsAreDistinct) {
    auto good = dayFileImage({10, 12, 2026}, 2);
    // Each bad image changes one byte of a valid one: the magic's second letter, the version's low
    // byte or its high byte.
    auto noMagic = good;
    noMagic[1] = 'C';
    auto otherVersion = good;
    otherVersion[7] = 0x20;
    auto highVersionByte = good;
    // The high version byte is compared too, so it alone makes a file WrongVersion.
    highVersionByte[6] = 0x01;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DayFileCheck check;
        int exitCode;
    } cases[] = {
        {"empty", {}, DayFileCheck::TooShort, 3},
        {"47 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 47), DayFileCheck::TooShort, 3},
        {"no magic", noMagic, DayFileCheck::NoMagic, 3},
        {"other version", otherVersion, DayFileCheck::WrongVersion, 4},
        {"other version high byte", highVersionByte, DayFileCheck::WrongVersion, 4},
        {"valid", good, DayFileCheck::Ok, 0},
    };
    ScratchFolder dir;
    // The full reader, the summary reader and info must agree on each check. Info exits 3 for a
    // file that is not a day file and 4 for one of another version.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(dir / "f.db", c.bytes);
        const DayFileContents r = readDayFile(dir / "f.db", kVersion);
        EXPECT_EQ(r.layout.check, c.check);
        // Records are decoded only when the check is Ok; every failure returns none.
        EXPECT_EQ(r.records.empty(), c.check != DayFileCheck::Ok);
        EXPECT_EQ(summarizeDayFile(dir / "f.db", kVersion).layout.check, c.check);
        std::ostringstream out, err;
        EXPECT_EQ(printDayFileInfo(dir / "f.db", kVersion, false, out, err), c.exitCode);
    }
    EXPECT_EQ(readDayFile(dir / "missing.db", kVersion).layout.check, DayFileCheck::CannotOpen);
    // A folder fails the same way as a missing path: both are CannotOpen.
    EXPECT_EQ(readDayFile(dir.path(), kVersion).layout.check, DayFileCheck::CannotOpen); // a folder
}

TEST(DayFileReader, HeaderOnlyIsAValidEmptyDatabase) {
    ScratchFolder dir;
    // A record count of 0 writes just the header, which the reader takes as a valid day with no
    // records and with the header's date.
    writeBytes(dir / "e.db", dayFileImage({10, 12, 2026}, 0));
    const DayFileContents r = readDayFile(dir / "e.db", kVersion);
    ASSERT_EQ(r.layout.check, DayFileCheck::Ok);
    EXPECT_EQ(r.layout.recordCount, 0u);
    EXPECT_EQ(r.layout.header.date, (DayDate{10, 12, 2026}));
    EXPECT_FALSE(summarizeDayFile(dir / "e.db", kVersion).hasRecords);
}

TEST(DayFileReader, TrailingPartialRecordIsIgnored) {
    ScratchFolder dir;
    const auto whole = dayFileImage({10, 12, 2026}, 3, 3600);
    // whole is the size of a three-record file. Each case cuts a four-record image to that size
    // plus 1, 100 or 207 bytes, 207 being one short of a record, so the fourth record is always
    // partial.
    for (std::size_t extra : {1u, 100u, 207u}) {
        SCOPED_TRACE(extra);
        auto bytes = dayFileImage({10, 12, 2026}, 4, 3600);
        bytes.resize(whole.size() + extra);
        writeBytes(dir / "p.db", bytes);
        const DayFileContents r = readDayFile(dir / "p.db", kVersion);
        ASSERT_EQ(r.layout.check, DayFileCheck::Ok);
        ASSERT_EQ(r.records.size(), 3u);
        // The third argument of dayFileImage is the start second, one record per second: 3600 puts
        // record 2 at 01:00:02.
        EXPECT_EQ(r.records[2].time.wHour, 1);
        EXPECT_EQ(r.records[2].time.wSecond, 2);
        // Value i of record k is (i - 24) * 1000 + k, so values[0] of record 2 is -24000 + 2.
        EXPECT_EQ(r.records[2].values[0], -24000 + 2);
        const DayFileSummary s = summarizeDayFile(dir / "p.db", kVersion);
        // The summary's last record is the last whole one, never the partial tail.
        EXPECT_EQ(s.last.time.wSecond, 2);
    }
}

TEST(DayFileReader, RecordSizeComesFromTheHeader) {
    // A file that states a value field of two values (8 bytes): records of 20
    // bytes. Values beyond the record read as zero.
    const HeaderBytes h = encodeHeader(31, {10, 12, 2026});
    std::vector<uint8_t> bytes(h.begin(), h.end());
    // Byte 20 is the value field size's low byte; 8 makes records of 12 + 8 = 20 bytes.
    bytes[20] = 8;
    for (int k = 0; k < 3; ++k) {
        std::vector<uint8_t> rec(20, 0);
        // rec[1] is the low byte of connected and rec[7] that of the second. rec[12] and rec[16]
        // are the low bytes of values[0] and values[1]. Record k is therefore 00:00:0k with
        // values[0] = 10 + k.
        rec[1] = 1;
        rec[7] = static_cast<uint8_t>(k);
        rec[12] = static_cast<uint8_t>(10 + k);
        rec[16] = 7;
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    // decodeDayFile checks bytes in memory, with the same results as readDayFile on a path.
    const DayFileContents r = decodeDayFile(bytes.data(), bytes.size(), kVersion);
    ASSERT_EQ(r.layout.check, DayFileCheck::Ok);
    EXPECT_EQ(r.layout.header.recordSize, 20u);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[2].time.wSecond, 2);
    EXPECT_EQ(r.records[2].values[0], 12);
    EXPECT_EQ(r.records[2].values[1], 7);
    // values[2] lies past the 20-byte record, so it reads as zero.
    EXPECT_EQ(r.records[2].values[2], 0);
}

// Sizes and dates no recorder writes would turn what follows the header into
// records of nonsense: refused as corrupt, with the reason named.
TEST(DayFileReader, ImpossibleHeadersAreRefused) {
    // withHeader overwrites a field of a valid three-record image at a byte offset: 16 for the
    // alarm field size, 20 for the value field size, 10 for the date. Day, month and year sit at
    // 10, 12 and 14, each big-endian.
    const auto withHeader = [](std::size_t at, std::vector<uint8_t> field) {
        auto bytes = dayFileImage({10, 12, 2026}, 3);
        std::copy(field.begin(), field.end(), bytes.begin() + static_cast<long>(at));
        return bytes;
    };
    // In these cases the only alarm field that passes is 4. Value fields of 4 and the image's own
    // 196 pass, while 0, 6, 200, 65 535 and 196 + 2^24 fail, so every one of the four bytes
    // counts.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        DayFileCheck check;
    } cases[] = {
        {"alarm field 0", withHeader(16, {0, 0, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"alarm field 65 535", withHeader(16, {0xFF, 0xFF, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"alarm field 2", withHeader(16, {2, 0, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"alarm field 4 + 65 536", withHeader(16, {4, 0, 1, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"value field 0", withHeader(20, {0, 0, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"value field 65 535", withHeader(20, {0xFF, 0xFF, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"value field 200", withHeader(20, {200, 0, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"value field 6", withHeader(20, {6, 0, 0, 0}), DayFileCheck::ImpossibleFieldSizes},
        {"value field 196 + 2^24", withHeader(20, {196, 0, 0, 1}), DayFileCheck::ImpossibleFieldSizes},
        {"value field 4", withHeader(20, {4, 0, 0, 0}), DayFileCheck::Ok},
        {"date 0.0.0", withHeader(10, {0, 0, 0, 0, 0, 0}), DayFileCheck::ImpossibleDate},
        {"31.02.2026", withHeader(10, {0, 31, 0, 2}), DayFileCheck::ImpossibleDate},
        {"month 13", withHeader(12, {0, 13}), DayFileCheck::ImpossibleDate},
        {"29.02.2024", withHeader(10, {0, 29, 0, 2, 0x07, 0xE8}), DayFileCheck::Ok},
        {"29.02.2100", withHeader(10, {0, 29, 0, 2, 0x08, 0x34}), DayFileCheck::ImpossibleDate},
    };
    // 0x07E8 is 2024, a leap year; 0x0834 is 2100, which is divisible by 100 but not by 400, so it
    // has no 29 February.
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is checked three ways: decoding in memory, peeking at the file, and info,
        // which exits 3 for every refused header.
        const DayFileContents r = decodeDayFile(c.bytes.data(), c.bytes.size(), kVersion);
        EXPECT_EQ(r.layout.check, c.check);
        EXPECT_EQ(r.records.empty(), c.check != DayFileCheck::Ok);
        writeBytes(dir / "f.db", c.bytes);
        EXPECT_EQ(peekDayFile(dir / "f.db", kVersion).layout.check, c.check);
        std::ostringstream out, err;
        EXPECT_EQ(printDayFileInfo(dir / "f.db", kVersion, false, out, err), c.check == DayFileCheck::Ok ? 0 : 3);
        if (c.check != DayFileCheck::Ok) {
            // The info text names the reason in the words describe() gives for that check.
            EXPECT_NE(out.str().find(std::string("check:   ") + describe(c.check)), std::string::npos) << out.str();
        }
    }
}

TEST(DayFileReader, ImplausiblyManyRecordsAreRefusedNotDecoded) {
    // The smallest field sizes make 16-byte records: a file of some megabytes
    // would decode into hundreds of megabytes. Beyond what any recording
    // holds, refuse.
    ScratchFolder dir;
    const HeaderBytes h = encodeHeader(31, {10, 12, 2026});
    std::vector<uint8_t> head(h.begin(), h.end());
    // A value field of 4 bytes makes records of 12 + 4 = 16 bytes, the smallest the accepted sizes
    // allow.
    head[20] = 4;
    for (std::size_t records : {kMaxDayFileRecords, kMaxDayFileRecords + 1}) {
        SCOPED_TRACE(records);
        writeBytes(dir / "big.db", head);
        // The file is the 48-byte header plus 16 bytes per record, so its size alone states the
        // record count.
        std::filesystem::resize_file(dir / "big.db", 48 + 16 * records); // sparse
        const DayFileSummary s = peekDayFile(dir / "big.db", kVersion);
        // Exactly the limit passes with exit 0; one record more is TooManyRecords with exit 3, and
        // readDayFile then returns no records at all.
        const bool refused = records > kMaxDayFileRecords;
        EXPECT_EQ(s.layout.check, refused ? DayFileCheck::TooManyRecords : DayFileCheck::Ok);
        EXPECT_EQ(exitCodeFor(s.layout.check), refused ? 3 : 0);
        if (refused) {
            EXPECT_TRUE(readDayFile(dir / "big.db", kVersion).records.empty());
        }
    }
}

TEST(DayFileReader, FullDayDecodesEveryRecord) {
    const auto image = dayFileImage({31, 12, 2026}, 86400);
    // 86400 records, one per second from midnight, fill the day up to 23:59:59.
    ASSERT_EQ(image.size(), 48u + 208u * 86400u); // about 18 MB
    const DayFileContents r = decodeDayFile(image.data(), image.size(), kVersion);
    ASSERT_EQ(r.records.size(), 86400u);
    EXPECT_EQ(r.records.back().time.wHour, 23);
    EXPECT_EQ(r.records.back().time.wMinute, 59);
    EXPECT_EQ(r.records.back().time.wSecond, 59);
    // This is (48 - 24) * 1000 + 86399 for the last record.
    EXPECT_EQ(r.records.back().values[48], 24000 + 86399);
}

// What follows the records a recorder wrote: each tail ends the readable part
// where it starts, whatever valid-looking records come after it.
TEST(DayFileReader, ATailNoRecorderWritesEndsTheReadablePart) {
    const auto good = dayFileImage({10, 12, 2026}, 3, 12 * 3600); // 12:00:00 .. 12:00:02
    const auto next = dayFileImage({10, 12, 2026}, 4, 12 * 3600);  // its fourth record is 12:00:03
    // validRecord is the fourth record of a four-record image, at 12:00:03, so it follows good's
    // three records with no gap.
    const std::vector<uint8_t> validRecord(next.end() - 208, next.end());
    // withField copies validRecord and overwrites it at an offset: 1 is the low byte of connected,
    // and 2, 4 and 6 start the hour, minute and second.
    const auto withField = [&](std::size_t at, std::vector<uint8_t> bytes) {
        auto r = validRecord;
        std::copy(bytes.begin(), bytes.end(), r.begin() + static_cast<long>(at));
        return r;
    };
    // Pseudo-random bytes from a fixed seed, longer than 24 records and not a whole number of
    // them. The first two bytes are set so that the tail opens with link flag 229.
    std::vector<uint8_t> garbage(24 * 208 + 17);
    uint32_t x = 12345;
    for (auto& b : garbage) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    garbage[0] = 0;
    garbage[1] = 229;
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
        std::size_t readable;
    } cases[] = {
        {"a record as the recorder writes it", validRecord, 4},
        {"link flag 229", withField(1, {229}), 3},
        {"link flag 2", withField(1, {2}), 3},
        {"hour 24", withField(2, {0, 24}), 3},
        {"minute 60", withField(4, {0, 60}), 3},
        {"second 60", withField(6, {0, 60}), 3},
        {"58596:33519:46474", withField(2, {0xE4, 0xE4, 0x82, 0xEF, 0xB5, 0x8A}), 3},
        {"random bytes", garbage, 3},
        {"4 KB of zeros", std::vector<uint8_t>(4096, 0), 3},
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = good;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        // A valid record is placed behind each refused tail to show that reading stops at the tail
        // instead of skipping past it.
        if (c.readable == 3) bytes.insert(bytes.end(), validRecord.begin(), validRecord.end()); // never reached
        writeBytes(dir / "t.db", bytes);
        // Everything after the readable records counts as trailing: for "link flag 2" that is 208
        // + 208 bytes, and for the zeros it is 4096 + 208.
        const std::size_t ignored = bytes.size() - 48 - 208 * c.readable;

        const DayFileContents r = readDayFile(dir / "t.db", kVersion);
        ASSERT_EQ(r.layout.check, DayFileCheck::Ok);
        ASSERT_EQ(r.records.size(), c.readable);
        EXPECT_EQ(r.layout.recordCount, c.readable);
        EXPECT_EQ(r.layout.trailingBytes, ignored);
        EXPECT_EQ(decodeDayFile(bytes.data(), bytes.size(), kVersion).records.size(), c.readable);
        // Following a running recording from its last readable record on.
        EXPECT_EQ(readDayFileFrom(dir / "t.db", kVersion, c.readable - 1).records.size(), 1u);
        EXPECT_EQ(readDayFileFrom(dir / "t.db", kVersion, c.readable).records.size(), 0u);

        const DayFileSummary s = summarizeDayFile(dir / "t.db", kVersion);
        EXPECT_EQ(s.layout.recordCount, c.readable);
        // Records run a second apart from 12:00:00, so the last readable record's second is
        // readable - 1.
        EXPECT_EQ(s.last.time.wSecond, c.readable - 1);
        std::ostringstream out, json, err;
        EXPECT_EQ(printDayFileInfo(dir / "t.db", kVersion, false, out, err), 0);
        EXPECT_NE(out.str().find("records: " + std::to_string(c.readable) + " of 208"), std::string::npos);
        const std::string check =
            ignored == 0 ? "check:   valid\n" : "check:   valid (" + std::to_string(ignored) + " trailing bytes";
        EXPECT_NE(out.str().find(check), std::string::npos) << out.str();
        printDayFileInfo(dir / "t.db", kVersion, true, json, err);
        EXPECT_NE(json.str().find(",\"trailingBytes\":" + std::to_string(ignored) + "}"), std::string::npos);
    }
}

TEST(DayFileReader, ZerosAreSamplesOnlyWhereARecorderCouldWriteThem) {
    // A recording that starts at midnight, disconnected, with an idle panel:
    // all-zero records are its samples, not a tail.
    std::vector<uint8_t> bytes = dayFileImage({10, 12, 2026}, 0);
    // Three all-zero records: disconnected, 00:00:00, no alarms, every value 0.
    bytes.resize(48 + 3 * 208, 0);
    auto r = decodeDayFile(bytes.data(), bytes.size(), kVersion);
    // When nothing precedes them, the zero records are all taken as samples.
    EXPECT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.layout.trailingBytes, 0u);
    // After a sample at 00:00:05 they are a zero-filled tail.
    bytes = dayFileImage({10, 12, 2026}, 1, 5);
    bytes.resize(48 + 3 * 208, 0);
    r = decodeDayFile(bytes.data(), bytes.size(), kVersion);
    // After the sample at 00:00:05 the same zeros are tail: one record read, 2 * 208 bytes
    // trailing.
    EXPECT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.layout.trailingBytes, 2 * 208u);
}

TEST(DayFileReader, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    // A FIFO has no writer: opening it for reading would wait for ever.
    ScratchFolder dir;
    // The named pipe gets read and write rights for its owner only; the test stops if it cannot be
    // made.
    ASSERT_EQ(::mkfifo((dir / "fifo.db").c_str(), 0600), 0);
    // openDayFile returns -1 for the pipe and for the folder alike, without waiting on the pipe.
    EXPECT_EQ(openDayFile(dir / "fifo.db"), -1);
    EXPECT_EQ(openDayFile(dir.path()), -1);
    EXPECT_EQ(readDayFile(dir / "fifo.db", kVersion).layout.check, DayFileCheck::CannotOpen);
    EXPECT_EQ(readDayFileFrom(dir / "fifo.db", kVersion, 5).layout.check, DayFileCheck::CannotOpen);
    EXPECT_EQ(summarizeDayFile(dir / "fifo.db", kVersion).layout.check, DayFileCheck::CannotOpen);
    EXPECT_EQ(peekDayFile(dir / "fifo.db", kVersion).layout.check, DayFileCheck::CannotOpen);
    std::ostringstream out, err;
    // Info and dump report the pipe with DayFileExitUnreadable, just as every reader above gives
    // CannotOpen.
    EXPECT_EQ(printDayFileInfo(dir / "fifo.db", kVersion, false, out, err), DayFileExitUnreadable);
    EXPECT_EQ(printDayFileDump(dir / "fifo.db", kVersion, {}, true, out, err), DayFileExitUnreadable);
}

TEST(RecorderSettingsRecord, TwentyEightBytesOrDefaults) {
    const RecorderSettings defaults;
    EXPECT_EQ(defaults.autoRecord, 0);
    EXPECT_EQ(defaults.intervalSeconds, 1u);
    // Colours hold three 8-bit components, the first in the lowest byte.
    EXPECT_EQ(defaults.channelColor[0], 81u + 256u * 178u + 65536u * 67u);
    EXPECT_EQ(defaults.channelColor[4], 111u + 256u * 58u + 65536u * 57u);

    RecorderSettings s;
    s.autoRecord = 1;
    s.intervalSeconds = 86400;
    s.channelColor = {1, 2, 3, 4, 0x00FFFFFF};
    const auto bytes = encodeRecorderSettings(s);
    // The interval is a little-endian 32-bit number at byte 4.
    EXPECT_EQ(bytes[4], 0x80); // 86400 = 0x15180, little-endian
    EXPECT_EQ(bytes[5], 0x51);
    EXPECT_EQ(bytes[6], 0x01);
    EXPECT_EQ(decodeRecorderSettings(bytes.data(), bytes.size()), s);
    // Only exactly 28 bytes are decoded. 0, 27, 29 and 56 bytes give the defaults whatever the
    // bytes hold.
    for (std::size_t n : {0u, 27u, 29u, 56u}) {
        std::vector<uint8_t> other(n, 0x55);
        EXPECT_EQ(decodeRecorderSettings(other), defaults) << n;
    }
    // Intervals are kept between 1 s and 86400 s, one day.
    EXPECT_EQ(clampInterval(0), 1u);
    EXPECT_EQ(clampInterval(90000), 86400u);
    EXPECT_EQ(clampInterval(600), 600u);
}

TEST(DayFileText, InfoAndDumpInDisplayUnits) {
    ScratchFolder dir;
    // Two records from noon: first 12:00:00, last 12:00:01.
    writeBytes(dir / "10122026.db", dayFileImage({10, 12, 2026}, 2, 12 * 3600));
    std::ostringstream out, err;
    ASSERT_EQ(printDayFileInfo(dir / "10122026.db", kVersion, false, out, err), 0);
    EXPECT_NE(out.str().find("date:    10.12.2026"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("records: 2 of 208 bytes"), std::string::npos);
    EXPECT_NE(out.str().find("first:   12:00:00"), std::string::npos);
    EXPECT_NE(out.str().find("last:    12:00:01"), std::string::npos);
    EXPECT_NE(out.str().find("check:   valid"), std::string::npos);

    std::ostringstream json;
    printDayFileInfo(dir / "10122026.db", kVersion, true, json, err);
    // The JSON is one line with its keys in a fixed order and a newline at the end.
    EXPECT_EQ(json.str(), "{\"check\":\"valid\",\"date\":\"10.12.2026\",\"version\":31,\"records\":2,"
                          "\"recordSize\":208,\"first\":\"12:00:00\",\"last\":\"12:00:01\",\"trailingBytes\":0}\n");

    // Each column is a scale, a name and a unit; every column starts as scale 1 with no name or
    // unit.
    std::vector<MeasureColumn> columns(49, MeasureColumn{1, "", ""});
    columns[0] = {10, "iF1", "A"};
    columns[1] = {100, "", "kW"};
    std::ostringstream csv;
    // Column 1 has a unit but no name, so its heading is its index, "v1 [kW]"; column 2 has
    // neither and shows just "v2".
    ASSERT_EQ(printDayFileDump(dir / "10122026.db", kVersion, columns, true, csv, err), 0);
    std::istringstream lines(csv.str());
    std::string header, first;
    std::getline(lines, header);
    std::getline(lines, first);
    // Record 0: -24000 / 10 is -2400.0, -23000 / 100 is -230.00, and -22000 at scale 1 stays
    // whole. Alarms are printed as eight hex digits.
    EXPECT_EQ(header.rfind("date,time,connected,alarms,iF1 [A],v1 [kW],v2,", 0), 0u) << header;
    // Record 0: values (i - 24) * 1000, alarms 0x01020304.
    EXPECT_EQ(first.rfind("10.12.2026,12:00:00,0,01020304,-2400.0,-230.00,-22000,", 0), 0u) << first;
}

TEST(DayFileText, ScaledValues) {
    // One decimal per factor of ten in the scale: 10 gives one, 100 gives two. Scale 1 or 0 prints
    // the integer unchanged.
    EXPECT_EQ(formatScaled(245, 10), "24.5");
    EXPECT_EQ(formatScaled(-5, 100), "-0.05");
    // The most negative 32-bit value formats without overflow: -2147483648 / 10 is -214748364.8.
    EXPECT_EQ(formatScaled(-2147483647 - 1, 10), "-214748364.8");
    EXPECT_EQ(formatScaled(7, 1), "7");
    EXPECT_EQ(formatScaled(7, 0), "7");
}

// db info over a folder: a line per day in time order with its figures, the
// days without a file, the damaged file named, the worst exit status.
TEST(DayFileText, AFolderIsSummarisedDayByDay) {
    ScratchFolder dir;
    // write builds a file from any header date and encoded samples, so a name and its header can
    // disagree.
    const auto write = [&](const std::string& name, const DayDate& date, const std::vector<Sample>& samples) {
        const HeaderBytes h = encodeHeader(kVersion, date);
        std::vector<uint8_t> bytes(h.begin(), h.end());
        for (const Sample& s : samples) {
            const RecordBytes r = encodeRecord(s);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        writeBytes(dir / name, bytes);
    };
    // at splits a second of the day: 3700 is 01:01:40.
    const auto at = [](int second, uint32_t alarms = 0, int connected = 1) {
        Sample s;
        s.hour = second / 3600;
        s.minute = second / 60 % 60;
        s.second = second % 60;
        s.alarms = alarms;
        s.connected = connected;
        return s;
    };
    // Every second from 01:00:00, then nothing for 97 s: one gap. Alarm bit 0
    // begins, stays, clears during a lost link and begins again; bit 3 joins.
    write("09122026.db", {9, 12, 2026},
          {at(3600, 1), at(3601, 1), at(3602, 0, 0), at(3603, 0, 0), at(3700, 1 | 8), at(3701, 1 | 8), at(3702)});
    write("11122026.db", {11, 12, 2026}, {});
    write("12122026.db", {13, 12, 2026}, {at(0), at(60), at(120)}); // a name of another day, a minute apart
    // Two bytes, shorter than the header, make the file corrupt.
    writeBytes(dir / "14122026.db", {'D', 'B'});

    std::vector<std::string> paths;
    ASSERT_TRUE(dayFilesInFolder(dir.path(), paths));
    // The paths are reversed, yet the lines below come in date order, with the corrupt file first.
    std::reverse(paths.begin(), paths.end());
    std::ostringstream out, err;
    // 3 is the worst status, from the corrupt file; the readable files alone exit 0, as the range
    // case below shows.
    EXPECT_EQ(printDayFilesInfo(paths, std::nullopt, std::nullopt, kVersion, false, out, err), 3);
    std::istringstream lines(out.str());
    std::vector<std::string> l;
    for (std::string line; std::getline(lines, line);) l.push_back(line);
    ASSERT_EQ(l.size(), 8u) << out.str();
    EXPECT_EQ(l[0], "date        records  first     last      interval  gaps  gap time  link lost  alarms  file");
    EXPECT_EQ(l[1], "-           corrupt: shorter than the 48-byte header: " + dir / "14122026.db");
    // 01:00:03 to 01:01:40 is one 97 s step, counted as 96 s of gap time. The link is lost at 3602
    // and 3603. The alarm onsets are bit 0 at 3600, bit 0 again at 3700 and bit 3 at 3700.
    EXPECT_EQ(l[2], "09.12.2026        7  01:00:00  01:01:42       1 s     1  00:01:36          2       3  " +
                        dir / "09122026.db");
    EXPECT_EQ(l[3], "11.12.2026        0  -         -                -     0  00:00:00          0       0  " +
                        dir / "11122026.db");
    EXPECT_EQ(l[4], "13.12.2026        3  00:00:00  00:02:00      60 s     0  00:00:00          0       0  " +
                        dir / "12122026.db");
    // The readable days are the 9th, 11th and 13th; the 10th and 12th lack a file, because the
    // file named for the 12th holds the 13th.
    EXPECT_EQ(l[5], "days:    3 with a readable file, 2 without: 10.12.2026 12.12.2026");
    // 7 + 0 + 3 records.
    EXPECT_EQ(l[6], "total:   10 records, 1 gaps, 3 alarm onsets");
    EXPECT_EQ(l[7], "note:    " + dir / "12122026.db" + ": the name says 12.12.2026, the header 13.12.2026 (the "
                                                           "header's date is the file's)");

    // A range asked for: the days without a file reach to its ends; JSON.
    std::ostringstream json;
    paths = {dir / "09122026.db"};
    // Asked for the 8th to the 10th with only the 9th's file, the missing days reach both ends of
    // the range.
    EXPECT_EQ(printDayFilesInfo(paths, DayDate{8, 12, 2026}, DayDate{10, 12, 2026}, kVersion, true, json, err), 0);
    EXPECT_EQ(json.str(), "{\"files\":[{\"file\":\"" + dir / "09122026.db" +
                              "\",\"check\":\"valid\",\"date\":\"09.12.2026\",\"records\":7,\"first\":\"01:00:00\","
                              "\"last\":\"01:01:42\",\"intervalSeconds\":1,\"gaps\":1,\"gapSeconds\":96,"
                              "\"linkLostSamples\":2,\"alarms\":3,\"trailingBytes\":0}],"
                              "\"missingDays\":[\"08.12.2026\",\"10.12.2026\"],\"records\":7,\"gaps\":1,\"alarms\":3}\n");
}

TEST(DayFileSelection, DatesRangesAndFolders) {
    DayDate d;
    // Accepted forms are yyyy-mm-dd and dd.mm.yyyy; single-digit parts, impossible dates, trailing
    // text and other separators are refused.
    EXPECT_TRUE(parseDayDate("2026-12-10", d));
    EXPECT_EQ(d, (DayDate{10, 12, 2026}));
    EXPECT_TRUE(parseDayDate("01.02.2027", d));
    EXPECT_EQ(d, (DayDate{1, 2, 2027}));
    for (const char* bad : {"", "2026-12-1", "2026-13-01", "31.02.2026", "10.12.2026x", "10/12/2026", "tomorrow"})
        EXPECT_FALSE(parseDayDate(bad, d)) << bad;
    for (const DayDate& date : {DayDate{1, 1, 1970}, DayDate{29, 2, 2024}, DayDate{31, 12, 2026}, DayDate{1, 3, 2100}})
        EXPECT_EQ(dateOfDayNumber(dayNumber(date)), date);
    // The round trip covers a leap day and the common year 2100; consecutive days across a year
    // end are one number apart.
    EXPECT_EQ(dayNumber({1, 1, 2027}) - dayNumber({31, 12, 2026}), 1);

    ScratchFolder dir;
    writeBytes(dir / "10122026.db", dayFileImage({10, 12, 2026}, 1));
    writeBytes(dir / "11122026.db", dayFileImage({12, 12, 2026}, 1)); // the header's day counts
    writeBytes(dir / "13122026.db", {'x'});                           // unreadable: the name's day
    writeBytes(dir / "junk.db", {'x'});                               // no day at all: kept, to be reported
    writeBytes(dir / "notes.txt", {'x'});
    std::vector<std::string> paths;
    // Only .db files are listed, in name order; notes.txt is left out, while the unreadable and
    // undated files are kept.
    ASSERT_TRUE(dayFilesInFolder(dir.path(), paths));
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "10122026.db", dir / "11122026.db", dir / "13122026.db",
                                               dir / "junk.db"}));
    const DayRange range{DayDate{11, 12, 2026}, DayDate{13, 12, 2026}};
    // 11122026 is in by its header date, the 12th. 13122026 is in by its name, as its header
    // cannot be read. junk.db has no date and is kept for the report.
    EXPECT_EQ(selectDayFiles(paths, range, kVersion),
              (std::vector<std::string>{dir / "11122026.db", dir / "13122026.db", dir / "junk.db"}));
    // With no start the range is open below, so the file holding the 12th is past an end of the
    // 10th.
    EXPECT_EQ(selectDayFiles(paths, DayRange{std::nullopt, DayDate{10, 12, 2026}}, kVersion),
              (std::vector<std::string>{dir / "10122026.db", dir / "junk.db"}));
    // A folder that does not exist makes the listing fail.
    EXPECT_FALSE(dayFilesInFolder(dir / "missing", paths));
}

} // namespace
} // namespace relvo7
