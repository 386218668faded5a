// The panel's polling cycle against the relay simulator.
//  1. Modbus RTU at 9600 and 19200 bit/s 8N2 on a pseudo-terminal, the
//     simulator holding every reply for its real line time: PollingSpeed
//     against the line's limit for the same mix of block sizes (a read of n
//     registers takes 8 request and 5 + 2n reply characters plus two
//     3.5-character gaps, 11 bits each), and where the time beyond the line
//     goes: the simulator's own lateness, the reply's wake-up, the panel's
//     work between reads and the pause between cycles.
//  2. Modbus TCP on loopback: registers per second of the polling cycle, next
//     to libmodbus's own client reading the same blocks from the same simulator.
//   bench_polling [rtu seconds per speed, default 15] [tcp seconds, default 3] [runs per speed, default 1]
#include <modbus/modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceLink.h"
#include "PanelEngine.h"
#include "PanelModel.h"
#include "Prompt.h"
#include "RelaySimulator.h"
#include "SharedState.h"

using namespace relvo7;
using namespace relvo7::panel;
using Clock = std::chrono::steady_clock;

namespace {

// Line time of one read of n registers, 11 bits a character.
double lineSeconds(uint32_t registers, double baud) { return (8.0 + 5.0 + 2.0 * registers + 7.0) * 11.0 / baud; }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Where the time of the counted reads went, in seconds summed over the run.
struct TimeShares {
    double line = 0;       // call to the reply's due time on the emulated line
    double simLate = 0;    // reply due to the simulator starting to write it
    double wake = 0;       // simulator writing to the call's return (pty, wake-up, checks)
    double betweenReads = 0, betweenCycles = 0; // return to the next call (the cycle's pause included)
    uint64_t reads = 0, cycles = 0;
};

// Counts the registers of successful reads while counting is on, and with a
// simulator on an emulated line, where each read's time went.
class MeteredLink : public RealLink {
public:
    MeteredLink(double baud, const sim::RelaySimulator* sim) : baud_(baud), sim_(sim) {}
    int read03(uint32_t address, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) override {
        const uint64_t repliesBefore = sim_ ? sim_->rtuLineTiming().replies : 0;
        const auto called = Clock::now();
        const int r = RealLink::read03(address, first, count, buffer, size);
        const auto returned = Clock::now();
        if (counting_.load()) {
            std::lock_guard lock(mutex_);
            if (r > 0) {
                registers_ += count;
                lineTime_ += lineSeconds(count, baud_);
                ++mix_[count];
            } else {
                ++failures_;
            }
            const sim::RtuLineTiming t = sim_ ? sim_->rtuLineTiming() : sim::RtuLineTiming{};
            if (r > 0 && sim_ && t.replies == repliesBefore + 1) {
                const auto at = [](int64_t ticks) { return Clock::time_point{Clock::duration(ticks)}; };
                const Clock::time_point seen = at(t.seen), released = at(t.released), writing = at(t.writing);
                // The request waited in the pty for the simulator after it was
                // sent and the line was free: the simulator's lateness too.
                const Clock::duration requestLag = seen - std::max(called, at(t.lineFree));
                const double lag = requestLag.count() > 0 ? seconds(requestLag) : 0.0;
                shares_.line += seconds(released - called) - lag;
                shares_.simLate += seconds(writing - released) + lag;
                shares_.wake += seconds(returned - writing);
                if (lastReturn_ != Clock::time_point{}) {
                    // A cycle starts with register 100: its gap holds the pause.
                    (first == 100 ? shares_.betweenCycles : shares_.betweenReads) += seconds(called - lastReturn_);
                    ++(first == 100 ? shares_.cycles : shares_.reads);
                }
            }
            lastReturn_ = returned;
        }
        return r;
    }
    void setCounting(bool on) { counting_.store(on); }
    uint64_t registers() const { std::lock_guard lock(mutex_); return registers_; }
    double lineTime() const { std::lock_guard lock(mutex_); return lineTime_; }
    uint64_t failures() const { std::lock_guard lock(mutex_); return failures_; }
    std::map<uint32_t, uint64_t> mix() const { std::lock_guard lock(mutex_); return mix_; }
    TimeShares shares() const { std::lock_guard lock(mutex_); return shares_; }

private:
    const double baud_;
    const sim::RelaySimulator* sim_;
    std::atomic<bool> counting_{false};
    mutable std::mutex mutex_;
    uint64_t registers_ = 0, failures_ = 0;
    double lineTime_ = 0;
    std::map<uint32_t, uint64_t> mix_;
    TimeShares shares_;
    Clock::time_point lastReturn_{};
};

class SilentPrompt : public Prompt {
public:
    PromptButton ask(const PromptRequest& r) override {
        std::fprintf(stderr, "message: %s\n", r.text.toUtf8().constData());
        return r.defaultButton;
    }
};

void quietRelay(sim::RelaySimulator& sim) {
    sim.freeze(true);
    sim.setRegister(240, 0);
    sim.setRegister(241, 0);
    sim.setRegister(242, 0);
    sim.setRegister(152, 50);
}

struct Run {
    double seconds = 0;
    uint64_t registers = 0;
    double lineTime = 0;
    uint64_t failures = 0;
    double meanPollingSpeed = 0; // mean of the PollingSpeed values published during the run
    std::map<uint32_t, uint64_t> mix;
    TimeShares shares;
};

// Connects the panel engine, lets it poll for `seconds` after a warm-up, disconnects.
bool pollFor(const ConnectionSettings& settings, double seconds, Run& run,
             std::chrono::microseconds cyclePause = std::chrono::microseconds(1000), double baud = 0,
             const sim::RelaySimulator* sim = nullptr) {
    MeteredLink link(baud, sim);
    PanelModel model;
    SilentPrompt prompt;
    EngineTimings timings;
    timings.disconnectWait = std::chrono::milliseconds(0);
    timings.cyclePause = cyclePause;
    PanelEngine engine(link, model, prompt, [&] { return settings; }, timings);
    engine.ToggleConnection();
    if (!engine.connected()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // first speed figure published
    link.setCounting(true);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    double speedSum = 0;
    int speedSamples = 0;
    float lastSpeed = PollingSpeed.load();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.processRequests();
        const float s = PollingSpeed.load();
        if (s != lastSpeed) { // a new one-second figure
            speedSum += s;
            ++speedSamples;
            lastSpeed = s;
        }
    }
    link.setCounting(false);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    engine.ToggleConnection();
    run.registers = link.registers();
    run.lineTime = link.lineTime();
    run.failures = link.failures();
    run.mix = link.mix();
    run.shares = link.shares();
    run.meanPollingSpeed = speedSamples ? speedSum / speedSamples : PollingSpeed.load();
    return true;
}

void printMix(const Run& run) {
    std::printf("  block mix (registers x reads):");
    for (auto [n, reads] : run.mix) std::printf(" %ux%llu", n, static_cast<unsigned long long>(reads));
    std::printf("\n");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The runs' figures as "median (lowest-highest)".
std::string spread(const std::vector<double>& v, const char* format) {
    char buffer[96];
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    const std::string f = std::string(format) + " (" + format + "-" + format + ")";
    std::snprintf(buffer, sizeof buffer, f.c_str(), median(v), *lo, *hi);
    return buffer;
}

void printShares(const Run& run, double baud) {
    const TimeShares& t = run.shares;
    const uint64_t reads = t.reads + t.cycles;
    if (reads == 0) return;
    const double silence = 3.5 * 11.0 / baud;
    auto us = [](double s, uint64_t n) { return n ? 1e6 * s / static_cast<double>(n) : 0.0; };
    std::printf("  per read, microseconds: on the line %.0f, simulator late %.0f, reply wake-up %.0f;"
                " after a read %.0f, after a cycle %.0f (pause included; the line's silence after a reply is %.0f)\n",
                us(t.line, reads), us(t.simLate, reads), us(t.wake, reads), us(t.betweenReads, t.reads),
                us(t.betweenCycles, t.cycles), 1e6 * silence);
}

// One run at `baud`; returns false when the panel could not connect.
bool rtuRun(int baud, double seconds, Run& run) {
    sim::SimOptions options;
    options.lineDelay = true;
    options.baud = baud;
    sim::RelaySimulator sim(options);
    quietRelay(sim);
    const std::string pty = sim.startRtuPty();
    if (pty.empty()) {
        std::fprintf(stderr, "cannot start the simulator on a pseudo-terminal\n");
        return false;
    }
    ConnectionSettings settings;
    settings.szPortName = std::u16string(pty.begin(), pty.end());
    settings.nBaudIndex = baud == 19200 ? 1 : 0;
    settings.nDataBitsIndex = 3; // 8
    settings.nParityIndex = 0;   // none
    settings.nStopBitsIndex = 2; // 2
    settings.nTimeout = 500;
    return pollFor(settings, seconds, run, std::chrono::microseconds(1000), baud, &sim);
}

bool benchRtu(int baud, double seconds, int runs) {
    std::vector<double> pollingSpeed, measured, withoutSim;
    Run last;
    uint64_t registers = 0, failures = 0;
    for (int i = 0; i < runs; ++i) {
        Run run;
        if (!rtuRun(baud, seconds, run)) {
            std::fprintf(stderr, "RTU %d: the panel could not connect\n", baud);
            return false;
        }
        const double limit = run.lineTime > 0 ? run.registers / run.lineTime : 0;
        if (limit <= 0) return false;
        pollingSpeed.push_back(100.0 * run.meanPollingSpeed / limit);
        measured.push_back(100.0 * run.registers / run.seconds / limit);
        // The simulator's lateness is its emulation's, not the panel's.
        withoutSim.push_back(100.0 * run.registers / (run.seconds - run.shares.simLate) / limit);
        registers += run.registers;
        failures += run.failures;
        last = run;
    }
    const double limit = last.registers / last.lineTime;
    std::printf("RTU %d 8N2 (%d run(s) of %.1f s, %llu registers, %llu failed reads)\n", baud, runs, last.seconds,
                static_cast<unsigned long long>(registers), static_cast<unsigned long long>(failures));
    printMix(last);
    std::printf("  line limit for this mix   %8.1f registers/s (10-register read: %.1f ms)\n", limit,
                lineSeconds(10, baud) * 1000);
    std::printf("  PollingSpeed (mean)       %s %% of the limit\n", spread(pollingSpeed, "%.2f").c_str());
    std::printf("  measured over the run     %s %% of the limit\n", spread(measured, "%.2f").c_str());
    std::printf("  without the simulator's lateness %s %%\n", spread(withoutSim, "%.2f").c_str());
    printShares(last, baud);
    return true;
}

// libmodbus's client reading the polling cycle's blocks in its order, for `seconds`.
double libmodbusRate(int port, double seconds, const std::vector<std::pair<int, int>>& blocks) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (!ctx) return 0;
    modbus_set_slave(ctx, 1);
    if (modbus_connect(ctx) != 0) {
        modbus_free(ctx);
        return 0;
    }
    uint16_t regs[16];
    uint64_t registers = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    size_t i = 0;
    while (Clock::now() < end) {
        const auto [first, count] = blocks[i++ % blocks.size()];
        if (modbus_read_registers(ctx, first, count, regs) == count) registers += count;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    modbus_close(ctx);
    modbus_free(ctx);
    return registers / elapsed;
}

bool benchTcp(double seconds) {
    sim::SimOptions options;
    sim::RelaySimulator sim(options);
    quietRelay(sim);
    const int port = sim.startTcp();
    if (port <= 0) return false;
    ConnectionSettings settings;
    settings.szPortName = u"Modbus TCP";
    settings.nIpAddress = 0x7F000001u;
    settings.nTcpPort = static_cast<uint32_t>(port);
    Run run;
    if (!pollFor(settings, seconds, run)) {
        std::fprintf(stderr, "TCP: the panel could not connect\n");
        return false;
    }
    // Twelve cycles of the schedule: 4 fast blocks each, a slow pass every
    // third cycle, the slowest pass once.
    std::vector<std::pair<int, int>> blocks;
    for (int cycle = 0; cycle < 12; ++cycle) {
        for (auto b : {std::pair{100, 10}, {110, 10}, {120, 10}, {141, 6}}) blocks.push_back(b);
        if (cycle % 3 == 0) blocks.insert(blocks.end(), {{130, 5}, {240, 3}});
        if (cycle == 0) blocks.insert(blocks.end(), {{150, 4}, {177, 4}, {187, 2}, {221, 1}});
    }
    const double libmodbus = libmodbusRate(port, seconds, blocks);
    const double measured = run.registers / run.seconds;
    Run unpaused;
    if (!pollFor(settings, seconds, unpaused, std::chrono::microseconds(0))) return false;
    const double unpausedRate = unpaused.registers / unpaused.seconds;
    std::printf("TCP loopback (%.1f s)\n", run.seconds);
    printMix(run);
    std::printf("  polling cycle             %9.0f registers/s (PollingSpeed mean %.0f)\n", measured,
                run.meanPollingSpeed);
    std::printf("  libmodbus client          %9.0f registers/s (same blocks, no pause between cycles)\n",
                libmodbus);
    std::printf("  polling cycle, no pause   %9.0f registers/s (the link's own pace)\n", unpausedRate);
    std::printf("  ratio to libmodbus        %9.2f with the 1 ms pause, %.2f without\n",
                libmodbus > 0 ? measured / libmodbus : 0.0, libmodbus > 0 ? unpausedRate / libmodbus : 0.0);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const double rtuSeconds = argc > 1 ? std::atof(argv[1]) : 15.0;
    const double tcpSeconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    bool ok = true;
    if (rtuSeconds > 0)
        for (int baud : {9600, 19200}) ok = benchRtu(baud, rtuSeconds, runs) && ok;
    if (tcpSeconds > 0) ok = benchTcp(tcpSeconds) && ok;
    return ok ? 0 : 1;
}
