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

// The keeper's time is the test's: it moves only when the test says, so the
// waits between attempts are checked exactly and no bound leans on a fast
// machine. Only the link's own events (a lost connection) are waited for.
class Keeper : public SimPanelTest {
protected:
    using Clock = LinkKeeper::Clock;
    LinkKeeper makeKeeper(std::function<void(bool)> quiet = {}) {
        return LinkKeeper(engine(), std::move(quiet), [this] { return now; });
    }
    // Pumps the engine and ticks the keeper at the test's time until it reports an event.
    LinkKeeper::Event nextEvent(LinkKeeper& keeper) {
        LinkKeeper::Event e = LinkKeeper::Event::None;
        pumpUntil([&] { return (e = keeper.tick(now)) != LinkKeeper::Event::None; }, 30000);
        return e;
    }
    Clock::time_point now = Clock::now();
};

TEST_F(Keeper, RelayGoneAndBackOnTheSamePortIsReconnectedWithIdentification) {
    startSim(55);
    quietRelay();
    connect();
    int quietCalls = 0;
    LinkKeeper keeper = makeKeeper([&](bool) { ++quietCalls; });
    EXPECT_EQ(keeper.tick(now), LinkKeeper::Event::None);

    const int port = static_cast<int>(settings.nTcpPort);
    sim->stop(); // the relay restarts: its connections close
    ASSERT_EQ(nextEvent(keeper), LinkKeeper::Event::Lost);
    EXPECT_FALSE(engine().connected());
    EXPECT_EQ(PanelConnected.load(), 0); // what the recorder stamps into the samples
    EXPECT_EQ(MeasurementBlock[0].load(), 0);
    EXPECT_EQ(keeper.nextAttempt(), now + seconds(1));

    // The first attempt, 1 s after the loss, finds nobody listening.
    now += std::chrono::milliseconds(999);
    EXPECT_EQ(keeper.tick(now), LinkKeeper::Event::None);
    now += std::chrono::milliseconds(1);
    ASSERT_EQ(keeper.tick(now), LinkKeeper::Event::AttemptFailed);
    EXPECT_EQ(keeper.nextAttempt(), now + seconds(2)) << "counted from the attempt's end";

    // The relay is back before the second attempt, 2 s later.
    ASSERT_EQ(sim->startTcp("127.0.0.1", port), port);
    const size_t identificationsBefore = link.readsOf(217);
    now += std::chrono::milliseconds(1999);
    EXPECT_EQ(keeper.tick(now), LinkKeeper::Event::None);
    EXPECT_EQ(link.readsOf(217), identificationsBefore);
    now += std::chrono::milliseconds(1);
    ASSERT_EQ(keeper.tick(now), LinkKeeper::Event::Back);
    EXPECT_TRUE(engine().connected());
    EXPECT_EQ(keeper.attempts(), 2);
    EXPECT_GT(link.readsOf(217), identificationsBefore);
    EXPECT_EQ(quietCalls, 4); // quiet on and off around each attempt
    EXPECT_TRUE(waitCycles(2)); // polling again
}

TEST_F(Keeper, SilentRelayIsDroppedOnceTheSupervisionGivesUpAndConnectedAgain) {
    startSim(55);
    quietRelay();
    settings.nTimeout = 200;
    connect();
    LinkKeeper keeper = makeKeeper();
    sim->silenceFor(600000); // until the test lets it speak
    // The supervision counts seconds through timerTick; run them quickly while reads fail.
    ASSERT_TRUE(pumpUntil([&] { return LastReadOk.load() == 0; }, 30000));
    EXPECT_EQ(keeper.tick(now), LinkKeeper::Event::None) << "the supervision has not given up yet";
    for (int second = 0; second < 7; ++second) engine().timerTick(std::time(nullptr));
    EXPECT_EQ(keeper.tick(now), LinkKeeper::Event::Lost);
    EXPECT_FALSE(engine().connected());
    sim->silenceFor(0);
    now += seconds(1);
    ASSERT_EQ(keeper.tick(now), LinkKeeper::Event::Back);
    EXPECT_TRUE(engine().connected());
}

} // namespace
