// relvo7ctl identify/read/write as a user runs them: the real program against
// the simulated relay over loopback TCP, checking output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <cstdio>
#include <string>

#include "MotorCommandCases.h"
#include "RelaySimulator.h"

namespace {

struct CtlRun {
    int status = -1;
    std::string out; // standard output and standard error together
};

// The same runner as in the journal tests but without TZ or SOURCE_DATE_EPOCH. The shell also
// applies any redirection in args, such as the "< /dev/null" the motor test appends.
CtlRun relvo7ctl(const std::string& args) {
    CtlRun r;
    const std::string command = std::string(RELVO7CTL_PATH) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> chunk{};
    while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) r.out.append(chunk.data(), n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

class CliAgainstSimulator : public ::testing::Test {
protected:
    // Each test gets its own simulator with default options on a fresh port; the default relay
    // reports version 55.
    void SetUp() override {
        port_ = sim_.startTcp();
        ASSERT_GT(port_, 0);
        tcp_ = " --tcp 127.0.0.1:" + std::to_string(port_);
    }
    relvo7::sim::RelaySimulator sim_;
    int port_ = 0;
    std::string tcp_;
};

TEST_F(CliAgainstSimulator, IdentifyPrintsTheSoftwareVersion) {
    CtlRun plain = relvo7ctl("identify" + tcp_);
    EXPECT_EQ(plain.status, 0) << plain.out;
    // Plain identify prints only the version followed by a newline.
    EXPECT_EQ(plain.out, "55\n");

    CtlRun json = relvo7ctl("identify --json" + tcp_);
    EXPECT_EQ(json.status, 0) << json.out;
    // JSON adds the default Modbus address 1 and the kind of transport.
    EXPECT_EQ(json.out, "{\"version\":55,\"address\":1,\"transport\":\"tcp\"}\n");
}

TEST_F(CliAgainstSimulator, ReadShowsRegistersInOrder) {
    // Frozen so the two values set below are read back unchanged.
    sim_.freeze(true);
    sim_.setRegister(100, 573);
    sim_.setRegister(101, 0xBEEF);
    CtlRun r = relvo7ctl("read 100 2" + tcp_);
    EXPECT_EQ(r.status, 0) << r.out;
    // Each line gives the decimal value and four upper-case hex digits: 573 is 0x023D and 0xBEEF
    // is 48879.
    EXPECT_EQ(r.out, "100 = 573 (0x023D)\n101 = 48879 (0xBEEF)\n");

    // A count that is left out means one register; on a default simulator register 217 reads 55,
    // the value identify prints.
    CtlRun json = relvo7ctl("read 217 --json" + tcp_);
    EXPECT_EQ(json.out, "{\"register\":217,\"count\":1,\"values\":[55]}\n");
}

TEST_F(CliAgainstSimulator, DeviceRefusalsAndSilenceAreNamedAndExitOne) {
    // The simulator answers register 5000 with Modbus exception 2, for reads and writes alike; the
    // exception code is named in the output and the exit is 1.
    CtlRun missing = relvo7ctl("read 5000" + tcp_);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("exception code 2"), std::string::npos) << missing.out;

    CtlRun badWrite = relvo7ctl("write 5000 1" + tcp_);
    EXPECT_EQ(badWrite.status, 1);
    EXPECT_NE(badWrite.out.find("exception code 2"), std::string::npos) << badWrite.out;

    sim_.silenceFor(1500);
    // 1500 ms of silence outlasts the single try with its 100 ms time-out, so the run reports a
    // time-out.
    CtlRun silent = relvo7ctl("read 100 --timeout 100 --retries 1" + tcp_);
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.out.find("time-out"), std::string::npos) << silent.out;
}

TEST_F(CliAgainstSimulator, WriteStoresTheValueAndANegativeValueAsItsTwosComplement) {
    sim_.freeze(true);
    CtlRun r = relvo7ctl("write 194 7" + tcp_); // C1c: temperature correction -9..9
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "register 194 = 7 written\n");
    EXPECT_EQ(sim_.registerValue(194), 7);

    // -9 is stored as its 16-bit two's complement, 65536 - 9 = 65527 = 0xFFF7, while the JSON
    // echoes the signed value.
    CtlRun negative = relvo7ctl("write 194 -9 --json" + tcp_);
    EXPECT_EQ(negative.status, 0) << negative.out;
    EXPECT_EQ(negative.out, "{\"register\":194,\"value\":-9,\"written\":true}\n");
    EXPECT_EQ(sim_.registerValue(194), 0xFFF7);
}

// Each row against a relay of its own: the motor's state after the command
// tells whether the code reached the relay, and what the relay holds in 237.
TEST(CliMotorCommands, CodeGatesAndConfirmation) {
    using relvo7::sim::RelaySimulator;
    // Each case builds its own relay, so a command that went through in one row leaves no state
    // for the next.
    for (const auto& c : relvo7::testing::kMotorCommandCases) {
        SCOPED_TRACE(relvo7::testing::describe(c));
        relvo7::sim::SimOptions options;
        options.version = c.version;
        options.commissioned = true; // rated current, motor running
        RelaySimulator relay(options);
        relay.freeze(true);
        relay.setRegister(221, c.remote);
        const std::string verb = c.verb;
        // Start and reset need something to act on: a stopped motor for start, or a tripped
        // over-current protection for reset.
        if (verb == "start") relay.stopMotor();
        if (verb == "reset") relay.trip(relvo7::sim::Protection::OverCurrent);
        const int port = relay.startTcp();
        ASSERT_GT(port, 0);

        // Standard input is not a terminal: without --yes nothing may be asked or written.
        const CtlRun r = relvo7ctl(verb + (c.confirmed ? " --yes" : "") + " --tcp 127.0.0.1:" +
                                   std::to_string(port) + " < /dev/null");
        // Read after the child has exited, so it shows what the command left on the relay.
        const relvo7::sim::SimStatus after = relay.status();
        if (c.written) {
            EXPECT_EQ(r.status, 0) << r.out;
            // A written command's message names the case's code and register 237, and 237 must
            // then hold that code.
            EXPECT_EQ(r.out, verb + ": code " + std::to_string(c.code) + " written to register 237\n");
            EXPECT_EQ(relay.registerValue(237), c.code);
        } else {
            EXPECT_EQ(r.status, 1) << r.out;
            EXPECT_NE(r.out.find(c.refusal), std::string::npos) << r.out;
        }
        // The motor's state checks the outcome apart from the output: start leaves it running,
        // stop leaves it stopped and reset clears the fault, each only when the code was written.
        if (verb == "start") EXPECT_EQ(after.running, c.written);
        if (verb == "stop") EXPECT_EQ(after.running, !c.written);
        if (verb == "reset") EXPECT_EQ(after.fault, !c.written);
    }
}

TEST_F(CliAgainstSimulator, StatsCountsTheTimeOutsOfASilentRelay) {
    // The relay falls silent for a second once polling has begun (identification
    // done: block 150 is the first the cycle reads), within a three-second run.
    std::thread silencer([this] {
        // The 30 s limit keeps join from hanging if polling never reaches block 150.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sim_.readRequestsAt(150) == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The silence starts only after identification, so the time-outs fall in polling and not
        // in connecting.
        sim_.silenceFor(1000);
    });
    CtlRun r = relvo7ctl("stats --duration 3 --json --timeout 200" + tcp_);
    silencer.join();
    EXPECT_EQ(r.status, 0) << r.out;
    const size_t at = r.out.find("\"timeouts\":");
    ASSERT_NE(at, std::string::npos) << r.out;
    // 11 is the length of "timeouts": with its quotes and colon, so strtol starts right at the
    // number.
    const long timeouts = std::strtol(r.out.c_str() + at + 11, nullptr, 10);
    // 1000 ms divided by 200 ms gives 5 nominal time-outs; the bounds of 2 to 8 allow for where
    // the silence falls against the requests.
    EXPECT_GE(timeouts, 2) << r.out; // 1000 ms of silence, 200 ms each
    EXPECT_LE(timeouts, 8) << r.out;
    EXPECT_NE(r.out.find("\"replyMs\":{\"count\":"), std::string::npos) << r.out;

    CtlRun text = relvo7ctl("stats --duration 1" + tcp_);
    EXPECT_EQ(text.status, 0) << text.out;
    // rfind with a start position of 0 checks that the output begins with "link: ".
    EXPECT_EQ(text.out.rfind("link: ", 0), 0u) << text.out;
    // With no silence, one second of polling counts no errors of any kind.
    EXPECT_NE(text.out.find(" 0 time-outs, 0 CRC errors, 0 exceptions"), std::string::npos) << text.out;
}

TEST(CliMonitorOnce, OldRelayWithoutRegister221AndThePanelsTextsForTimes) {
    relvo7::sim::SimOptions options;
    options.version = 12; // no register 221 (remote start and stop) before version 13
    relvo7::sim::RelaySimulator relay(options);
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    relay.freeze(true);
    // Reads of 221 answer with exception 2, as on a relay without that register; monitor must
    // still print one pass and exit 0.
    relay.failRegister(221, 2);
    for (int reg : {129, 130, 131}) relay.setRegister(reg, 65535); // tOP, tAP, ttP: none running
    const std::string tcp = " --timeout 200 --tcp 127.0.0.1:" + std::to_string(port);

    CtlRun text = relvo7ctl("monitor --once" + tcp);
    EXPECT_EQ(text.status, 0) << text.out;
    // One pass must not print a rate of zero, here or as speed in the JSON below.
    EXPECT_EQ(text.out.find("0.00 registers/s"), std::string::npos) << text.out;
    // 65535 in the three time registers is shown as the text Nie and never as a number.
    EXPECT_EQ(text.out.find("65535"), std::string::npos) << text.out;
    for (const char* code : {"tOP", "tAP", "ttP"}) {
        const size_t at = text.out.find(std::string("  ") + code + " ");
        ASSERT_NE(at, std::string::npos) << code << "\n" << text.out;
        // Cuts the row from the code to the next newline; when no newline follows, substr takes
        // the rest of the output.
        const std::string line = text.out.substr(at, text.out.find('\n', at) - at);
        EXPECT_NE(line.find(" Nie "), std::string::npos) << line;
    }

    CtlRun json = relvo7ctl("monitor --once --json" + tcp);
    EXPECT_EQ(json.status, 0) << json.out;
    // In JSON the same row carries a null value alongside the text Nie.
    EXPECT_NE(json.out.find("\"code\":\"tOP\",\"unit\":\"s\",\"value\":null,\"text\":\"Nie\""), std::string::npos)
        << json.out;
    EXPECT_EQ(json.out.find("\"speed\":0.00"), std::string::npos) << json.out;
}

TEST(CliWithoutRelay, RefusedVersionAndClosedPortExitOne) {
    relvo7::sim::SimOptions options;
    options.version = 9;
    relvo7::sim::RelaySimulator old(options);
    const int port = old.startTcp();
    ASSERT_GT(port, 0);
    // Version 9 answers but is refused, and the version is named in the message.
    CtlRun refused = relvo7ctl("identify --tcp 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("software version 9"), std::string::npos) << refused.out;
    // Stopping the simulator frees its port, so the second run finds the port closed; one retry
    // keeps that run short.
    old.stop();

    CtlRun closed = relvo7ctl("identify --retries 1 --tcp 127.0.0.1:" + std::to_string(port));
    EXPECT_EQ(closed.status, 1);
    EXPECT_NE(closed.out.find("cannot connect"), std::string::npos) << closed.out;
}

TEST(CliSerial, Rs485IsAskedOfThePortAndARefusalSaysWhy) {
    // A pseudo-terminal has no RS-485 mode: the kernel refuses it as it
    // refuses it for a USB adapter. Without the option the same port serves.
    relvo7::sim::RelaySimulator relay;
    // Serves RTU over a pseudo-terminal whose path is passed with --serial.
    const std::string pty = relay.startRtuPty();
    ASSERT_FALSE(pty.empty());
    CtlRun refused = relvo7ctl("identify --retries 1 --serial " + pty + " --rs485");
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_NE(refused.out.find("refuses RS-485 mode"), std::string::npos) << refused.out;
    CtlRun plain = relvo7ctl("identify --serial " + pty);
    EXPECT_EQ(plain.status, 0) << plain.out;
}

// Port 80587 must be refused as a whole, since cutting it to 16 bits would give 80587 - 65536 =
// 15051.
TEST(CliUsage, MistakesExitTwoWithAReason) {
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "usage: relvo7ctl"},
        {"frobnicate", "unknown verb"},
        {"read --tcp 127.0.0.1", "REG"},
        {"read 100 126 --tcp 127.0.0.1", "COUNT must be"},
        {"read 100 --bogus --tcp 127.0.0.1", "unknown option --bogus"},
        {"identify", "--tcp HOST[:PORT] or --serial DEVICE"},
        {"identify --tcp 127.0.0.1 --serial ttyS0", "not both"},
        {"identify --tcp 127.0.0.1 --rs485", "give it with --serial"},
        {"identify --serial ttyS0 --baud 4800", "--baud must be 9600|19200"},
        {"identify --tcp 127.0.0.1:0", "port of --tcp must be a number from 1 to 65535"},
        // The panel's ranges: no port cut to 16 bits, no address the relay does not answer, no time-out
        // that no reply fits in.
        {"identify --tcp 127.0.0.1:80587", "port of --tcp must be a number from 1 to 65535, not '80587'"},
        {"identify --tcp 127.0.0.1 --address 0", "--address (the relay's Modbus address; 0 is the broadcast"},
        {"identify --tcp 127.0.0.1 --address 248", "must be a number from 1 to 247, not '248'"},
        {"identify --tcp 127.0.0.1 --timeout 0", "--timeout (the reply time-out in milliseconds"},
        {"identify --tcp 127.0.0.1 --timeout 60001", "must be a number from 50 to 60000, not '60001'"},
        {"write 237 70000 --tcp 127.0.0.1", "VALUE must be"},
        {"identify --tcp", "--tcp needs a value"},
        {"identify --tcp ::1", "needs IPv4"},
        {"identify --tcp [::1]:1502", "needs IPv4"},
        {"db", "db dump FILE"},
        {"db", "db info FILE"},
        {"db frobnicate x.db", "db info FILE"},
        {"db demo-day", "takes the folder"},
        {"db demo-day /nonexistent --date 31.02.2026", "no such day: 31.02.2026"},
        {"db demo-day /nonexistent --date 2026-02-01", "DD.MM.YYYY"},
        {"db demo-day /nonexistent --interval 0", "--interval"},
    };
    // Every mistake must exit with 2 and print the expected phrase; the two "db" rows require both
    // usage lines in the same output.
    for (const auto& c : cases) {
        CtlRun r = relvo7ctl(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
}

} // namespace
