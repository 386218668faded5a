// The HTTP endpoint in-process: scrapes from several threads at once while
// the poller publishes, the status page, and stopping with scrapes under way.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "HttpProbe.h"
#include "MetricsServer.h"
#include "MetricsText.h"
#include "PlantPoller.h"
#include "RelaySimulator.h"

using namespace relvo7::exporter;
using relvo7::test::HttpProbe;
using relvo7::test::httpGet;
using namespace std::chrono_literals;

namespace {

TEST(MetricsServer, ConcurrentScrapesSeeWholeTextsWhileThePollerPublishes) {
    relvo7::sim::RelaySimulator sim;
    const int relayPort = sim.startTcp();
    ASSERT_GT(relayPort, 0);
    PollerOptions options;
    // With no pause between polls, snapshots change while scrapes are being built.
    options.interval = 0ms; // publishing all the time
    // The second relay points at port 1. Each scrape is expected to show it with relvo7_up 0, so a
    // body missing that line counts as broken.
    PlantPoller poller({parseRelay("m=tcp:127.0.0.1:" + std::to_string(relayPort)),
                        parseRelay("ghost=tcp:127.0.0.1:1@2")},
                       options);
    MetricsServer server([&poller] { return metricsText(poller.snapshot()); },
                         [] { return std::string("status\n"); });
    std::string error;
    const int port = server.start("127.0.0.1", 0, error);
    ASSERT_GT(port, 0) << error;
    poller.start();

    // 3 threads times 40 scrapes gives 120. Every one must be whole: status 200, the text content
    // type and version, the ghost line, and a final newline.
    std::atomic<int> whole{0}, broken{0};
    std::vector<std::thread> scrapers;
    for (int t = 0; t < 3; ++t)
        scrapers.emplace_back([&] {
            HttpProbe client(port);
            for (int i = 0; i < 40; ++i) {
                const auto res = client.get("/metrics");
                const bool ok = res.status == 200 &&
                                res.header("content-type").rfind("text/plain; version=0.0.4", 0) == 0 &&
                                res.body.find("relvo7_up{relay=\"ghost\"} 0\n") != std::string::npos &&
                                res.body.back() == '\n';
                (ok ? whole : broken)++;
            }
        });
    for (auto& s : scrapers) s.join();
    EXPECT_EQ(whole.load(), 120);
    EXPECT_EQ(broken.load(), 0);

    HttpProbe client(port);
    EXPECT_EQ(client.get("/").body, "status\n");
    EXPECT_EQ(client.get("/other").status, 404);

    // Stopping while a scraper is still at it: both end, nothing hangs.
    std::atomic<bool> scraping{true};
    // The results of these scrapes are ignored. Once the server stops, they fail, and the loop
    // ends only when scraping is cleared.
    std::thread late([&] {
        while (scraping.load()) httpGet(port, "/metrics");
    });
    // The pause lets scrapes be in flight when stop is called.
    std::this_thread::sleep_for(50ms);
    server.stop();
    poller.stop();
    scraping.store(false);
    late.join();
}

TEST(MetricsServer, APortInUseIsRefusedWithTheReason) {
    MetricsServer first([] { return std::string(); }, [] { return std::string(); });
    std::string error;
    const int port = first.start("127.0.0.1", 0, error);
    ASSERT_GT(port, 0) << error;
    MetricsServer second([] { return std::string(); }, [] { return std::string(); });
    // The second start on an occupied port must return -1, and its error must name the host and
    // port.
    EXPECT_EQ(second.start("127.0.0.1", port, error), -1);
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
}

} // namespace
