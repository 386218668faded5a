#include "LinkKeeper.h"

#include <algorithm>

#include "SharedState.h"

namespace relvo7::panel {

namespace {
constexpr uint32_t kLinkLostMask = 1u << 16; // the lost-link row the supervision lists
}

std::chrono::seconds reconnectDelay(int attempt) {
    if (attempt <= 1) return std::chrono::seconds(1);
    if (attempt >= 6) return std::chrono::seconds(30);
    return std::chrono::seconds(1 << (attempt - 1));
}

LinkKeeper::LinkKeeper(PanelEngine& engine, std::function<void(bool)> quiet, std::function<Clock::time_point()> clock)
    : engine_(engine), quiet_(std::move(quiet)), clock_(std::move(clock)) {}

LinkKeeper::Event LinkKeeper::tick(Clock::time_point now) {
    if (!down_) {
        if (engine_.connected()) {
            const bool supervisionGaveUp = engine_.linkWatchdog() == 0 && (AlarmMask.load() & kLinkLostMask) != 0;
            if (!supervisionGaveUp) return Event::None;
            engine_.ToggleConnection(); // a silent connection is made again like a lost one
        }
        down_ = true;
        attempt_ = 0;
        next_ = now + reconnectDelay(1);
        return Event::Lost;
    }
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

} // namespace relvo7::panel
