// relvo7ctl record and db info against the relay simulator over Modbus TCP on
// the loopback: the recorder fed by the real polling cycle.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "ChildProcess.h"
#include "DayFileReader.h"
#include "HistoryTestSupport.h"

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
    } cases[] = {{"other.db", 4}, {"corrupt.db", 3}, {"missing.db", 1}};
    for (const auto& c : cases) {
        ChildProcess info({RELVO7CTL, "db", "info", dir / c.file});
        EXPECT_EQ(info.wait(), c.code) << c.file;
    }
}

} // namespace
} // namespace relvo7
