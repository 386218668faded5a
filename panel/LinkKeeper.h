#pragma once
// Keeps the panel engine connected through an unattended run (relvo7ctl
// record overnight beside the motor, relvo7ctl monitor): when the link is lost
// (the relay restarted, the network dropped) it connects again by itself,
// identification included, waiting 1 s, 2 s, 4 s ... and at most 30 s between
// attempts. A connection whose relay has stayed silent until the panel's link
// supervision gave up (the lost-link alarm) is dropped and made again as
// well: a TCP connection whose peer vanished without a word never recovers.
//
// While the link is down the engine is disconnected, so the recorder writes
// samples with the link flag 0 and zero values, as the day-file format says.
//
// The caller's loop calls tick() after the engine's processRequests/pump and
// timerTick, on the thread that owns the engine. Headless.
//
// An attempt runs in place (tick returns when it has ended: relvo7ctl) or in
// the background (the window: tick starts it on the engine's worker and a
// later tick reports how it ended, so the window thread never waits for a
// silent relay). A background attempt is one identification pass; the
// back-off does the waiting.
#include <chrono>
#include <functional>

#include "PanelEngine.h"

namespace relvo7::panel {

// Seconds to wait before reconnection attempt `attempt` (1, 2, ...): 1, 2, 4,
// 8, 16, then 30 for every later one.
std::chrono::seconds reconnectDelay(int attempt);

class LinkKeeper {
public:
    using Clock = std::chrono::steady_clock;
    enum class Event { None, Lost, Back, AttemptFailed };

    // `quiet` is told to hold the engine's messages while an attempt runs
    // (a failed attempt is expected, its message would repeat all night).
    // `clock` says when an attempt ended (tests move it by hand).
    enum class Attempts { InPlace, Background };
    LinkKeeper(PanelEngine& engine, std::function<void(bool)> quiet = {},
               std::function<Clock::time_point()> clock = Clock::now, Attempts attempts = Attempts::InPlace);
    ~LinkKeeper(); // a background attempt still running is stopped

    // The link is not up yet (the start-up's automatic connection): the first
    // attempt is due at `now`.
    void startDown(Clock::time_point now);

    // What happened in this tick; at most one event.
    Event tick(Clock::time_point now);

    bool down() const { return down_; }
    bool attempting() const { return engine_.reconnecting(); } // a background attempt runs
    int attempts() const { return attempt_; }              // attempts since the link was lost
    Clock::time_point nextAttempt() const { return next_; } // when down

private:
    Event backgroundTick(Clock::time_point now);

    PanelEngine& engine_;
    std::function<void(bool)> quiet_;
    std::function<Clock::time_point()> clock_;
    Attempts mode_;
    bool down_ = false;
    int attempt_ = 0;
    Clock::time_point next_{};
};

} // namespace relvo7::panel
