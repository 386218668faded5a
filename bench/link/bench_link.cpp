// Transactions per second of the link library against libmodbus's own client:
// both read 10 registers from register 100 of the same libmodbus server, over
// TCP loopback and over RTU on a pseudo-terminal. The server runs twice: in a
// process of its own (bench_link_server), where the clients' own costs show,
// and in this process, where it takes turns with the client measured.
// The clients take turns in many short slices (a pair: one slice each, the
// order alternating), so a burst of load on the machine falls on both alike;
// each pair gives one ratio, and the line gives the median with the middle
// half and the whole range of the pairs. On a machine of two or more CPUs both
// clients run on CPU 0 (the library's receiver thread with them) and the
// server on CPU 1.
//   bench_link [pairs, default 300] [transactions per slice, default 200] [tcp|rtu, default both]
//   bench_link PAIRS SLICE tcp-library|tcp-libmodbus: that client alone against the server in its own
//     process, pairs x slice transactions, nothing printed (for perf stat -e context-switches ...)
#include <modbus/modbus.h>
#include <sched.h>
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
// Both clients' reply time-out: long, so a stall of a loaded machine slows a
// slice down instead of ending the run.
constexpr int kTimeoutMs = 5000;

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
        modbus_set_response_timeout(ctx_, kTimeoutMs / 1000, 0);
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

// Transactions per second of one slice of `count` transactions; 0 on a failure.
double slice(Client& client, int count)
{
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        if (!client.once())
            return 0;
    return count / std::chrono::duration<double>(Clock::now() - start).count();
}

double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Pins the calling thread (and the threads it starts from now on) to one CPU;
// false where the machine has a single CPU or refuses.
bool pinTo(int cpu)
{
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2)
        return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

bool pinned = false;   // set by main: clients on CPU 0, servers started on CPU 1
int onlyClient = -1;   // 0 or 1: only the link library or only libmodbus (for perf stat), no ratio

// Starts the server's threads (or process) on CPU 1, then puts the caller back on CPU 0.
template <typename Start>
auto onServerCpu(Start start)
{
    if (pinned)
        pinTo(1);
    auto result = start();
    if (pinned)
        pinTo(0);
    return result;
}

// Both clients against one endpoint in `pairs` pairs of slices; prints one
// line. Over TCP both stay connected; the serial port is held by one client
// at a time (the link library locks it), so each slice opens and closes it.
bool measure(const char* label, const Endpoint& at, int pairs, int perSlice)
{
    LibraryClient library(at);
    LibmodbusClient libmodbus(at);
    if (at.tcp && (!library.open() || !libmodbus.open()))
        return false;
    for (int i = 0; i < 50; ++i)   // warm up
        if (at.tcp && (!library.once() || !libmodbus.once()))
            return false;
    std::vector<double> lib, mb, ratio;
    for (int p = 0; p < pairs; ++p) {
        double rate[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int which = (p + k) % 2;   // 0: library, 1: libmodbus; the order alternates
            if (onlyClient >= 0 && which != onlyClient)
                continue;
            Client& c = which == 0 ? static_cast<Client&>(library) : static_cast<Client&>(libmodbus);
            if (!at.tcp && !c.open())
                return false;
            rate[which] = slice(c, perSlice);
            if (!at.tcp)
                c.close();
            if (rate[which] <= 0)
                return false;
        }
        if (onlyClient >= 0)
            continue;
        lib.push_back(rate[0]);
        mb.push_back(rate[1]);
        ratio.push_back(rate[0] / rate[1]);
    }
    if (at.tcp) {
        library.close();
        libmodbus.close();
    }
    if (onlyClient >= 0)
        return true;
    std::printf("%-30s link library %7.0f tx/s  libmodbus %7.0f tx/s  ratio %.3f (middle half %.3f-%.3f, "
                "range %.2f-%.2f, %d pairs)\n",
                label, median(lib), median(mb), median(ratio), quantile(ratio, 0.25), quantile(ratio, 0.75),
                quantile(ratio, 0), quantile(ratio, 1), pairs);
    std::fflush(stdout);
    return true;
}

bool inProcess(bool tcp, int pairs, int perSlice)
{
    if (tcp) {
        ModbusTestServer server = ModbusTestServer::tcp();
        onServerCpu([&] { server.start(); return true; });
        return measure("TCP, server in this process", {true, server.port(), {}}, pairs, perSlice);
    }
    PtyPair pty;
    ModbusTestServer server = ModbusTestServer::rtu(pty.master());
    onServerCpu([&] { server.start(); return true; });
    return measure("RTU, server in this process", {false, 0, pty.slavePath()}, pairs, perSlice);
}

// bench_link_server as a child: its first line names the endpoint; closing
// its standard input ends it.
bool ownProcess(bool tcp, int pairs, int perSlice)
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
    const int spawned =
        onServerCpu([&] { return posix_spawn(&child, program, &actions, nullptr, argv, environ); });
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
        ok = measure(tcp ? "TCP, server in its own process" : "RTU, server in its own process", at, pairs,
                     perSlice);
    }
    close(toChild[1]);   // end of input: the server stops
    int status = 0;
    waitpid(child, &status, 0);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int perSlice = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    signal(SIGPIPE, SIG_IGN);
    DLL_SetIOTimeout(kTimeoutMs);
    pinned = pinTo(0);
    std::printf("read of 10 registers from register 100; %d pairs of %d-transaction slices; %s\n", pairs, perSlice,
                pinned ? "clients on CPU 0, server on CPU 1" : "not pinned");
    const std::string only = argc > 3 ? argv[3] : "";
    if (only == "tcp-library" || only == "tcp-libmodbus") {
        onlyClient = only == "tcp-library" ? 0 : 1;
        return ownProcess(true, pairs, perSlice) ? 0 : 1;
    }
    const bool tcp = only != "rtu", rtu = only != "tcp";
    const bool ok = (!tcp || (ownProcess(true, pairs, perSlice) && inProcess(true, pairs, perSlice))) &&
                    (!rtu || (ownProcess(false, pairs, perSlice) && inProcess(false, pairs, perSlice)));
    if (!ok)
        std::fprintf(stderr, "a transaction failed\n");
    return ok ? 0 : 1;
}
