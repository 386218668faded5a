// relvo7ctl serve's figures.
//  1. Three relays on one emulated RS-485 bus at 9600 bit/s 8N2 (the
//     simulators hold every reply for its real line time): registers per
//     second of the whole bus against the line's limit for the same mix of
//     block sizes (a read of n registers takes 8 request and 5 + 2n reply
//     characters plus two 3.5-character gaps, 11 bits each).
//  2. GET /metrics with 32 relays polled over TCP: answer times over HTTP
//     (keep-alive, as Prometheus scrapes), and the text builder alone.
//  3. GET /metrics of 500 relays (the 32 relays' states under 500 names, the
//     text built for every scrape) with gzip as Prometheus asks: alone, then
//     with 300 clients trickling a request header a byte a second and 300
//     idle keep-alive connections open; the CPU a scrape takes beside its
//     answer time, which a busy machine stretches.
//   bench_serve [bus seconds, default 15] [scrapes, default 500]

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "HttpProbe.h"
#include "MetricsServer.h"
#include "MetricsText.h"
#include "PlantPoller.h"
#include "RelayDecoder.h"
#include "RelaySimulator.h"
#include "SimulatedBus.h"

using namespace relvo7;
using namespace relvo7::exporter;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::HttpProbe;

namespace {

// The line time of one read of n registers is 8 request characters, 5 + 2n reply characters and 7
// for the two 3.5-character gaps, 11 bits each at 9600 bit/s. For n = 10 that is 40 characters,
// 440 bits, about 45.8 ms.
double lineSeconds(uint32_t registers) { return (8.0 + 5.0 + 2.0 * registers + 7.0) * 11.0 / 9600.0; }

// Checks the snapshot every 50 ms until every relay reports up, and returns false once the limit
// passes. An empty snapshot counts as all up.
bool waitAllUp(const PlantPoller& poller, std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        bool up = true;
        for (const auto& s : poller.snapshot()) up = up && s.up;
        if (up) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Summed over all relays and taken before and after the window, so only the difference counts.
uint64_t registersRead(const PlantPoller& poller) {
    uint64_t n = 0;
    for (const auto& s : poller.snapshot()) n += s.registersRead;
    return n;
}

// Three simulators with ids 1, 2 and 3 share one pseudo-terminal. lineDelay makes each reply take
// its real line time at 9600 bit/s, so the bus, not the CPU, bounds the rate.
int busThroughput(double seconds) {
    sim::SimOptions options;
    options.commissioned = true;
    options.lineDelay = true;
    options.baud = 9600;
    sim::SimulatedBus bus({1, 2, 3}, options);
    const std::string pty = bus.startPty();
    // The comma expression prints first and then returns 1.
    if (pty.empty()) return std::fprintf(stderr, "no pseudo-terminal\n"), 1;

    PollerOptions po;
    po.interval = 0ms; // back to back: the bus is the limit
    po.timeout = 500ms;
    PlantPoller poller({parseRelay("a=serial:" + pty + "@1"), parseRelay("b=serial:" + pty + "@2"),
                        parseRelay("c=serial:" + pty + "@3")},
                       po);
    poller.start();
    // The window starts only once every relay has answered, so connection set-up stays out of it.
    if (!waitAllUp(poller, 20s)) return std::fprintf(stderr, "the bus relays did not come up\n"), 1;

    const uint64_t before = registersRead(poller);
    const auto start = Clock::now();
    // The poller keeps working during the sleep. The elapsed time is measured again rather than
    // taken as `seconds`, because the sleep can last longer.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const uint64_t after = registersRead(poller);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Failed transactions are transactions minus successes. The mean transaction time divides
    // totalReply by replies and is printed as 0 when no reply came.
    uint64_t failed = 0, replies = 0;
    double replySeconds = 0;
    for (const auto& s : poller.snapshot()) {
        failed += s.link.transactions - s.link.successes;
        replies += s.link.replies;
        replySeconds += std::chrono::duration<double>(s.link.totalReply).count();
    }
    poller.stop();

    // The decoder built with 55 supplies the reads of one poll. The limit is registers per poll
    // over their summed line time: two reads of 10 registers take 91.7 ms for 20 registers, about
    // 218 registers/s.
    const RelayDecoder decoder(55);
    double pollLine = 0;
    for (const auto& b : decoder.blocks()) pollLine += lineSeconds(b.count);
    const double limit = decoder.registersPerPoll() / pollLine;
    const double measured = static_cast<double>(after - before) / elapsed;
    std::printf("bus: 3 relays on one 9600 8N2 line, %.1f s: %.1f registers/s of a line limit of %.1f "
                "(%u registers in %zu reads a poll) = %.1f %%, failed transactions %llu; mean transaction %.2f ms "
                "against %.2f ms of line time\n",
                elapsed, measured, limit, decoder.registersPerPoll(), decoder.blocks().size(),
                100.0 * measured / limit, static_cast<unsigned long long>(failed),
                replies ? 1000.0 * replySeconds / static_cast<double>(replies) : 0.0,
                1000.0 * pollLine / static_cast<double>(decoder.blocks().size()));
    return 0;
}

// Picks the value at index p times size, clamped to the last: with 500 values, 0.99 picks index
// 495 and 0.5 picks index 250. The vector must not be empty.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

const std::string kAskGzip = "Accept-Encoding: gzip\r\n";

// CPU seconds of this process (server and client): unlike the answer time,
// it does not grow when other programs keep the machine busy.
double processCpuSeconds() {
    // CLOCK_PROCESS_CPUTIME_ID counts every thread of this process, so the server's threads and
    // the probing client both count.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Scrapes with gzip on one keep-alive connection; the answer times in ms, and
// the CPU time they took in `cpuMs` (per scrape).
std::vector<double> gzipScrapes(int port, int scrapes, size_t& bytes, size_t& zippedBytes, double& cpuMs) {
    // One connection is reused for every scrape. zippedBytes ends with the last scrape's size and
    // bytes with the first one's unzipped size; a non-200 or non-gzip answer returns an empty
    // vector, which callers take as failure.
    HttpProbe client(port);
    std::vector<double> times;
    const double cpuStart = processCpuSeconds();
    for (int i = 0; i < scrapes; ++i) {
        const auto t0 = Clock::now();
        const auto res = client.get("/metrics", kAskGzip);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        if (res.status != 200 || res.header("content-encoding") != "gzip") return {};
        zippedBytes = res.body.size();
        if (i == 0) bytes = test::gunzip(res.body).size();
        std::this_thread::sleep_for(2ms);
    }
    // Sleeping takes no CPU, so only work counts. In the besieged run this also includes the
    // trickle thread's sends.
    cpuMs = 1000.0 * (processCpuSeconds() - cpuStart) / scrapes;
    return times;
}

int manyRelays(const std::vector<RelayStatus>& states, int scrapes) {
    constexpr size_t kRelays = 500, kSlow = 300, kIdle = 300;
    std::vector<RelayStatus> plant;
    for (size_t i = 0; i < kRelays; ++i) {
        // Each of the 500 entries copies a polled state in turn, so with 32 states motor32 repeats
        // motor0's, and it gets a name of its own.
        plant.push_back(states[i % states.size()]);
        plant.back().name = "motor" + std::to_string(i);
    }
    // The handler captures plant by reference and builds the text on every scrape. plant is
    // declared before server, so it outlives it.
    MetricsServer server([&plant] { return metricsText(plant); }, [] { return std::string(); });
    std::string error;
    // Port 0 asks for any free port; a negative result means start failed, with the reason in
    // error.
    const int port = server.start("127.0.0.1", 0, error);
    if (port < 0) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    // A fifth of the requested scrapes, at least 20: 500 gives 100.
    scrapes = std::max(scrapes / 5, 20);
    size_t bytes = 0, zipped = 0;
    double cpuAlone = 0, cpuBesieged = 0;
    const std::vector<double> alone = gzipScrapes(port, scrapes, bytes, zipped, cpuAlone);
    if (alone.empty()) return std::fprintf(stderr, "a 500-relay scrape failed\n"), 1;

    std::vector<std::unique_ptr<HttpProbe>> slow, idle;
    for (size_t i = 0; i < kSlow; ++i) {
        slow.push_back(std::make_unique<HttpProbe>(port));
        // Only the request line is sent, with no blank line ending the header, so each connection
        // stays in the middle of a request.
        slow.back()->send("GET /metrics HTTP/1.1\r\n");
    }
    for (size_t i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<HttpProbe>(port));
        // Each idle connection completes one request first, so it stays open as a served
        // keep-alive connection.
        if (idle.back()->get("/").status != 200) return std::fprintf(stderr, "idle client %zu not served\n", i), 1;
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] { // a byte a second on each slow connection
        while (trickling.load()) {
            for (auto& s : slow) s->send("X");
            // The one-second pause is taken in 100 ms steps, so stopping waits at most about 100
            // ms.
            for (int i = 0; i < 10 && trickling.load(); ++i) std::this_thread::sleep_for(100ms);
        }
    });
    const std::vector<double> besieged = gzipScrapes(port, scrapes, bytes, zipped, cpuBesieged);
    // The trickle thread is stopped and joined before the server stops.
    trickling = false;
    trickle.join();
    server.stop();
    if (besieged.empty()) return std::fprintf(stderr, "a scrape among slow clients failed\n"), 1;
    std::printf("metrics: %zu relays, %zu bytes (%zu gzipped); GET /metrics with gzip over %d scrapes: median %.3f ms, "
                "99th percentile %.3f ms, CPU %.3f ms a scrape; with %zu slow and %zu idle clients connected: median %.3f ms, "
                "99th percentile %.3f ms, CPU %.3f ms a scrape (the trickling included)\n",
                kRelays, bytes, zipped, scrapes, percentile(alone, 0.5), percentile(alone, 0.99), cpuAlone, kSlow, kIdle,
                percentile(besieged, 0.5), percentile(besieged, 0.99), cpuBesieged);
    return 0;
}

int metricsAnswer(int scrapes) {
    constexpr int kRelays = 32;
    std::vector<std::unique_ptr<sim::RelaySimulator>> sims;
    std::vector<RelaySpec> relays;
    for (int i = 0; i < kRelays; ++i) {
        sim::SimOptions o;
        o.commissioned = true;
        // A distinct seed for each simulator, from 1 to 32.
        o.seed = static_cast<uint32_t>(i + 1);
        sims.push_back(std::make_unique<sim::RelaySimulator>(o));
        const int port = sims.back()->startTcp();
        if (port < 0) return std::fprintf(stderr, "no port for relay %d\n", i), 1;
        relays.push_back(parseRelay("motor" + std::to_string(i) + "=tcp:127.0.0.1:" + std::to_string(port)));
    }
    for (auto& s : sims) s->trip(sim::Protection::ThermalOverload); // alarm series too
    PollerOptions po;
    po.interval = 1000ms;
    PlantPoller poller(relays, po);
    poller.start();
    if (!waitAllUp(poller, 30s)) return std::fprintf(stderr, "not all 32 relays came up\n"), 1;

    // Every scrape takes a fresh snapshot from the poller and builds the text from it.
    MetricsServer server([&poller] { return metricsText(poller.snapshot()); }, [] { return std::string(); });
    std::string error;
    const int port = server.start("127.0.0.1", 0, error);
    if (port < 0) return std::fprintf(stderr, "%s\n", error.c_str()), 1;

    HttpProbe client(port);
    std::vector<double> http, gzipped, build;
    size_t bytes = 0, series = 0;
    for (int i = 0; i < scrapes; ++i) {
        const auto t0 = Clock::now();
        const auto res = client.get("/metrics");
        const auto t1 = Clock::now();
        if (res.status != 200) return std::fprintf(stderr, "scrape %d failed\n", i), 1;
        bytes = res.body.size();
        // Estimates the series as lines minus two per '#', taking two comment lines per metric:
        // 1000 lines with 100 '#' give 800.
        series = static_cast<size_t>(std::count(res.body.begin(), res.body.end(), '\n')) -
                 2 * static_cast<size_t>(std::count(res.body.begin(), res.body.end(), '#'));
        http.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // As Prometheus asks: compressed.
        const auto g0 = Clock::now();
        const auto zipped = client.get("/metrics", kAskGzip);
        if (zipped.status != 200) return std::fprintf(stderr, "gzip scrape %d failed\n", i), 1;
        gzipped.push_back(std::chrono::duration<double, std::milli>(Clock::now() - g0).count());
        // Times the snapshot and the text without HTTP, to set beside the answer time.
        const auto t2 = Clock::now();
        const std::string text = metricsText(poller.snapshot());
        build.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t2).count());
        if (text.empty()) return 1;
        std::this_thread::sleep_for(2ms);
    }
    server.stop();
    // The last snapshot is kept before the poller stops; it feeds the 500-relay run.
    const std::vector<RelayStatus> states = poller.snapshot();
    poller.stop();
    std::printf("metrics: %d relays, %zu bytes, about %zu series; GET /metrics over %d scrapes: median %.3f ms, "
                "99th percentile %.3f ms, max %.3f ms; with gzip as Prometheus asks: median %.3f ms, 99th percentile %.3f ms; "
                "snapshot + text alone: median %.3f ms, max %.3f ms\n",
                kRelays, bytes, series, scrapes, percentile(http, 0.5), percentile(http, 0.99),
                *std::max_element(http.begin(), http.end()), percentile(gzipped, 0.5), percentile(gzipped, 0.99),
                percentile(build, 0.5),
                *std::max_element(build.begin(), build.end()));
    return manyRelays(states, scrapes);
}

} // namespace

int main(int argc, char** argv) {
    const double busSeconds = argc > 1 ? std::atof(argv[1]) : 15.0;
    const int scrapes = argc > 2 ? std::atoi(argv[2]) : 500;
    // A value of 0 or less skips that part: bench_serve 0 100 runs only the metrics figures.
    if (busSeconds > 0 && busThroughput(busSeconds) != 0) return 1;
    if (scrapes > 0 && metricsAnswer(scrapes) != 0) return 1;
    return 0;
}
