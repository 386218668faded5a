/*
 * Implements the recorder's clocks and the calendar arithmetic they share. Every wait goes through
 * waitReal, which checks the caller's condition under the base mutex and sleeps on the condition
 * variable in slices of at most kRecheck; wake() notifies that variable. The system clock reads
 * the machine's local time, the fast clock moves a virtual time on by each wait that runs out, and
 * the manual clock moves only through advance(). Local times are kept as milliseconds since
 * 1970-01-01 00:00 with no zone, converted with civilToSeconds and secondsToCivil.
 */
#include "RecorderClock.h"

#include <time.h>

#include <algorithm>
#include <ctime>

namespace relvo7 {

using namespace std::chrono;

namespace {
// Also the longest single sleep in waitReal, so a waiter sees such a change within about this
// time.
constexpr auto kRecheck = milliseconds(50); // for flags changed without wake()
}

void RecorderClock::wake() {
    // Taking the mutex before notifying means a waiter that has just found done() false is already
    // inside wait_for, so it cannot miss this notification.
    std::lock_guard<std::mutex> lock(mutex_);
    cv_.notify_all();
}

bool RecorderClock::waitReal(steady_clock::duration realLimit, const std::function<bool()>& done) {
    // Answers after a single check of done(), still under the mutex.
    if (realLimit < microseconds(100)) { // shorter than a timed sleep can be: just look
        std::lock_guard<std::mutex> lock(mutex_);
        return done();
    }
    const auto deadline = steady_clock::now() + realLimit;
    std::unique_lock<std::mutex> lock(mutex_);
    // done() always runs with mutex_ held, so it is serialised with wake().
    while (!done()) {
        const auto now = steady_clock::now();
        if (now >= deadline) return false;
        // The sleep is the smaller of the time left and kRecheck: a 120 ms limit sleeps 50, 50,
        // then 20 ms, checking done() after each.
        const auto slice = deadline - now < steady_clock::duration(kRecheck) ? deadline - now
                                                                              : steady_clock::duration(kRecheck);
        cv_.wait_for(lock, slice);
    }
    return true;
}

LocalTime RecorderClock::localNow() {
    const int64_t ms = localMillis();
    // Floor division, so times before 1970 land in the right second: -1 gives -((999+1)/1000) = -1
    // and -1001 gives -2.
    return secondsToCivil(ms >= 0 ? ms / 1000 : -((999 - ms) / 1000));
}

int64_t nextSampleDue(int64_t sampleMillis, uint32_t intervalSeconds) {
    constexpr int64_t kDay = 86400000;
    // An interval of 0 is treated as 1 second.
    const int64_t step = int64_t{intervalSeconds == 0 ? 1u : intervalSeconds} * 1000;
    int64_t ofDay = sampleMillis % kDay;
    // Brings ofDay into [0, kDay) for negative times.
    if (ofDay < 0) ofDay += kDay;
    const int64_t midnight = sampleMillis - ofDay;
    // At 10:00:07.300 with a 5 s interval, ofDay/step is 7201, so the next sample is due at 7202 ×
    // 5000 ms, 10:00:10. At 23:59:55 with 7 s the next multiple is past the day, so the cap gives
    // midnight.
    return midnight + std::min(kDay, (ofDay / step + 1) * step);
}

int64_t civilToSeconds(const LocalTime& t) {
    const sys_days d = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                      day{static_cast<unsigned>(t.day)}};
    return d.time_since_epoch().count() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

LocalTime secondsToCivil(int64_t s) {
    // The remainder is moved into [0, 86400) with days adjusted to match: -1 gives day -1 and rest
    // 86399, so 1969-12-31 23:59:59.
    int64_t days = s / 86400, rest = s % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    LocalTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

// ---- SystemRecorderClock ----

int64_t SystemRecorderClock::localMillis() {
    // The real-time clock is broken into local time and counted again as zone-free civil seconds,
    // so the result follows the local zone; the milliseconds come from tv_nsec.
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const std::time_t seconds = ts.tv_sec;
    std::tm tm{};
    localtime_r(&seconds, &tm);
    const LocalTime local{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return civilToSeconds(local) * 1000 + ts.tv_nsec / 1000000;
}

// Waits in real time; the clock moves by itself, so the result is not needed.
void SystemRecorderClock::waitFor(milliseconds span, const std::function<bool()>& done) { waitReal(span, done); }

void SystemRecorderClock::waitUntil(const std::function<bool()>& done) {
    // Waits in one-hour pieces, over and over, until done() holds.
    while (!waitReal(hours(1), done)) {
    }
}

// ---- FastRecorderClock ----

FastRecorderClock::FastRecorderClock(const LocalTime& start, double speed)
    : startMillis_(civilToSeconds(start) * 1000), speed_(speed > 0 ? speed : 1.0) {}

int64_t FastRecorderClock::localMillis() { return startMillis_ + elapsedMs_.load(); }

void FastRecorderClock::waitFor(milliseconds span, const std::function<bool()>& done) {
    // The real wait is the span divided by speed_: 1000 ms at speed 60 is about 16.7 ms.
    const auto real = duration_cast<steady_clock::duration>(duration<double, std::milli>(span.count() / speed_));
    // Only a wait that runs out adds its full span; a wait ended early by done() leaves the
    // virtual time where it was.
    if (!waitReal(real, done)) elapsedMs_.fetch_add(span.count());
}

void FastRecorderClock::waitUntil(const std::function<bool()>& done) {
    while (!waitReal(hours(1), done)) {
    }
}

// ---- ManualRecorderClock ----

ManualRecorderClock::ManualRecorderClock(const LocalTime& start) : startMillis_(civilToSeconds(start) * 1000) {}

int64_t ManualRecorderClock::localMillis() { return startMillis_ + elapsedMs_.load(); }

void ManualRecorderClock::waitFor(milliseconds span, const std::function<bool()>& done) {
    // The target is fixed when the wait begins: with 2000 ms elapsed and a 1000 ms span the wait
    // ends once elapsed reaches 3000, for example after two advance(500) calls.
    const int64_t until = elapsedMs_.load() + span.count();
    // These are stored before blocking, so a test that sees stepsBegun() grow can already read
    // waitEndsAt() and inStep().
    waitEndsAt_.store(startMillis_ + until);
    inStep_.store(true);
    stepsBegun_.fetch_add(1);
    // The clock reaching `until` ends the wait, as done() does; advance() wakes the waiter, and
    // the kRecheck slices catch the rest.
    while (!waitReal(hours(1), [&] { return done() || elapsedMs_.load() >= until; })) {
    }
    inStep_.store(false);
}

void ManualRecorderClock::waitUntil(const std::function<bool()>& done) {
    while (!waitReal(hours(1), done)) {
    }
}

void ManualRecorderClock::advance(milliseconds by) {
    // The time is added before wake(), so the woken waiter already sees it.
    elapsedMs_.fetch_add(by.count());
    wake();
}

} // namespace relvo7
