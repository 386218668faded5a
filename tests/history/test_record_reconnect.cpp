// relvo7ctl record and monitor through a relay restart: the simulator is
// killed during the run and started again on the same port a few seconds
// later. The day file holds link-0 samples for the gap and real ones after
// it; both verbs say on standard error that the link was lost and is back.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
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

// Reads both children's output (so neither blocks on a full pipe) until
// `done` holds; bounded, as a guard against a hang, not a measure of speed.
bool pumpUntil(ChildProcess& a, ChildProcess& b, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        a.pump(std::chrono::milliseconds(20));
        b.pump(std::chrono::milliseconds(20));
    }
    return true;
}

// Link flags of the records in the running recording's temporary file so far.
std::string linkFlags(const ScratchFolder& dir) {
    const DayFileContents day = readDayFile(dir / kTempDayFileName, kVersion);
    std::string flags;
    for (const auto& r : day.records) flags += r.connected ? '1' : '0';
    return flags;
}

bool says(const ChildProcess& child, const char* text) { return child.text().find(text) != std::string::npos; }

// Every step waits for what the programs do (records in the file, their
// messages), never for a time, so a slow machine only makes it slower.
TEST(RecordThroughARelayRestart, GapHasLinkFlagZeroAndRealSamplesFollow) {
    auto sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"});
    ASSERT_TRUE(sim->started());
    const std::string port = test::simulatorPort(*sim);
    ASSERT_FALSE(port.empty());
    const std::string tcp = " --tcp 127.0.0.1:" + port;

    ScratchFolder dir;
    ChildProcess record = ctl("record --interval 1 --duration 600 --dir " + dir.path() + tcp);
    ChildProcess monitor = ctl("monitor" + tcp);
    ASSERT_TRUE(record.started());
    ASSERT_TRUE(monitor.started());

    ASSERT_TRUE(pumpUntil(record, monitor, [&] {
        return linkFlags(dir).find("11") != std::string::npos && says(monitor, "RELVO-7 version");
    }))
        << linkFlags(dir) << record.text();
    sim->killNow(); // the relay goes away without a word
    ASSERT_TRUE(pumpUntil(record, monitor, [&] {
        return says(record, "the link to the relay is lost") && says(monitor, "the link to the relay is lost") &&
               linkFlags(dir).find("000") != std::string::npos;
    })) << linkFlags(dir) << record.text();
    sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{RELVO7_SIM, "--tcp", "127.0.0.1:" + port, "--commissioned"});
    ASSERT_TRUE(sim->started());
    ASSERT_TRUE(pumpUntil(record, monitor, [&] {
        const std::string flags = linkFlags(dir);
        return says(record, "the link to the relay is back") && says(monitor, "the link to the relay is back") &&
               flags.size() >= 2 && flags.substr(flags.size() - 2) == "11" && flags.find('0') != std::string::npos;
    })) << linkFlags(dir) << record.text();
    record.signal(SIGTERM);
    ASSERT_EQ(record.wait(), 0) << record.text();
    monitor.killNow();

    const std::string& said = record.text();
    EXPECT_NE(said.find("relvo7ctl record: the link to the relay is lost"), std::string::npos) << said;
    EXPECT_NE(said.find("relvo7ctl record: the link to the relay is back"), std::string::npos) << said;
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
