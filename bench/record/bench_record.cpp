// relvo7ctl record's cost, beside the unpaced polling cycle in the same run.
//
// Two relay simulators (relvo7-sim over Modbus TCP on the loopback), each with
// one client, side by side so both see the same load of the machine:
//   paced    relvo7ctl record --interval S: one whole cycle per sample;
//   unpaced  relvo7ctl monitor: the same engine's live cycle, flat out, as the
//            panel's window polls and as record polled before it was paced.
// CPU is utime + stime from /proc/<pid>/stat per wall second (% of one core),
// measured over the window after a warm-up. The recorded day file shows that
// the samples stay on the clock: one a second, all with the link.
//   bench_record [seconds, default 30] [interval S, default 1]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "DayFileReader.h"
#include "HistoryTestSupport.h"
#include "relvo7link.h"

using namespace relvo7;
using test::ChildProcess;
using Clock = std::chrono::steady_clock;

namespace {

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && rest >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Measured {
    const char* name;
    pid_t pid;
    double before = 0, after = 0;
    double percent(double wall) const { return 100.0 * (after - before) / wall; }
};

int secondOfDay(const _tagSTRUCT_DATA& r) { return r.time.wHour * 3600 + r.time.wMinute * 60 + r.time.wSecond; }

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    const std::string interval = argc > 2 ? argv[2] : "1";
    if (seconds < 5) {
        std::fprintf(stderr, "usage: bench_record [seconds >= 5] [interval S]\n");
        return 2;
    }
    ChildProcess simPaced({RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"});
    ChildProcess simUnpaced({RELVO7_SIM, "--tcp", "127.0.0.1:0", "--commissioned"});
    const std::string portPaced = test::simulatorPort(simPaced), portUnpaced = test::simulatorPort(simUnpaced);
    if (portPaced.empty() || portUnpaced.empty()) {
        std::fprintf(stderr, "bench_record: the simulators did not start\n");
        return 1;
    }
    test::ScratchFolder dir;
    ChildProcess paced({"/bin/sh", "-c",
                        std::string("exec ") + RELVO7CTL + " record --interval " + interval + " --dir " + dir.path() +
                            " --tcp 127.0.0.1:" + portPaced + " 2>/dev/null"});
    ChildProcess unpaced({"/bin/sh", "-c",
                          std::string("exec ") + RELVO7CTL + " monitor --tcp 127.0.0.1:" + portUnpaced + " >/dev/null"});
    if (!paced.started() || !unpaced.started()) return 1;

    // Warm-up: both connected, the recorder's first samples written.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    Measured m[] = {{"relvo7ctl record (paced)", paced.pid()},
                    {"  its simulator", simPaced.pid()},
                    {"relvo7ctl monitor (unpaced cycle)", unpaced.pid()},
                    {"  its simulator", simUnpaced.pid()}};
    const auto t0 = Clock::now();
    for (auto& p : m) p.before = cpuSeconds(p.pid);
    while (Clock::now() - t0 < std::chrono::seconds(seconds)) {
        simPaced.pump(std::chrono::milliseconds(200)); // the simulators' output must not fill its pipe
        simUnpaced.pump(std::chrono::milliseconds(200));
    }
    for (auto& p : m) p.after = cpuSeconds(p.pid);
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

    paced.signal(SIGINT);
    unpaced.signal(SIGINT);
    const int pacedExit = paced.wait();
    unpaced.wait();

    std::printf("CPU over %.1f s at --interval %s over Modbus TCP (utime+stime per wall second, %% of one core)\n",
                wall, interval.c_str());
    for (const auto& p : m) std::printf("  %-36s %6.2f %%\n", p.name, p.percent(wall));
    std::printf("  paced / unpaced: relvo7ctl %.3f, simulator %.3f\n", m[0].percent(wall) / m[2].percent(wall),
                m[1].percent(wall) / m[3].percent(wall));

    const auto names = dir.names();
    if (pacedExit != 0 || names.size() != 1) {
        std::printf("  record ended with %d and %zu files\n", pacedExit, names.size());
        return 1;
    }
    const DayFileContents day = readDayFile(dir / names[0], dll_nVerDll);
    size_t connected = 0, offClock = 0;
    const int step = std::atoi(interval.c_str());
    for (size_t k = 0; k < day.records.size(); ++k) {
        connected += day.records[k].connected == 1;
        if (k > 0 && secondOfDay(day.records[k]) - secondOfDay(day.records[k - 1]) != step) ++offClock;
    }
    std::printf("  day file: %zu samples, %zu with the link, %zu not one interval after the one before\n",
                day.records.size(), connected, offClock);
    return 0;
}
