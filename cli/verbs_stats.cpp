// stats: poll the relay as the panel does for a while, then print the link
// statistics of that connection (transactions, time-outs, CRC errors,
// exception replies, reply times). Ctrl-C ends the run early, figures included.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <iostream>
#include <thread>

#include "LinkStatsText.h"
#include "Decoding.h"
#include "PanelEngine.h"
#include "PanelVerbSupport.h"
#include "Verb.h"

namespace relvo7::cli {
namespace {

using namespace relvo7::panel;

std::atomic<int> statsInterrupted{0};
extern "C" void onStatsInterrupt(int) { statsInterrupted.store(1); }

int runStats(const Args& args) {
    if (!args.positional().empty()) throw UsageError("stats takes no arguments");
    const long duration = args.integer("--duration", 10, 1, 7 * 24 * 3600);
    const ConnectionSettings settings = settingsFor(args);
    const bool json = args.flag("--json");

    RealLink link;
    PanelModel model;
    TerminalPrompt prompt("stats");
    EngineTimings timings;
    timings.disconnectWait = std::chrono::milliseconds(0);
    PanelEngine engine(link, model, prompt, [&] { return settings; }, timings);
    DiscardView view;
    engine.ToggleConnection();
    if (!engine.connected()) return ExitFailure; // the reason was printed

    signal(SIGINT, onStatsInterrupt);
    signal(SIGTERM, onStatsInterrupt);
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(duration);
    auto nextTick = Clock::now() + std::chrono::seconds(1);
    bool lost = false;
    while (Clock::now() < end && statsInterrupted.load() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        engine.pump(view);
        if (!engine.connected()) {
            lost = true; // the message was printed; the figures still tell what happened
            break;
        }
        if (Clock::now() >= nextTick) {
            engine.timerTick(std::time(nullptr));
            nextTick += std::chrono::seconds(1);
        }
    }
    const LinkStatisticsSnapshot figures = engine.linkStatistics().snapshot();
    if (engine.connected()) engine.ToggleConnection();
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);

    if (json)
        std::cout << linkStatsJson(figures) << "\n";
    else
        std::cout << linkStatsLine(figures) << "\n"
                  << format("over %.1f s", std::chrono::duration<double>(figures.sinceReset).count()) << "\n";
    return lost ? ExitFailure : ExitOk;
}

const VerbRegistrar statsVerb({"stats", "stats [--duration S]",
                               "poll the relay like the panel for S seconds (10) and print the link statistics",
                               {"--duration"}, {}, true, runStats});

} // namespace
} // namespace relvo7::cli
