// relvo7ctl record's pace: when the polling cycle for each sample begins, and
// the real polling thread against the simulator on a clock the test moves:
// one whole cycle per sample, just before it, nothing read between.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "HistoryTestSupport.h"
#include "PanelTestSupport.h"
#include "PollingCycle.h"
#include "Prompt.h"
#include "RecorderClock.h"
#include "RelaySimulator.h"
#include "ScriptedPrompt.h"
#include "SamplePacer.h"
#include "SharedState.h"

namespace relvo7::cli {
namespace {

using namespace std::chrono_literals;

// Local milliseconds of 13.12.2026 at a time of day (the clock's unit).
int64_t at(int hour, int minute, int second, int millis = 0, int day = 13) {
    return civilToSeconds({2026, 12, day, hour, minute, second}) * 1000 + millis;
}

TEST(SamplePacer, TheCycleBeginsItsLeadBeforeTheNextSampleStillToCome) {
    struct Case {
        const char* what;
        uint32_t interval;
        int64_t served, now, lead;
        int64_t sample, begin;
    } cases[] = {
        {"a cycle that ended just before its sample serves the one after",
         1, at(12, 0, 0), at(11, 59, 59, 995), 50, at(12, 0, 1), at(12, 0, 0, 950)},
        {"the connection's first cycle (served at its own time)",
         1, at(12, 0, 0, 300), at(12, 0, 0, 310), 50, at(12, 0, 1), at(12, 0, 0, 950)},
        {"a cycle that overran: the next is due at once",
         1, at(12, 0, 0), at(12, 0, 0, 970), 50, at(12, 0, 1), at(12, 0, 0, 950)},
        {"a sample missed altogether (the machine slept): the next to come",
         1, at(12, 0, 0), at(12, 0, 1, 200), 50, at(12, 0, 2), at(12, 0, 1, 950)},
        {"a lead of a whole second begins right after the last sample",
         1, at(12, 0, 0), at(12, 0, 0, 1), 1000, at(12, 0, 1), at(12, 0, 0)},
        {"a minute's interval, on the minute",
         60, at(12, 0, 0), at(12, 0, 0, 2), 800, at(12, 1, 0), at(12, 0, 59, 200)},
        {"an interval that does not divide the day: midnight is a sample",
         7, at(23, 59, 55), at(23, 59, 55, 1), 50, at(0, 0, 0, 0, 14), at(23, 59, 59, 950)},
        {"the clock set back an hour",
         1, at(12, 0, 0), at(11, 0, 0, 500), 50, at(11, 0, 1), at(11, 0, 0, 950)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CycleSlot slot = nextCycleSlot(c.served, c.now, c.interval, c.lead);
        EXPECT_EQ(slot.sample, c.sample);
        EXPECT_EQ(slot.begin, c.begin);
    }
    // Twice the last cycle, between 50 ms and the sample's second.
    const std::pair<int64_t, int64_t> leads[] = {{0, 50}, {-300, 50}, {24, 50}, {30, 60}, {400, 800}, {600, 1000},
                                                 {15000, 1000}};
    for (const auto& [cycle, lead] : leads) EXPECT_EQ(cycleLead(cycle), lead) << cycle << " ms";
}

TEST(SamplePacer, ASlowCycleBeginsTheNextOneEarlier) {
    ManualRecorderClock clock({2026, 12, 13, 12, 0, 0});
    SamplePacer pacer(clock, 2);
    const auto never = [] { return false; };
    ASSERT_TRUE(pacer.beginCycle(true, never)); // at once
    clock.advance(400ms);                       // a slow line: the cycle took 400 ms
    pacer.endCycle();
    EXPECT_EQ(pacer.lead(), 800);

    std::thread polling([&] { EXPECT_TRUE(pacer.beginCycle(false, never)); });
    ASSERT_TRUE(test::eventually([&] { return clock.inStep(); }));
    EXPECT_EQ(clock.waitEndsAt(), at(12, 0, 2) - 800);
    clock.advance(std::chrono::milliseconds(clock.waitEndsAt() - clock.localMillis()));
    polling.join();
    EXPECT_EQ(pacer.servedSample(), at(12, 0, 2));
}

// The polling blocks of one whole cycle of a version 55 relay.
constexpr int kBlocks[] = {100, 110, 120, 141, 130, 240, 150, 177, 187, 221};

TEST(SamplePacer, ThePollingThreadReadsOneWholeCycleJustBeforeEachSampleAndNothingBetween) {
    sim::SimOptions options;
    options.commissioned = true;
    sim::RelaySimulator relay(options);
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    panel::ConnectionSettings settings;
    settings.szPortName = u"Modbus TCP";
    settings.nIpAddress = 0x7F000001u;
    settings.nTcpPort = static_cast<uint32_t>(port);
    ManualRecorderClock clock({2026, 12, 13, 11, 59, 58});
    clock.advance(300ms);
    SamplePacer pacer(clock, 1);
    panel::testing::CountingLink link; // what this engine read (not another client of the port)
    panel::PanelModel model;
    ScriptedPrompt prompt;
    panel::EngineTimings timings;
    timings.disconnectWait = 0ms;
    timings.pacer = &pacer;
    panel::PanelEngine engine(link, model, prompt, [&] { return settings; }, timings);

    const auto readsOfEveryBlock = [&](uint64_t n) -> ::testing::AssertionResult {
        std::string counts;
        bool all = true;
        for (const int block : kBlocks) {
            counts += " " + std::to_string(block) + ":" + std::to_string(link.readsOf(block));
            all = all && link.readsOf(block) == n;
        }
        if (all) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "reads by block:" << counts;
    };
    // Waiting for the cycle of `sample`, after `cycles` cycles.
    const auto waitingFor = [&](uint64_t cycles, int64_t sample) {
        return test::eventually([&] {
            return engine.polling().cycles.load() == cycles && clock.inStep() &&
                   clock.waitEndsAt() == sample - pacer.lead();
        });
    };

    engine.ToggleConnection();
    ASSERT_TRUE(engine.connected());
    // The connection's first cycle at once, whole; then a wait for the next sample.
    ASSERT_TRUE(waitingFor(1, at(11, 59, 59)));
    EXPECT_TRUE(readsOfEveryBlock(1));
    EXPECT_EQ(sampleLinkFlag(), 1);
    EXPECT_EQ(pacer.lead(), 50); // no time passed on this clock during the cycle

    for (uint64_t n = 2; n <= 4; ++n) {
        const int64_t sample = at(11, 59, 57) + static_cast<int64_t>(n) * 1000;
        // Up to a millisecond before the cycle's time, the link stays free.
        clock.advance(std::chrono::milliseconds(clock.waitEndsAt() - 1 - clock.localMillis()));
        EXPECT_TRUE(clock.inStep());
        EXPECT_TRUE(readsOfEveryBlock(n - 1));
        clock.advance(1ms);
        ASSERT_TRUE(waitingFor(n, sample + 1000)) << "cycle " << n;
        EXPECT_TRUE(readsOfEveryBlock(n)) << "every block once in cycle " << n;
        EXPECT_EQ(pacer.servedSample(), sample);
    }

    // A disconnect while the thread waits ends it at once; the next
    // connection's first cycle does not wait for the clock.
    engine.ToggleConnection();
    EXPECT_FALSE(engine.connected());
    engine.ToggleConnection();
    ASSERT_TRUE(engine.connected());
    ASSERT_TRUE(waitingFor(1, at(12, 0, 2)));
    EXPECT_TRUE(readsOfEveryBlock(5));
    engine.ToggleConnection();
}

} // namespace
} // namespace relvo7::cli
