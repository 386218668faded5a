// relvo7ctl record's loop started while the relay is down: it does not give up
// but tries again with the back-off used after a lost link, on a clock the test
// moves, and records with the link once the relay answers.
#include <gtest/gtest.h>

#include <memory>

#include "DeviceLink.h"
#include "LinkKeeper.h"
#include "PanelEngine.h"
#include "PanelModel.h"
#include "Prompt.h"
#include "RecordSession.h"
#include "RelaySimulator.h"
#include "SharedState.h"

namespace relvo7::cli {
namespace {

using namespace std::chrono_literals;
using Event = panel::LinkKeeper::Event;

// Counts the messages that reach the user (not those held while quiet).
class CountingPrompt : public Prompt {
public:
    PromptButton ask(const PromptRequest& r) override {
        if (!quiet) ++asked;
        return r.defaultButton;
    }
    int asked = 0;
    bool quiet = false;
};

TEST(RecordSession, ARelayDownAtTheStartIsTriedAgainAsAfterALostLink) {
    // A loopback port where nothing listens yet: the relay's, before it starts.
    sim::SimOptions options;
    auto relay = std::make_unique<sim::RelaySimulator>(options);
    const int port = relay->startTcp();
    ASSERT_GT(port, 0);
    relay.reset();

    panel::ConnectionSettings settings;
    settings.szPortName = u"Modbus TCP";
    settings.nIpAddress = 0x7F000001u;
    settings.nTcpPort = static_cast<uint32_t>(port);
    settings.nTimeout = 500;
    settings.nRetries = 1;
    panel::RealLink link;
    panel::PanelModel model;
    CountingPrompt prompt;
    panel::EngineTimings timings;
    timings.disconnectWait = 0ms;
    panel::PanelEngine engine(link, model, prompt, [&] { return settings; }, timings);
    int quietCalls = 0;
    const auto t0 = RecordSession::Clock::now();
    auto now = t0; // the test's clock: time passes only when the test says so
    RecordSession session(
        engine,
        [&](bool quiet) {
            prompt.quiet = quiet;
            ++quietCalls;
        },
        [&] { return now; });

    EXPECT_FALSE(session.connect(t0));
    EXPECT_EQ(prompt.asked, 1); // the reason, once
    EXPECT_TRUE(session.neverConnected());
    // The first pass finds the link down: the first attempt is due after
    // reconnectDelay(1), as after a loss.
    ASSERT_EQ(session.step(t0, 0), Event::Lost);
    EXPECT_EQ(session.keeper().nextAttempt() - t0, panel::reconnectDelay(1));
    EXPECT_EQ(session.step(t0 + panel::reconnectDelay(1) - 1ms, 0), Event::None);
    EXPECT_EQ(session.keeper().attempts(), 0);
    now = t0 + panel::reconnectDelay(1);
    EXPECT_EQ(session.step(now, 0), Event::AttemptFailed);
    EXPECT_EQ(session.keeper().attempts(), 1);
    EXPECT_EQ(session.keeper().nextAttempt() - now, panel::reconnectDelay(2));
    EXPECT_EQ(session.step(now + panel::reconnectDelay(2) - 1ms, 0), Event::None);
    EXPECT_EQ(prompt.asked, 1); // attempts are quiet
    EXPECT_EQ(quietCalls, 2);
    EXPECT_FALSE(engine.connected());
    EXPECT_EQ(sampleLinkFlag(), 0);

    // The relay comes up; the next attempt, whenever it is due, finds it.
    relay = std::make_unique<sim::RelaySimulator>(options);
    ASSERT_EQ(relay->startTcp("127.0.0.1", port), port);
    now += panel::reconnectDelay(2);
    EXPECT_EQ(session.step(now, 0), Event::Back);
    EXPECT_TRUE(engine.connected());
    EXPECT_FALSE(session.neverConnected());
    EXPECT_EQ(session.keeper().attempts(), 2);
    engine.ToggleConnection();
}

} // namespace
} // namespace relvo7::cli
