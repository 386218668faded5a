#pragma once
// The loop of relvo7ctl record around the panel engine, without the process:
// drains the display queue, gives the engine its one-second tick and lets the
// LinkKeeper bring the link back. A relay that does not answer at the start is
// handled like a link lost later: the recorder goes on with link flag 0 and
// the keeper tries again with the same back-off. Time comes from the caller, so
// a test runs the back-off without waiting for it.
#include <ctime>
#include <functional>

#include "DiscardView.h"
#include "LinkKeeper.h"
#include "PanelEngine.h"

namespace relvo7::cli {

class RecordSession {
public:
    using Clock = panel::LinkKeeper::Clock;
    // `quiet` holds the engine's messages while a reconnection attempt runs;
    // `clock` says when an attempt ended (the keeper's next wait counts from there).
    RecordSession(panel::PanelEngine& engine, std::function<void(bool)> quiet,
                  std::function<Clock::time_point()> clock = Clock::now);

    // The first connection; false when the relay did not answer (the reason
    // was told through the engine's prompt).
    bool connect(Clock::time_point now);
    // One pass of the loop at `now`; `wallNow` stamps the engine's clock label.
    panel::LinkKeeper::Event step(Clock::time_point now, std::time_t wallNow);

    const panel::LinkKeeper& keeper() const { return keeper_; }
    // True until the relay has answered once in this run.
    bool neverConnected() const { return neverConnected_; }

private:
    panel::PanelEngine& engine_;
    panel::LinkKeeper keeper_;
    panel::DiscardView view_;
    Clock::time_point nextTick_{};
    bool neverConnected_ = true;
};

} // namespace relvo7::cli
