// The poller against simulated relays: two on their own TCP connections,
// three on one RS-485 bus (a pseudo-terminal) and an address on that bus
// where nobody answers.
#include <gtest/gtest.h>

#include <thread>

#include "ModbusLine.h"
#include "PlantPoller.h"
#include "RelaySimulator.h"
#include "SimulatedBus.h"

using namespace relvo7::exporter;
using relvo7::sim::RelaySimulator;
using relvo7::sim::SimOptions;
using relvo7::sim::SimulatedBus;
using namespace std::chrono_literals;

namespace {

SimOptions commissioned(uint32_t seed, int version = 55) {
    SimOptions o;
    o.commissioned = true;
    o.seed = seed;
    o.version = version;
    return o;
}

const RelayStatus& find(const std::vector<RelayStatus>& all, const std::string& name) {
    for (const auto& s : all)
        if (s.name == name) return s;
    throw std::runtime_error("no relay " + name);
}

// Polls the snapshot until `done` holds or the deadline passes.
template <class Done>
bool waitFor(const PlantPoller& poller, std::chrono::milliseconds limit, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done(poller.snapshot())) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done(poller.snapshot());
}

class Plant : public ::testing::Test {
protected:
    void SetUp() override {
        tcpPort1_ = tcp1_.startTcp();
        tcpPort2_ = tcp2_.startTcp();
        ASSERT_GT(tcpPort1_, 0);
        ASSERT_GT(tcpPort2_, 0);
        pty_ = bus_.startPty();
        ASSERT_FALSE(pty_.empty());
        for (RelaySimulator* s : {&tcp1_, &tcp2_, bus_.relay(1), bus_.relay(2), bus_.relay(3)}) s->freeze(true);
        bus_.relay(2)->setRegister(100, 123);
        tcp2_.setRegister(100, 77);
    }

    std::vector<RelaySpec> relays(bool withGhost) const {
        std::vector<RelaySpec> r = {
            parseRelay("t1=tcp:127.0.0.1:" + std::to_string(tcpPort1_)),
            parseRelay("t2=tcp:127.0.0.1:" + std::to_string(tcpPort2_)),
            parseRelay("b1=serial:" + pty_ + "@1"),
            parseRelay("b2=serial:" + pty_ + "@2"),
            parseRelay("b3=serial:" + pty_ + "@3"),
        };
        if (withGhost) r.push_back(parseRelay("ghost=serial:" + pty_ + "@9"));
        return r;
    }

    RelaySimulator tcp1_{commissioned(1)};
    RelaySimulator tcp2_{commissioned(2, 12)};
    SimulatedBus bus_{{1, 2, 3}, commissioned(10)};
    int tcpPort1_ = 0, tcpPort2_ = 0;
    std::string pty_;
};

TEST_F(Plant, EveryRelayIsIdentifiedAndReadsItsOwnRegisters) {
    PollerOptions options;
    options.interval = 200ms;
    options.timeout = 300ms;
    PlantPoller poller(relays(false), options);
    poller.start();
    ASSERT_TRUE(waitFor(poller, 10s, [](const std::vector<RelayStatus>& all) {
        for (const auto& s : all)
            if (!s.up) return false;
        return true;
    }));
    const auto all = poller.snapshot();
    EXPECT_EQ(find(all, "t1").version, 55u);
    EXPECT_EQ(find(all, "t2").version, 12u);
    EXPECT_EQ(find(all, "b2").line, "serial:" + pty_);
    // Each relay's own model: the register set on one is read from that one only.
    EXPECT_EQ(find(all, "b2").reading.values[0], 123);
    EXPECT_EQ(find(all, "t2").reading.values[0], 77);
    const struct { const char* name; RelaySimulator* sim; } pairs[] = {
        {"t1", &tcp1_}, {"b1", bus_.relay(1)}, {"b3", bus_.relay(3)}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.name);
        const RelayStatus& s = find(all, p.name);
        EXPECT_EQ(s.reading.values[0], p.sim->registerValue(100));
        EXPECT_EQ(s.reading.values[17], p.sim->registerValue(117)); // line voltage AB
        EXPECT_EQ(s.reading.statusWord, p.sim->registerValue(240));
        EXPECT_TRUE(s.reading.remoteKnown);
        EXPECT_EQ(s.link.timeouts, 0u);
        EXPECT_GT(s.link.replies, 0u);
    }
}

TEST_F(Plant, AKilledRelayIsDownAtItsFirstFailedPollAndComesBackWhileTheOthersKeepUpdating) {
    PollerOptions options;
    options.interval = 500ms;
    options.timeout = 200ms;
    options.maxBackoff = 1s;
    PlantPoller poller(relays(false), options);
    poller.start();
    ASSERT_TRUE(waitFor(poller, 10s, [](const auto& all) {
        for (const auto& s : all)
            if (!s.up) return false;
        return true;
    }));

    // Down at the first poll that fails: told by the relay's own counters, not by time.
    const uint64_t failedBefore = find(poller.snapshot(), "t1").failedPolls;
    tcp1_.stop();
    RelayStatus firstFailure;
    ASSERT_TRUE(waitFor(poller, 30s, [&](const auto& all) {
        firstFailure = find(all, "t1");
        return firstFailure.failedPolls > failedBefore;
    }));
    EXPECT_FALSE(firstFailure.up) << "the first failed poll marks it down";
    EXPECT_FALSE(firstFailure.lastError.empty());

    // The others go on being polled meanwhile.
    const auto before = poller.snapshot();
    EXPECT_TRUE(waitFor(poller, 30s, [&](const auto& all) {
        for (const char* name : {"t2", "b1", "b2", "b3"})
            if (find(all, name).polls < find(before, name).polls + 2) return false;
        return true;
    }));
    const auto after = poller.snapshot();
    for (const char* name : {"t2", "b1", "b2", "b3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(find(after, name).up);
        EXPECT_GE(find(after, name).polls, find(before, name).polls + 2);
    }

    // Back on the same port: reconnected after its back-off.
    ASSERT_EQ(tcp1_.startTcp("127.0.0.1", tcpPort1_), tcpPort1_);
    EXPECT_TRUE(waitFor(poller, 10s, [](const auto& all) { return find(all, "t1").up; }));
}

TEST_F(Plant, AnAddressNobodyAnswersIsDownWithoutBlockingTheBus) {
    PollerOptions options;
    options.interval = 400ms;
    options.timeout = 300ms; // generous: a loaded machine must not turn a slow reply into a failure
    PlantPoller poller(relays(true), options);
    poller.start();
    ASSERT_TRUE(waitFor(poller, 10s, [](const auto& all) {
        return find(all, "b1").up && find(all, "b2").up && find(all, "b3").up && find(all, "ghost").polls >= 1;
    }));
    // Ten polls of the answering relays (ten intervals), waited for rather than slept.
    const auto before = poller.snapshot();
    EXPECT_TRUE(waitFor(poller, 60s, [&](const auto& all) {
        for (const char* name : {"b1", "b2", "b3"})
            if (find(all, name).polls < find(before, name).polls + 10) return false;
        return true;
    }));
    const auto after = poller.snapshot();
    const RelayStatus& ghost = find(after, "ghost");
    EXPECT_FALSE(ghost.up);
    EXPECT_EQ(ghost.version, 0u);
    EXPECT_NE(ghost.lastError.find("time-out"), std::string::npos) << ghost.lastError;
    EXPECT_GT(ghost.link.timeouts, 0u);
    for (const char* name : {"b1", "b2", "b3"}) {
        SCOPED_TRACE(name);
        const RelayStatus& s = find(after, name);
        EXPECT_TRUE(s.up);
        EXPECT_EQ(s.failedPolls, 0u) << s.lastError << ", time-outs " << s.link.timeouts;
        EXPECT_GE(s.polls, find(before, name).polls + 10);
    }
    // The dead address is retried less and less often.
    EXPECT_LE(ghost.polls - find(before, "ghost").polls, 5u);
}

TEST(PlantPoller, ALineThatCannotBeOpenedMarksItsRelaysDownAndStopsPromptly) {
    PollerOptions options;
    options.interval = 100ms;
    PlantPoller poller({parseRelay("x=serial:/dev/relvo7-no-such-port@1"), parseRelay("y=serial:/dev/relvo7-no-such-port@2"),
                        parseRelay("z=tcp:127.0.0.1:1@1")},
                       options);
    poller.start();
    EXPECT_TRUE(waitFor(poller, 5s, [](const auto& all) {
        for (const auto& s : all)
            if (s.polls == 0) return false;
        return true;
    }));
    for (const auto& s : poller.snapshot()) {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(s.up);
        EXPECT_NE(s.lastError.find(s.name == "z" ? "cannot connect" : "cannot open"), std::string::npos) << s.lastError;
    }
    poller.stop();
}

} // namespace

namespace {

TEST(ModbusLineRs485, APortWithoutTheModeIsRefusedWithTheReason) {
    // A pseudo-terminal has no RS-485 mode, like a USB adapter; the same
    // line without the option opens.
    SimulatedBus bus({1}, SimOptions{});
    const std::string pty = bus.startPty();
    ASSERT_FALSE(pty.empty());
    std::string error;
    ModbusLine rs485(parseConnection("serial:" + pty + ",rs485").line, 500ms);
    EXPECT_FALSE(rs485.open(error));
    EXPECT_NE(error.find("refuses RS-485 mode"), std::string::npos) << error;
    ModbusLine plain(parseConnection("serial:" + pty).line, 500ms);
    EXPECT_TRUE(plain.open(error)) << error;
}

} // namespace
