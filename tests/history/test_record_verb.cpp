// relvo7ctl record and db info against the relay simulator over Modbus TCP on
// the loopback: the recorder fed by the real polling cycle.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "ChildProcess.h"
#include "DayFileReader.h"
#include "HistoryTestSupport.h"
#include "TempDayFile.h"

namespace relvo7 {
namespace {

using test::ChildProcess;
using test::eventually;
using test::kVersion;
using test::ScratchFolder;

TEST(RecordVerb, RecordsThePolledValuesIntoADayFile) {
    ChildProcess sim({RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"});
    ASSERT_TRUE(sim.started());
    const std::string port = test::simulatorPort(sim);
    ASSERT_FALSE(port.empty());

    ScratchFolder dir;
    ChildProcess record({RELVO7CTL, "record", "--interval", "1", "--duration", "4", "--dir", dir.path(), "--tcp",
                         "127.0.0.1:" + port});
    ASSERT_TRUE(record.started());
    ASSERT_EQ(record.wait(), 0);
    const auto names = dir.names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(record.lines(), names); // the finished file is named on stdout
    const DayFileContents day = readDayFile(dir / names[0], kVersion);
    ASSERT_EQ(day.layout.check, DayFileCheck::Ok);
    ASSERT_GE(day.records.size(), 2u);
    const _tagSTRUCT_DATA& last = day.records.back();
    EXPECT_EQ(last.connected, 1);
    EXPECT_GT(last.values[14], 100); // UF1: the simulated mains voltage
    EXPECT_GT(last.values[28], 400); // the mains frequency in 0.1 Hz

    ChildProcess info({RELVO7CTL, "db", "info", "--json", dir / names[0]});
    ASSERT_EQ(info.wait(), 0);
    EXPECT_NE(info.text().find("\"check\":\"valid\""), std::string::npos) << info.text();
}

// systemctl stop sends SIGTERM; a terminal sends SIGINT. Either ends the
// recording with the day file finalised and exit status 0.
TEST(RecordVerb, StopSignalsFinaliseTheDayFile) {
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(stopSignal == SIGTERM ? "SIGTERM" : "SIGINT");
        ChildProcess sim({RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"});
        ASSERT_TRUE(sim.started());
        const std::string port = test::simulatorPort(sim);
        ASSERT_FALSE(port.empty());

        ScratchFolder dir;
        ChildProcess record({RELVO7CTL, "record", "--interval", "1", "--dir", dir.path(), "--tcp", "127.0.0.1:" + port});
        ASSERT_TRUE(record.started());
        const std::string temporary = dir / "~$V.db";
        ASSERT_TRUE(eventually([&] {
            record.pump(std::chrono::milliseconds(10));
            return std::filesystem::exists(temporary) && readDayFile(temporary, kVersion).records.size() >= 2;
        }));
        record.signal(stopSignal);
        ASSERT_EQ(record.wait(), 0) << record.text();

        const auto names = dir.names();
        ASSERT_EQ(names.size(), 1u); // the temporary file is gone
        EXPECT_NE(names[0], "~$V.db");
        EXPECT_EQ(record.lines(), names);
        const DayFileContents day = readDayFile(dir / names[0], kVersion);
        EXPECT_EQ(day.layout.check, DayFileCheck::Ok);
        EXPECT_GE(day.records.size(), 2u);
    }
}

TEST(RecordVerb, DbInfoExitCodesTellCorruptFromOtherVersion) {
    ScratchFolder dir;
    auto other = test::dayFileImage({10, 12, 2026}, 1, 0, 30);
    test::writeBytes(dir / "other.db", other);
    other[0] = 'X';
    test::writeBytes(dir / "corrupt.db", other);
    struct Case {
        std::string file;
        int code;
    } cases[] = {{"other.db", 4}, {"corrupt.db", 3}, {"missing.db", 1}, {"fifo.db", 1}};
    // A FIFO named like a day file: read without blocking, refused at once.
    ASSERT_EQ(::mkfifo((dir / "fifo.db").c_str(), 0600), 0);
    for (const auto& c : cases) {
        for (const char* verb : {"info", "dump"}) {
            ChildProcess db({RELVO7CTL, "db", verb, dir / c.file});
            EXPECT_EQ(db.wait(), c.code) << verb << " " << c.file;
        }
    }
}

// relvo7ctl with standard error on the same pipe as standard output; `limit`
// holds the shell's file-size limit in 512-byte blocks (a full disk), 0 none.
ChildProcess recordChild(const std::string& args, int limit = 0) {
    std::string shell = "trap '' XFSZ; ";
    if (limit > 0) shell += "ulimit -f " + std::to_string(limit) + "; ";
    return ChildProcess({"/bin/sh", "-c", shell + "exec " + RELVO7CTL + " record " + args + " 2>&1"});
}

struct Relay {
    ChildProcess sim{{RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"}};
    std::string port = test::simulatorPort(sim);
};

TEST(RecordVerb, AFullDiskIsSaidOnStandardErrorAndFailsTheRun) {
    Relay relay;
    ASSERT_FALSE(relay.port.empty());
    ScratchFolder dir;
    // 512 bytes: the header and two records; every later sample is lost.
    ChildProcess record =
        recordChild("--interval 1 --duration 5 --dir " + dir.path() + " --tcp 127.0.0.1:" + relay.port, 1);
    ASSERT_TRUE(record.started());
    EXPECT_EQ(record.wait(), 1) << record.text();
    const std::string said = record.text();
    const auto failing = said.find("relvo7ctl record: a sample cannot be written in " + dir.path());
    ASSERT_NE(failing, std::string::npos) << said;
    EXPECT_EQ(said.find("a sample cannot be written", failing + 30), std::string::npos) << "said once: " << said;
    EXPECT_NE(said.find(" could not be written\n"), std::string::npos) << said;
    const auto names = dir.names();
    ASSERT_EQ(names.size(), 1u) << said;
    EXPECT_EQ(readDayFile(dir / names[0], kVersion).records.size(), 2u);
    EXPECT_EQ(std::filesystem::file_size(dir / names[0]), 48u + 2 * 208u);
}

TEST(RecordVerb, ASecondRecorderIsToldAnotherRecordingHoldsTheFolder) {
    Relay relay;
    ASSERT_FALSE(relay.port.empty());
    ScratchFolder dir;
    TempDayFile first(dir.path()); // the first recording's file, locked
    ASSERT_EQ(first.open(), TempDayFile::OpenResult::Created);
    ASSERT_TRUE(first.writeHeader(kVersion, {10, 12, 2026}));
    ChildProcess second =
        recordChild("--interval 1 --duration 60 --dir " + dir.path() + " --tcp 127.0.0.1:" + relay.port);
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.wait(), 1) << second.text();
    EXPECT_NE(second.text().find("relvo7ctl record: another recording holds the folder " + dir.path()),
              std::string::npos)
        << second.text();
    EXPECT_EQ(dir.names(), std::vector<std::string>{"~$V.db"});
    EXPECT_EQ(std::filesystem::file_size(dir / "~$V.db"), 48u);
}

// What the service's journal shows: a day file an earlier recording left
// (finished under its own date, beside a file of that day as DDMMYYYYp1.db),
// the start line (relay, transport, folder, files), and the day file of the
// run with its samples. Every sample of the run is on the clock and connected.
TEST(RecordVerb, SaysWhatItRecordsWhereAndLogsEachFinishedDayFile) {
    Relay relay;
    ASSERT_FALSE(relay.port.empty());
    ScratchFolder dir;
    test::writeBytes(dir / "10122026.db", test::dayFileImage({10, 12, 2026}, 1));
    {
        TempDayFile left(dir.path()); // an earlier run's temporary file, two samples
        ASSERT_EQ(left.open(), TempDayFile::OpenResult::Created);
        ASSERT_TRUE(left.writeHeader(kVersion, {10, 12, 2026}));
        for (int k = 0; k < 2; ++k) ASSERT_TRUE(left.appendRecord(encodeRecord(Sample{})));
    }
    ChildProcess record =
        recordChild("--interval 1 --duration 3 --dir " + dir.path() + " --tcp 127.0.0.1:" + relay.port);
    ASSERT_TRUE(record.started());
    ASSERT_EQ(record.wait(), 0) << record.text();
    const auto folder = std::filesystem::canonical(dir.path()).string();
    const auto names = dir.names();
    ASSERT_EQ(names.size(), 3u) << record.text();
    EXPECT_EQ(names[0], "10122026.db");
    EXPECT_EQ(names[1], "10122026p1.db");
    const std::string today = names[2];
    const auto lines = record.lines();
    ASSERT_EQ(lines.size(), 5u) << record.text();
    EXPECT_EQ(lines[0], "10122026p1.db"); // standard output: the names, for scripts
    EXPECT_EQ(lines[1], "relvo7ctl record: finished the day file " + folder +
                            "/10122026p1.db (2 samples, left by an earlier recording)");
    EXPECT_EQ(lines[2], "relvo7ctl record: recording the measurements and alarms of relay 1 at 127.0.0.1:" +
                            relay.port + " (Modbus TCP) every 1 s into " + folder +
                            "/~$V.db, which becomes the day file " + today + " (" + today.substr(0, 8) +
                            "pN.db if that name is taken) at midnight and when recording stops");
    EXPECT_EQ(lines[3], today);
    const DayFileContents day = readDayFile(dir / today, kVersion);
    ASSERT_EQ(day.layout.check, DayFileCheck::Ok);
    EXPECT_EQ(lines[4], "relvo7ctl record: finished the day file " + folder + "/" + today + " (" +
                            std::to_string(day.records.size()) + " samples)");
    ASSERT_GE(day.records.size(), 3u);
    const auto secondOfDay = [](const _tagSTRUCT_DATA& r) {
        return r.time.wHour * 3600 + r.time.wMinute * 60 + r.time.wSecond;
    };
    for (size_t k = 0; k < day.records.size(); ++k) {
        EXPECT_EQ(day.records[k].connected, 1) << k;
        if (k > 0) EXPECT_EQ(secondOfDay(day.records[k]), secondOfDay(day.records[k - 1]) + 1) << k;
    }
}

// The start line names a serial relay by its port and line settings.
TEST(RecordVerb, TheStartLineNamesASerialRelaysPortAndLine) {
    ChildProcess sim({RELVO7_SIM, "--rtu-pty", "--commissioned"});
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(eventually([&] { return sim.pump(std::chrono::milliseconds(10)) && !sim.lines().empty(); }));
    const std::string pty = sim.lines()[0];
    ScratchFolder dir;
    ChildProcess record = recordChild("--interval 1 --duration 1 --dir " + dir.path() + " --serial " + pty +
                                      " --baud 19200 --parity even --stop 1 --address 1");
    ASSERT_TRUE(record.started());
    ASSERT_EQ(record.wait(), 0) << record.text();
    EXPECT_NE(record.text().find("recording the measurements and alarms of relay 1 on " + pty +
                                 " (Modbus RTU, 19200 bit/s 8E1) every 1 s into "),
              std::string::npos)
        << record.text();
}

TEST(RecordVerb, StartedWhileTheRelayIsDownItRecordsWithoutLinkAndKeepsTrying) {
    std::string port;
    {
        Relay gone; // a port where nothing listens any more
        port = gone.port;
    }
    ASSERT_FALSE(port.empty());
    ScratchFolder dir;
    ChildProcess record = recordChild("--interval 1 --duration 3 --dir " + dir.path() + " --tcp 127.0.0.1:" + port);
    ASSERT_TRUE(record.started());
    EXPECT_EQ(record.wait(), 0) << record.text();
    EXPECT_NE(record.text().find("relvo7ctl record: the relay does not answer; recording goes on with link flag 0"),
              std::string::npos)
        << record.text();
    const auto names = dir.names();
    ASSERT_EQ(names.size(), 1u);
    const DayFileContents day = readDayFile(dir / names[0], kVersion);
    ASSERT_GE(day.records.size(), 2u);
    for (const auto& r : day.records) EXPECT_EQ(r.connected, 0);
}

} // namespace
} // namespace relvo7
