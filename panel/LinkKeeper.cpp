/*
 * Watches the engine's connection and brings it back after a loss. tick reports Lost once, then
 * either reconnects in place on the calling thread or, in Background mode, starts and polls a
 * reconnect inside the engine, spacing attempts by reconnectDelay. down_, attempt_ and next_ carry
 * the state from tick to tick, and the destructor cancels a background reconnect.
 */
#include "LinkKeeper.h"

#include <algorithm>

#include "SharedState.h"

namespace relvo7::panel {

std::chrono::seconds reconnectDelay(int attempt) {
    // Attempts 1 to 5 wait 1, 2, 4, 8 and 16 s; from attempt 6 on the wait stays at 30 s.
    if (attempt <= 1) return std::chrono::seconds(1);
    if (attempt >= 6) return std::chrono::seconds(30);
    return std::chrono::seconds(1 << (attempt - 1));
}

LinkKeeper::LinkKeeper(PanelEngine& engine, std::function<void(bool)> quiet, std::function<Clock::time_point()> clock,
                       Attempts attempts)
    : engine_(engine), quiet_(std::move(quiet)), clock_(std::move(clock)), mode_(attempts) {}

LinkKeeper::~LinkKeeper() {
    if (mode_ == Attempts::Background) engine_.cancelReconnect();
}

void LinkKeeper::startDown(Clock::time_point now) {
    down_ = true;
    attempt_ = 0;
    next_ = now;
}

LinkKeeper::Event LinkKeeper::tick(Clock::time_point now) {
    if (!down_) {
        if (engine_.connected()) {
            if (!engine_.linkSilent()) return Event::None;
            engine_.dropLink(); // a silent connection is made again like a lost one
        }
        down_ = true;
        attempt_ = 0;
        // The first attempt waits one second after the loss is seen, while startDown allows one at
        // once.
        next_ = now + reconnectDelay(1);
        return Event::Lost;
    }
    if (mode_ == Attempts::Background) return backgroundTick(now);
    if (now < next_) return Event::None;

    ++attempt_;
    if (quiet_) quiet_(true);
    engine_.ToggleConnection(); // connect: open, identify, start polling
    if (quiet_) quiet_(false);
    if (engine_.connected()) {
        down_ = false;
        return Event::Back;
    }
    // The attempt itself may have taken long (identification time-outs): the
    // next wait counts from its end.
    next_ = clock_() + reconnectDelay(attempt_ + 1);
    return Event::AttemptFailed;
}

LinkKeeper::Event LinkKeeper::backgroundTick(Clock::time_point now) {
    switch (engine_.reconnectProgress()) {
    case PanelEngine::Reconnect::Running: return Event::None;
    case PanelEngine::Reconnect::Connected: down_ = false; return Event::Back;
    // A failed background attempt is timed from the clock reading at the report, as on the
    // in-place path.
    case PanelEngine::Reconnect::Failed: next_ = clock_() + reconnectDelay(attempt_ + 1); return Event::AttemptFailed;
    case PanelEngine::Reconnect::Idle: break;
    }
    if (now < next_) return Event::None;
    if (engine_.beginReconnect()) ++attempt_;
    return Event::None;
}

} // namespace relvo7::panel
