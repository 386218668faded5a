// Transactions per second of the link library against libmodbus's own client:
// both read 10 registers from register 100 of the same libmodbus server, over
// TCP loopback and over RTU on a pseudo-terminal, taking turns within a run.
// The server runs twice: in this process (where it takes turns with the
// client measured, so both clients go at the server's pace) and in a process
// of its own (bench_link_server), where the clients' own costs show.
// Each line gives the medians over the runs, the ratio being taken per run.
//   bench_link [seconds per client and run, default 1] [runs, default 5] [tcp|rtu, default both]
#include <modbus/modbus.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "relvo7link.h"
#include "support/modbus_test_server.h"
#include "support/peers.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Where the server listens: a TCP port or a pseudo-terminal path.
struct Endpoint {
    bool tcp = true;
    uint16_t port = 0;
    std::string device;
};

// One client's connection for the length of a run.
struct Client {
    virtual ~Client() = default;
    virtual bool open() = 0;
    virtual bool once() = 0;
    virtual void close() = 0;
};

struct LibraryClient : Client {
    explicit LibraryClient(const Endpoint& at) : at_(at) {}
    bool open() override
    {
        return at_.tcp ? TCP_Open(u"127.0.0.1", at_.port) == 0
                       : COM_Open(u16(at_.device).c_str()) == 0 && COM_Setup(1, 3, 0, 0) == 0;
    }
    bool once() override
    {
        const int rc = MODBUS_Read03(1, 100, 10, buffer_, sizeof buffer_);
        if (rc != 20)
            std::fprintf(stderr, "link library: MODBUS_Read03 returned %d\n", rc);
        return rc == 20;
    }
    void close() override { at_.tcp ? TCP_Close() : COM_Close(); }
    Endpoint at_;
    uint8_t buffer_[64] = {};
};

struct LibmodbusClient : Client {
    explicit LibmodbusClient(const Endpoint& at) : at_(at) {}
    bool open() override
    {
        ctx_ = at_.tcp ? modbus_new_tcp("127.0.0.1", at_.port) : modbus_new_rtu(at_.device.c_str(), 19200, 'N', 8, 1);
        if (!ctx_ || modbus_connect(ctx_) != 0)
            return false;
        modbus_set_slave(ctx_, 1);
        return true;
    }
    bool once() override
    {
        const int rc = modbus_read_registers(ctx_, 100, 10, regs_);
        if (rc != 10)
            std::fprintf(stderr, "libmodbus: modbus_read_registers failed: %s\n", modbus_strerror(errno));
        return rc == 10;
    }
    void close() override
    {
        if (ctx_) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
        ctx_ = nullptr;
    }
    Endpoint at_;
    modbus_t* ctx_ = nullptr;
    uint16_t regs_[10] = {};
};

// Transactions done and time spent by one client over the slices of a run.
struct Tally {
    long transactions = 0;
    double seconds = 0;
    double rate() const { return seconds > 0 ? transactions / seconds : 0; }
};

bool slice(Client& client, double seconds, Tally& tally)
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long n = 0;
    while (Clock::now() < end) {
        if (!client.once())
            return false;
        ++n;
    }
    tally.transactions += n;
    tally.seconds += std::chrono::duration<double>(Clock::now() - start).count();
    return true;
}

// Both clients against one endpoint, `runs` times; prints one line. Within a
// run the clients take turns in ten slices each, so a burst of load on the
// machine falls on both alike. Over TCP both stay connected for the run; the
// serial port is held by one client at a time (the link library locks it).
bool measure(const char* label, const Endpoint& at, double seconds, int runs)
{
    constexpr int kSlices = 10;
    LibraryClient library(at);
    LibmodbusClient libmodbus(at);
    std::vector<double> lib, mb, ratio;
    for (int r = 0; r < runs; ++r) {
        Tally l, m;
        if (at.tcp && (!library.open() || !libmodbus.open()))
            return false;
        for (int i = 0; i < 50; ++i)   // warm up
            if (at.tcp && (!library.once() || !libmodbus.once()))
                return false;
        for (int i = 0; i < kSlices; ++i) {
            for (Client* c : {static_cast<Client*>(&library), static_cast<Client*>(&libmodbus)}) {
                if (!at.tcp && !c->open())
                    return false;
                const bool ok = slice(*c, seconds / kSlices, c == &library ? l : m);
                if (!at.tcp)
                    c->close();
                if (!ok)
                    return false;
            }
        }
        if (at.tcp) {
            library.close();
            libmodbus.close();
        }
        lib.push_back(l.rate());
        mb.push_back(m.rate());
        ratio.push_back(l.rate() / m.rate());
    }
    std::printf("%-30s link library %8.0f tx/s   libmodbus %8.0f tx/s   ratio %.2f  (runs:", label, median(lib),
                median(mb), median(ratio));
    for (double x : ratio)
        std::printf(" %.2f", x);
    std::printf(")\n");
    std::fflush(stdout);
    return true;
}

bool inProcess(bool tcp, double seconds, int runs)
{
    if (tcp) {
        ModbusTestServer server = ModbusTestServer::tcp();
        server.start();
        return measure("TCP, server in this process", {true, server.port(), {}}, seconds, runs);
    }
    PtyPair pty;
    ModbusTestServer server = ModbusTestServer::rtu(pty.master());
    server.start();
    return measure("RTU, server in this process", {false, 0, pty.slavePath()}, seconds, runs);
}

// bench_link_server as a child: its first line names the endpoint; closing
// its standard input ends it.
bool ownProcess(bool tcp, double seconds, int runs)
{
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    char program[] = BENCH_LINK_SERVER;
    char mode[] = "tcp";
    char rtuMode[] = "rtu";
    char* argv[] = {program, tcp ? mode : rtuMode, nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        std::fprintf(stderr, "cannot start %s\n", program);
        return false;
    }
    std::string line;
    char c;
    while (read(fromChild[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(fromChild[0]);

    bool ok = !line.empty();
    if (ok) {
        Endpoint at;
        at.tcp = tcp;
        if (tcp)
            at.port = static_cast<uint16_t>(std::atoi(line.c_str()));
        else
            at.device = line;
        ok = measure(tcp ? "TCP, server in its own process" : "RTU, server in its own process", at, seconds,
                     runs);
    }
    close(toChild[1]);   // end of input: the server stops
    int status = 0;
    waitpid(child, &status, 0);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    signal(SIGPIPE, SIG_IGN);
    DLL_SetIOTimeout(1000);
    std::printf("read of 10 registers from register 100; %d runs of %.1f s per client; medians\n", runs, seconds);
    const std::string only = argc > 3 ? argv[3] : "";
    const bool tcp = only != "rtu", rtu = only != "tcp";
    const bool ok = (!tcp || (ownProcess(true, seconds, runs) && inProcess(true, seconds, runs))) &&
                    (!rtu || (ownProcess(false, seconds, runs) && inProcess(false, seconds, runs)));
    if (!ok)
        std::fprintf(stderr, "a transaction failed\n");
    return ok ? 0 : 1;
}
