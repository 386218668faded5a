// relvo7ctl record and monitor through a relay restart: the simulator is
// killed during the run and started again on the same port a few seconds
// later. The day file holds link-0 samples for the gap and real ones after
// it; both verbs say on standard error that the link was lost and is back.
#include <gtest/gtest.h>

#include <thread>

#include "ChildProcess.h"
#include "DayFileReader.h"
#include "HistoryTestSupport.h"

namespace relvo7 {
namespace {

using test::ChildProcess;
using test::eventually;
using test::kVersion;
using test::ScratchFolder;

// relvo7ctl with standard error on the same pipe as standard output.
ChildProcess ctl(const std::string& args) {
    return ChildProcess({"/bin/sh", "-c", std::string("exec ") + RELVO7CTL + " " + args + " 2>&1"});
}

// Reads both children's output for a while (so neither blocks on a full pipe).
void pumpFor(ChildProcess& a, ChildProcess& b, std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        a.pump(std::chrono::milliseconds(20));
        b.pump(std::chrono::milliseconds(20));
    }
}

TEST(RecordThroughARelayRestart, GapHasLinkFlagZeroAndRealSamplesFollow) {
    auto sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"});
    ASSERT_TRUE(sim->started());
    const std::string port = test::simulatorPort(*sim);
    ASSERT_FALSE(port.empty());
    const std::string tcp = " --tcp 127.0.0.1:" + port;

    ScratchFolder dir;
    ChildProcess record = ctl("record --interval 1 --duration 17 --dir " + dir.path() + tcp);
    ChildProcess monitor = ctl("monitor" + tcp);
    ASSERT_TRUE(record.started());
    ASSERT_TRUE(monitor.started());

    pumpFor(record, monitor, std::chrono::milliseconds(4000));
    sim->killNow(); // the relay goes away without a word
    pumpFor(record, monitor, std::chrono::milliseconds(4000));
    sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{RELVO7_SIM, "--tcp", "127.0.0.1:" + port, "--commissioned"});
    ASSERT_TRUE(sim->started());
    // Attempts come 1, 3 and 7 s after the loss: the third finds the relay.
    while (record.pump(std::chrono::milliseconds(20))) monitor.pump(std::chrono::milliseconds(20));
    ASSERT_EQ(record.wait(), 0) << record.text();
    monitor.killNow();

    const std::string& said = record.text();
    EXPECT_NE(said.find("the link to the relay is lost"), std::string::npos) << said;
    EXPECT_NE(said.find("the link to the relay is back"), std::string::npos) << said;
    EXPECT_NE(monitor.text().find("relvo7ctl monitor: the link to the relay is lost"), std::string::npos);
    EXPECT_NE(monitor.text().find("relvo7ctl monitor: the link to the relay is back"), std::string::npos);

    const auto names = dir.names();
    ASSERT_EQ(names.size(), 1u);
    const DayFileContents day = readDayFile(dir / names[0], kVersion);
    ASSERT_EQ(day.layout.check, DayFileCheck::Ok);
    // Link flags in order: connected, then a gap, then connected again to the end.
    std::string flags;
    for (const auto& r : day.records) flags += r.connected ? '1' : '0';
    const size_t gapStart = flags.find('0');
    ASSERT_NE(gapStart, std::string::npos) << flags;
    ASSERT_GT(gapStart, 0u) << flags;
    const size_t gapEnd = flags.find('1', gapStart);
    ASSERT_NE(gapEnd, std::string::npos) << flags;
    EXPECT_GE(gapEnd - gapStart, 3u) << flags;
    EXPECT_EQ(flags.find('0', gapEnd), std::string::npos) << flags;
    EXPECT_GE(flags.size() - gapEnd, 2u) << flags;
    for (size_t i = gapStart; i < gapEnd; ++i) EXPECT_EQ(day.records[i].values[14], 0) << "gap sample " << i;
    EXPECT_GT(day.records.back().values[14], 100); // UF1: real mains voltage again
}

} // namespace
} // namespace relvo7
