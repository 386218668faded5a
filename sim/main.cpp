// relvo7-sim: a simulated RELVO-7 relay on Modbus TCP or RTU, with a line
// console on standard input.
#include "RelaySimulator.h"
#include "SimulatedBus.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

using relvo7::sim::RelaySimulator;
using relvo7::sim::SimOptions;
using relvo7::sim::SimulatedBus;

namespace {

// Written only by the signal handler and polled by the console loop in main.
std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

void usage()
{
    std::fprintf(stderr,
                 "usage: relvo7-sim [--tcp [HOST:]PORT | --rtu DEVICE | --rtu-pty] [--address N] [--version N]\n"
                 "                  [--seed N] [--baud N] [--line-delay] [--demo] [--commissioned]\n"
                 "  --tcp [HOST:]PORT  Modbus TCP (default 127.0.0.1:1502)\n"
                 "  --rtu DEVICE       Modbus RTU on a serial device (8N2)\n"
                 "  --rtu-pty          Modbus RTU on a new pseudo-terminal; its path is the first line printed\n"
                 "  --address N        device address (1)\n"
                 "  --addresses A,B,.. RTU: one relay at each address on the same line (a multi-drop bus);\n"
                 "                     console commands go to the first unless written '@ADDRESS command'\n"
                 "  --version N        software version in register 217, 1-99 (55)\n"
                 "  --seed N           noise seed for repeatable values (1)\n"
                 "  --baud N           RTU line speed (9600)\n"
                 "  --line-delay       RTU: hold each reply for the time it takes on a real line\n"
                 "  --demo             play the demo scenario on a loop\n"
                 "  --commissioned     rated current 40 A, remote control on, motor running\n"
                 "Type 'help' on standard input for the console commands.\n");
}

// Accepts only a whole decimal number within lo..hi. "12x" fails on the trailing character, ""
// fails because end equals s, and an overflowing value sets errno. out is written even when the
// result is false.
bool parseInt(const char* s, long lo, long hi, long& out)
{
    char* end = nullptr;
    errno = 0;
    out = std::strtol(s, &end, 10);
    return errno == 0 && end && *end == '\0' && end != s && out >= lo && out <= hi;
}

// "1,2,3": distinct addresses 1..247.
bool parseAddresses(const std::string& text, std::vector<int>& out)
{
    std::set<long> seen;
    size_t start = 0;
    // The loop runs while start is at most the length, so a trailing comma yields an empty last
    // piece that fails: "1,2," is rejected, as are "1,,2" and "1,1".
    while (start <= text.size()) {
        // With no further comma, find returns npos, which is clamped to the end of the text.
        const size_t comma = std::min(text.find(',', start), text.size());
        long n = 0;
        if (!parseInt(text.substr(start, comma - start).c_str(), 1, 247, n) || !seen.insert(n).second)
            return false;
        out.push_back(int(n));
        start = comma + 1;
    }
    return !out.empty();
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    enum class Mode { Tcp, Rtu, RtuPty } mode = Mode::Tcp;
    std::string host = "127.0.0.1";
    long port = 1502;
    std::string device;
    std::vector<int> addresses;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        long n = 0;
        if (arg == "--tcp") {
            mode = Mode::Tcp;
            // The address argument is optional and is taken only when the next argument does not
            // start with '-', so "--tcp --rtu-pty" keeps the defaults.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                std::string spec = next();
                const auto colon = spec.rfind(':');
                if (colon != std::string::npos) {
                    host = spec.substr(0, colon);
                    spec = spec.substr(colon + 1);
                }
                if (!parseInt(spec.c_str(), 0, 65535, port)) {
                    std::fprintf(stderr, "relvo7-sim: bad port '%s'\n", spec.c_str());
                    return 2;
                }
            }
        } else if (arg == "--rtu") {
            const char* d = next();
            if (!d) { usage(); return 2; }
            mode = Mode::Rtu;
            device = d;
        } else if (arg == "--rtu-pty") {
            mode = Mode::RtuPty;
        } else if (arg == "--address" || arg == "--version" || arg == "--seed" || arg == "--baud") {
            const char* v = next();
            // Ranges: address 1..247, version 1..99, seed 0..4294967295 (every uint32_t value),
            // baud 1..4000000.
            const long lo = arg == "--seed" ? 0 : 1;
            const long hi = arg == "--address" ? 247 : arg == "--version" ? 99 : arg == "--seed" ? 4294967295L : 4000000;
            if (!v || !parseInt(v, lo, hi, n)) {
                std::fprintf(stderr, "relvo7-sim: %s needs a number from %ld to %ld\n", arg.c_str(), lo, hi);
                return 2;
            }
            if (arg == "--address") options.address = int(n);
            else if (arg == "--version") options.version = int(n);
            else if (arg == "--seed") options.seed = uint32_t(n);
            else options.baud = int(n);
        } else if (arg == "--addresses") {
            const char* v = next();
            if (!v || !parseAddresses(v, addresses)) {
                std::fprintf(stderr, "relvo7-sim: --addresses needs distinct addresses from 1 to 247, as in 1,2,3\n");
                return 2;
            }
        } else if (arg == "--line-delay") {
            options.lineDelay = true;
        } else if (arg == "--demo") {
            options.demoScenario = true;
        } else if (arg == "--commissioned") {
            options.commissioned = true;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "relvo7-sim: unknown option '%s'\n", arg.c_str());
            usage();
            return 2;
        }
    }

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGPIPE, SIG_IGN); // a reader of our output that goes away must not end the relay

    // --addresses is rejected in TCP mode, because only the RTU line is shared by several relays.
    if (!addresses.empty() && mode == Mode::Tcp) {
        std::fprintf(stderr, "relvo7-sim: --addresses needs an RTU line (--rtu DEVICE or --rtu-pty)\n");
        return 2;
    }
    // Without --addresses the bus holds a single relay at options.address, so one code path serves
    // both cases.
    if (addresses.empty())
        addresses.push_back(options.address);
    SimulatedBus bus(addresses, options);
    // The first address is always in the bus, so relay() does not return null here. This relay
    // takes console lines without an '@' prefix and is the one served in TCP mode.
    RelaySimulator& sim = *bus.relay(addresses.front());
    std::string addressText;
    for (int a : addresses)
        addressText += (addressText.empty() ? "" : ",") + std::to_string(a);
    const char* addressWord = addresses.size() > 1 ? "addresses" : "address";
    if (mode == Mode::Tcp) {
        const int bound = sim.startTcp(host, int(port));
        if (bound < 0) {
            std::fprintf(stderr, "relvo7-sim: cannot listen on %s:%ld\n", host.c_str(), port);
            return 1;
        }
        // Prints the bound port, which differs from the requested one when 0 was given.
        std::printf("Modbus TCP on %s:%d, address %d, version %d\n", host.c_str(), bound, options.address,
                    options.version);
    } else if (mode == Mode::RtuPty) {
        const std::string path = bus.startPty();
        if (path.empty()) {
            std::fprintf(stderr, "relvo7-sim: cannot create a pseudo-terminal\n");
            return 1;
        }
        // The path goes alone on the first line so a script can read it before anything else.
        std::printf("%s\n", path.c_str());
        std::printf("Modbus RTU on the pseudo-terminal above, %s %s, version %d\n", addressWord,
                    addressText.c_str(), options.version);
    } else {
        if (!bus.startDevice(device)) {
            std::fprintf(stderr, "relvo7-sim: cannot open %s\n", device.c_str());
            return 1;
        }
        std::printf("Modbus RTU on %s at %d Bd 8N2, %s %s, version %d\n", device.c_str(), options.baud,
                    addressWord, addressText.c_str(), options.version);
    }
    // Flushed because stdout is fully buffered when piped, and a reader may be waiting for these
    // lines.
    std::fflush(stdout);

    // Console: one command a line. End of input leaves the simulator serving
    // until a signal, so it also runs with standard input closed.
    bool inputOpen = true;
    std::string pending;
    while (!g_stop) {
        if (!inputOpen) {
            // With input closed there is nothing to poll; pause returns when a signal arrives, and
            // the loop test then sees g_stop.
            pause();
            continue;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The 200 ms timeout keeps the g_stop check at most that far behind; a signal that
        // interrupts poll also lands here, with -1.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buf[512];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        // 0 means end of input and a negative value a read error; either way the console stops
        // reading but the simulator keeps serving.
        if (n <= 0) {
            inputOpen = false;
            continue;
        }
        pending.append(buf, size_t(n));
        // A read may split a line or hold several, so only complete lines are taken from pending
        // and the rest waits for the next read.
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            // Drops the CR of CRLF input.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            RelaySimulator* target = &sim;
            long at = 0;
            // "@3 start" runs "start" on relay 3, and "@3" alone runs an empty line there. "@x
            // start", or an address that is not on the bus, gives a null target and the error
            // text. A lone "@" goes to the first relay unchanged.
            if (line.size() > 1 && line[0] == '@') {
                const size_t space = std::min(line.find(' '), line.size());
                target = parseInt(line.substr(1, space - 1).c_str(), 1, 247, at) ? bus.relay(int(at)) : nullptr;
                line = space < line.size() ? line.substr(space + 1) : "";
            }
            const std::string out = target ? target->execute(line) : "no relay at that address on this line";
            if (!out.empty())
                std::printf("%s\n", out.c_str());
            std::fflush(stdout);
            // Returning from main destroys bus, whose destructor stops the line.
            if (out == "bye")
                return 0;
        }
        // Drops buffered input that has grown past 4096 bytes without a newline.
        if (pending.size() > 4096)
            pending.clear(); // a line that long is no command
    }
    return 0;
}
