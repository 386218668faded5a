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

// The window's keeper: an attempt runs on the engine's worker while the
// caller's thread goes on; it is one identification pass, and the back-off
// counts from its end.
TEST_F(Keeper, BackgroundAttemptIsOnePassOffTheCallersThreadAndCanBeStopped) {
    startSim(55);
    quietRelay();
    settings.nTimeout = 300;
    settings.nRetries = 3;
    connect();
    LinkKeeper keeper(engine(), {}, [this] { return now; }, LinkKeeper::Attempts::Background);
    sim->silenceFor(600000);
    ASSERT_TRUE(pumpUntil([] { return LastReadOk.load() == 0; }, 30000));
    for (int second = 0; second < 7; ++second) engine().timerTick(std::time(nullptr));
    ASSERT_EQ(keeper.tick(now), LinkKeeper::Event::Lost);

    // The silent relay: the attempt starts and the tick returns at once.
    link.clear();
    now += seconds(1);
    EXPECT_EQ(keeper.tick(now), LinkKeeper::Event::None);
    EXPECT_TRUE(keeper.attempting());
    ASSERT_EQ(nextEvent(keeper), LinkKeeper::Event::AttemptFailed);
    EXPECT_EQ(link.readsOf(217), 3u) << "one pass of nRetries reads";
    EXPECT_EQ(keeper.nextAttempt(), now + seconds(2));
    EXPECT_FALSE(engine().connected());

    // A running attempt stops when asked, before its next read.
    now += seconds(2);
    keeper.tick(now);
    ASSERT_TRUE(keeper.attempting());
    engine().cancelReconnect();
    EXPECT_FALSE(keeper.attempting());
    EXPECT_LE(link.readsOf(217), 5u);
    EXPECT_EQ(TCP_IsOpen(), 0) << "the transport it opened is closed";

    // The relay answers: the next attempt connects and polls.
    sim->silenceFor(0);
    now += seconds(4);
    keeper.tick(now);
    ASSERT_EQ(nextEvent(keeper), LinkKeeper::Event::Back);
    EXPECT_TRUE(engine().connected());
    EXPECT_TRUE(waitCycles(2));
}

// Only a connection authorised in this run is made again by itself.
TEST_F(Keeper, PasswordProtectedLinkIsNotMadeAgainWithoutAnAuthorisedConnect) {
    startSim(55);
    quietRelay();
    settings.bPassword = true;
    settings.nPasswordScope = kPasswordScopeConnect;
    settings.szPassword = u"tajne";
    engine().setPasswordAsker([] { return std::optional<std::u16string>(); }); // cancelled
    engine().ToggleConnection();
    ASSERT_FALSE(engine().connected());
    EXPECT_FALSE(engine().connectAuthorised());
    EXPECT_FALSE(engine().beginReconnect());
    EXPECT_EQ(link.opens(), 0);

    engine().setPasswordAsker([] { return std::optional<std::u16string>(u"tajne"); });
    EXPECT_TRUE(engine().authoriseConnect());
    EXPECT_TRUE(engine().beginReconnect());
    ASSERT_TRUE(pumpUntil([&] { return engine().reconnectProgress() != PanelEngine::Reconnect::Running; }));
    EXPECT_TRUE(engine().connected());
    engine().ToggleConnection(); // "Odłącz" by hand
    EXPECT_FALSE(engine().connectAuthorised());
    EXPECT_FALSE(engine().beginReconnect());
}

} // namespace
