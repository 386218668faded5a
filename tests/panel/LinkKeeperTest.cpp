// LinkKeeper: the unattended run's reconnection, against the relay simulator
// over TCP loopback: a relay that goes away and comes back on the same port,
// and a relay that falls silent until the link supervision gives up.
#include "LinkKeeper.h"
#include "PanelTestSupport.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;
using std::chrono::seconds;

namespace {

TEST(ReconnectDelay, DoublesFromOneSecondUpToThirty) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 16}, {6, 30}, {7, 30}, {1000, 30}};
    for (const auto& [attempt, wait] : cases) EXPECT_EQ(reconnectDelay(attempt), seconds(wait)) << attempt;
}

class Keeper : public SimPanelTest {
protected:
    // Ticks the keeper (and pumps the engine) until it reports `want`; bounded.
    LinkKeeper::Event tickUntil(LinkKeeper& keeper, LinkKeeper::Event want, int ms) {
        LinkKeeper::Event last = LinkKeeper::Event::None;
        pumpUntil(
            [&] {
                const LinkKeeper::Event e = keeper.tick(LinkKeeper::Clock::now());
                if (e != LinkKeeper::Event::None) last = e;
                if (e == LinkKeeper::Event::AttemptFailed) ++failedAttempts;
                return e == want;
            },
            ms);
        return last;
    }
    int failedAttempts = 0;
};

TEST_F(Keeper, RelayGoneAndBackOnTheSamePortIsReconnectedWithIdentification) {
    startSim(55);
    quietRelay();
    connect();
    int quietCalls = 0;
    LinkKeeper keeper(engine(), [&](bool) { ++quietCalls; });
    EXPECT_EQ(keeper.tick(LinkKeeper::Clock::now()), LinkKeeper::Event::None);

    const int port = static_cast<int>(settings.nTcpPort);
    sim->stop(); // the relay restarts: its connections close
    ASSERT_EQ(tickUntil(keeper, LinkKeeper::Event::Lost, 8000), LinkKeeper::Event::Lost);
    EXPECT_FALSE(engine().connected());
    EXPECT_EQ(PanelConnected.load(), 0); // what the recorder stamps into the samples
    EXPECT_EQ(MeasurementBlock[0].load(), 0);

    // The first attempt (after 1 s) finds nobody listening; the relay is back before the second (2 s later).
    ASSERT_EQ(tickUntil(keeper, LinkKeeper::Event::AttemptFailed, 3000), LinkKeeper::Event::AttemptFailed);
    ASSERT_EQ(sim->startTcp("127.0.0.1", port), port);
    const size_t identificationsBefore = link.readsOf(217);
    ASSERT_EQ(tickUntil(keeper, LinkKeeper::Event::Back, 5000), LinkKeeper::Event::Back);
    EXPECT_TRUE(engine().connected());
    EXPECT_EQ(keeper.attempts(), 2);
    EXPECT_GT(link.readsOf(217), identificationsBefore);
    EXPECT_EQ(quietCalls, 4); // quiet on and off around each attempt
    EXPECT_TRUE(waitCycles(2)); // polling again
    EXPECT_EQ(failedAttempts, 1);
}

TEST_F(Keeper, SilentRelayIsDroppedOnceTheSupervisionGivesUpAndConnectedAgain) {
    startSim(55);
    quietRelay();
    settings.nTimeout = 200;
    connect();
    LinkKeeper keeper(engine());
    sim->silenceFor(3000);
    // The supervision counts seconds through timerTick; run them quickly while reads fail.
    ASSERT_TRUE(pumpUntil([&] { return LastReadOk.load() == 0; }));
    for (int second = 0; second < 7; ++second) engine().timerTick(std::time(nullptr));
    EXPECT_EQ(keeper.tick(LinkKeeper::Clock::now()), LinkKeeper::Event::Lost);
    EXPECT_FALSE(engine().connected());
    ASSERT_EQ(tickUntil(keeper, LinkKeeper::Event::Back, 15000), LinkKeeper::Event::Back);
    EXPECT_TRUE(engine().connected());
}

} // namespace
