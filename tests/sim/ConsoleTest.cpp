// The console commands of relvo7-sim.
#include "RelayRegisters.h"
#include "RelaySimulator.h"

#include <gtest/gtest.h>

using namespace relvo7::sim;
namespace r = relvo7::sim::reg;

TEST(SimConsole, CommandsDriveTheSimulator)
{
    RelaySimulator sim;
    // Freezing keeps the simulation clock from running on its own. Time then moves only by
    // "advance", so the values read below are repeatable.
    EXPECT_EQ(sim.execute("freeze on"), "ok");
    EXPECT_NE(sim.execute("help").find("trip oc|thermal"), std::string::npos);
    // Register 217 holds the version, and the default simulator is version 55.
    EXPECT_EQ(sim.execute("get 217"), "217 = 55");
    // A count after the address lists that many registers, one line each.
    EXPECT_EQ(sim.execute("get 240 2"), "240 = 64\n241 = 0");

    // "set" pins the register. Two seconds of simulation leave it at 1000, and "release" hands it
    // back to the model, which then shows SensorOff again.
    EXPECT_EQ(sim.execute("set 123 1000"), "ok");
    EXPECT_EQ(sim.execute("advance 2"), "ok");
    EXPECT_EQ(sim.registerValue(123), 1000);
    EXPECT_EQ(sim.execute("release 123"), "ok");
    EXPECT_EQ(sim.registerValue(123), r::SensorOff);

    // 19 is below the catalogue's range for register 151, so the write fails with Modbus exception
    // 3 and nothing changes.
    EXPECT_EQ(sim.execute("write 151 19"), "exception 3");
    EXPECT_EQ(sim.execute("write 152 40"), "ok");
    // The rated current of 40 A in register 152 and the remote-control switch in register 221 are
    // both needed before "start" is accepted.
    EXPECT_EQ(sim.execute("write 221 1"), "ok");
    EXPECT_EQ(sim.execute("load 50"), "ok");
    EXPECT_EQ(sim.execute("start"), "ok");
    EXPECT_TRUE(sim.status().running);
    EXPECT_EQ(sim.execute("advance 30"), "ok");
    // At a load of 50 percent of 40 A the motor draws 20.0 A. The register counts tenths of an
    // ampere, so it shows about 200.
    EXPECT_NEAR(sim.registerValue(100), 200, 10);

    EXPECT_EQ(sim.execute("trip thermal"), "ok");
    EXPECT_TRUE(sim.status().fault);
    // A thermal trip sets only its own bit in register 241.
    EXPECT_EQ(sim.registerValue(241), 1u << r::AlarmThermal);
    EXPECT_NE(sim.execute("status").find("FAULT"), std::string::npos);
    // While the fault is active, "start" is refused with a message naming both possible reasons.
    EXPECT_EQ(sim.execute("start"), "refused (fault state or no rated current in 152)");
    EXPECT_EQ(sim.execute("reset"), "ok");
    EXPECT_FALSE(sim.status().fault);

    EXPECT_EQ(sim.execute("alarm 25 on"), "ok");
    // Alarm bit 25 lies in the high word, register 242, as bit 25 - 16 = 9.
    EXPECT_EQ(sim.registerValue(242), 1u << 9);
    EXPECT_EQ(sim.execute("alarm 25 off"), "ok");

    EXPECT_EQ(sim.execute("fail 217 4"), "ok");
    EXPECT_EQ(sim.execute("silence 50"), "ok");
    EXPECT_EQ(sim.execute("voltage 300"), "ok");
    EXPECT_EQ(sim.execute("phaseloss off"), "ok");
    EXPECT_EQ(sim.execute("demo off"), "ok");
    EXPECT_EQ(sim.execute("quit"), "bye");
    // An empty line gives an empty answer, not an error.
    EXPECT_EQ(sim.execute(""), "");
}

TEST(SimConsole, BadInputIsExplainedNotActedOn)
{
    RelaySimulator sim;
    // Wrong argument counts, words where numbers belong, and numbers out of range, such as a read
    // count of 0 or 126 or a value of 70000 for a 16-bit register.
    const char* bad[] = {"get", "get x", "get 100 0", "get 100 126", "get -1", "set 100", "set 100 70000",
                         "alarm 32 on", "alarm 1 maybe", "trip nothing", "load -5", "load abc", "freeze",
                         "advance -1", "silence x", "silence-at -1", "fail 217 12", "release", "start now"};
    for (const char* line : bad) {
        const std::string out = sim.execute(line);
        // The rfind(..., 0) == 0 test is a prefix check. Each answer must start with "usage:" or
        // "error:".
        EXPECT_TRUE(out.rfind("usage:", 0) == 0 || out.rfind("error:", 0) == 0) << line << " -> " << out;
    }
    EXPECT_EQ(sim.execute("frobnicate"), "unknown command 'frobnicate' (help lists them)");
    // None of the rejected lines may have changed the simulator's state.
    EXPECT_FALSE(sim.status().fault);
}

TEST(SimDemo, PlaysThroughTheSimulatorClock)
{
    SimOptions o;
    o.demoScenario = true;
    RelaySimulator sim(o);
    // Freezing lets the demo move only with advanceSeconds, so its steps can be checked in order.
    sim.freeze(true);
    sim.advanceSeconds(10.0);
    EXPECT_TRUE(sim.status().running);
    EXPECT_TRUE(sim.status().demo);
    bool tripped = false;
    // Allows up to 25 further steps of 10 s, 250 s in all, for the demo to trip the relay.
    for (int i = 0; i < 25 && !tripped; ++i) {
        sim.advanceSeconds(10.0);
        tripped = sim.status().fault;
    }
    ASSERT_TRUE(tripped);
    const int p = sim.registerValue(r::JournalPointer);
    // The journal slot just after the pointer holds the newest entry, and each slot takes four
    // registers. With a pointer of 4, that is slot 0.
    EXPECT_EQ(sim.registerValue(r::JournalFirst + 4 * ((p + 1) % 5)), r::AlarmThermal);
    EXPECT_EQ(sim.execute("demo off"), "ok");
    EXPECT_FALSE(sim.status().demo);
}
