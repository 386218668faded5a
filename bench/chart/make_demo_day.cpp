// make_demo_day: a full day of the simulated relay's demo as the program
// records it, in minutes instead of a day. The simulator's model is stopped
// and stepped by hand; the panel's polling cycle reads it over TCP loopback;
// the real recorder samples the measurement block on a clock that moves only
// when the next sample is due. The result is 10122026.db in the folder given.
//   make_demo_day FOLDER [INTERVAL_SECONDS=5]
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "ConnectionSettings.h"
#include "PanelEngine.h"
#include "Recorder.h"
#include "RecorderClock.h"
#include "RelaySimulator.h"
#include "SharedState.h"
#include "relvo7link.h"

namespace {

using namespace relvo7;

// Stands still until the driver hands out seconds; every completed one-second
// wait of the recorder takes one.
class SteppedClock final : public RecorderClock {
public:
    LocalTime localNow() override {
        const int64_t s = taken_.load();
        return {2026, 12, 10, int(s / 3600), int(s / 60 % 60), int(s % 60)};
    }
    void waitStep(std::chrono::milliseconds, const std::function<bool()>& done) override {
        waitReal(std::chrono::hours(1), [&] { return done() || given_.load() > taken_.load(); });
        if (given_.load() > taken_.load()) taken_.fetch_add(1);
    }
    void waitUntil(const std::function<bool()>& done) override { waitReal(std::chrono::hours(1), done); }
    void give(int64_t seconds) {
        given_.fetch_add(seconds);
        wake();
    }

private:
    std::atomic<int64_t> given_{0}, taken_{0};
};

class QuietPrompt : public Prompt {
public:
    PromptButton ask(const PromptRequest& r) override {
        std::cerr << "make_demo_day: " << r.text.toStdString() << "\n";
        return r.defaultButton;
    }
};

bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: make_demo_day FOLDER [INTERVAL_SECONDS=5]\n";
        return 2;
    }
    const std::string folder = argv[1];
    const int interval = argc > 2 ? std::atoi(argv[2]) : 5;
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || interval < 1 || interval > 3600) {
        std::cerr << "make_demo_day: FOLDER must exist and the interval be 1 to 3600 s\n";
        return 2;
    }

    sim::SimOptions options;
    options.demoScenario = true;
    sim::RelaySimulator relay(options);
    relay.freeze(true); // the model moves only when stepped below
    const int port = relay.startTcp("127.0.0.1", 0);
    if (port <= 0) return 1;

    panel::ConnectionSettings link;
    link.szPortName = u"Modbus TCP";
    link.nTcpPort = static_cast<uint32_t>(port);
    panel::RealLink realLink;
    panel::PanelModel model;
    QuietPrompt prompt;
    panel::EngineTimings timings;
    timings.disconnectWait = std::chrono::milliseconds(0);
    panel::PanelEngine engine(realLink, model, prompt, [&] { return link; }, timings);
    engine.ToggleConnection();
    if (!engine.connected()) return 1;

    SteppedClock clock;
    RecorderSettings pdb;
    pdb.intervalSeconds = static_cast<uint32_t>(interval);
    const auto pdbBytes = encodeRecorderSettings(pdb);
    std::atomic<uint64_t> written{0};
    RecorderConfig config;
    config.folder = folder;
    config.dataVersion = dll_nVerDll;
    config.clock = &clock;
    config.loadSettings = [&] { return std::vector<uint8_t>(pdbBytes.begin(), pdbBytes.end()); };
    config.onFatal = [](RecorderFatal f) { std::cerr << "make_demo_day: " << fatalText(f) << "\n"; };
    config.onRecordWritten = [&](uint64_t n) { written.store(n); };
    config.onFileFinished = [](const std::string& name) { std::cout << name << "\n"; };
    Recorder recorder(config);

    // A settled relay before the first sample.
    relay.advanceSeconds(60);
    const auto settle = engine.polling().cycles.load();
    waitFor([&] { return engine.polling().cycles.load() >= settle + 13; });
    recorder.launch();
    waitFor([] { return RecordingThreadRunning.load() == 1; });
    recorder.record();

    const int samples = 86400 / interval;
    for (int i = 1; i <= samples; ++i) {
        if (!waitFor([&] { return written.load() >= uint64_t(i); })) {
            std::cerr << "make_demo_day: the recorder stopped at sample " << i << "\n";
            break;
        }
        if (i == samples) break;
        relay.advanceSeconds(interval);
        // The fast and slow blocks read again after the step (the slowest lag a little, as in the panel).
        const auto cycles = engine.polling().cycles.load();
        waitFor([&] { return engine.polling().cycles.load() >= cycles + 4; });
        engine.processRequests();
        clock.give(interval);
        if (i % 1000 == 0) std::cerr << "make_demo_day: " << i << " of " << samples << " samples\n";
    }
    recorder.shutdown();
    engine.ToggleConnection();
    return 0;
}
