#include "RecordSession.h"

namespace relvo7::cli {

RecordSession::RecordSession(panel::PanelEngine& engine, std::function<void(bool)> quiet,
                             std::function<Clock::time_point()> clock)
    : engine_(engine), keeper_(engine, std::move(quiet), std::move(clock)) {}

bool RecordSession::connect(Clock::time_point now) {
    engine_.ToggleConnection();
    nextTick_ = now + std::chrono::seconds(1);
    if (engine_.connected()) neverConnected_ = false;
    return engine_.connected();
}

panel::LinkKeeper::Event RecordSession::step(Clock::time_point now, std::time_t wallNow) {
    engine_.pump(view_); // drained, so the display queue does not grow all night
    if (now >= nextTick_) {
        engine_.timerTick(wallNow);
        nextTick_ += std::chrono::seconds(1);
        // After a long reconnection attempt: one tick, not a burst that would
        // run the link supervision's grace down at once.
        if (nextTick_ < now) nextTick_ = now + std::chrono::seconds(1);
    }
    const auto event = keeper_.tick(now);
    if (event == panel::LinkKeeper::Event::Back) neverConnected_ = false;
    return event;
}

} // namespace relvo7::cli
