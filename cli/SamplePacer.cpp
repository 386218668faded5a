#include "SamplePacer.h"

#include <algorithm>
#include <chrono>

namespace relvo7::cli {

namespace {
constexpr int64_t kMinLead = 50;
constexpr int64_t kMaxLead = 1000;
} // namespace

int64_t cycleLead(int64_t lastCycleMillis) { return std::clamp<int64_t>(2 * lastCycleMillis, kMinLead, kMaxLead); }

CycleSlot nextCycleSlot(int64_t servedSample, int64_t now, uint32_t intervalSeconds, int64_t leadMillis) {
    // A cycle begins at most kMaxLead before its sample: a sample served
    // further ahead than that means the clock has been set back.
    if (servedSample > now + kMaxLead) servedSample = now;
    const int64_t sample = nextSampleDue(std::max(servedSample, now), intervalSeconds);
    return {sample, sample - leadMillis};
}

SamplePacer::SamplePacer(RecorderClock& clock, uint32_t intervalSeconds)
    : clock_(clock), interval_(intervalSeconds == 0 ? 1 : intervalSeconds) {}

bool SamplePacer::beginCycle(bool firstOfConnection, const std::function<bool()>& stop) {
    if (firstOfConnection) {
        // The connection's first cycle runs at once: the recorder's next
        // sample (or its first) finds this connection's values.
        // Begun within the next sample's lead, it serves that sample too.
        if (stop()) return false;
        begunAt_ = clock_.localMillis();
        const int64_t next = nextSampleDue(begunAt_, interval_);
        served_.store(begunAt_ >= next - lead_.load() ? next : begunAt_);
        return true;
    }
    while (!stop()) {
        const int64_t now = clock_.localMillis();
        const CycleSlot slot = nextCycleSlot(served_.load(), now, interval_, lead_.load());
        if (now >= slot.begin) {
            begunAt_ = now;
            served_.store(slot.sample);
            return true;
        }
        // The wall clock is read again after the wait: a wait that ends early
        // (a wake, a clock set) is simply taken up again.
        clock_.waitFor(std::chrono::milliseconds(slot.begin - now), stop);
    }
    return false;
}

void SamplePacer::endCycle() { lead_.store(cycleLead(clock_.localMillis() - begunAt_)); }

} // namespace relvo7::cli
