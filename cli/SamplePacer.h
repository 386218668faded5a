#pragma once
// relvo7ctl record's pace: one whole polling cycle for each sample the
// recorder takes, begun a little before the sample's clock time so that every
// block the sample holds is read within the second before it, and the link
// (an RS-485 bus shared with other masters) left free between. Samples fall
// where the recorder takes them (nextSampleDue: multiples of the interval
// counted from midnight); the pacer reads the same clock, so tests drive both
// with a clock they move.
#include <atomic>
#include <cstdint>

#include "CyclePacer.h"
#include "RecorderClock.h"

namespace relvo7::cli {

// How long before its sample a cycle begins, after one that took
// `lastCycleMillis`: twice that (a retry or an alarm's value read may
// lengthen the next), at least 50 ms (a loaded machine wakes late), at most
// one second (the second the sample stands for).
int64_t cycleLead(int64_t lastCycleMillis);

struct CycleSlot {
    int64_t sample; // the sample's clock time (local milliseconds, as RecorderClock)
    int64_t begin;  // when its cycle begins
};
// The slot of the next sample after `servedSample` (the one the last cycle was
// for) that is still to come at `now`; a clock set back is followed.
CycleSlot nextCycleSlot(int64_t servedSample, int64_t now, uint32_t intervalSeconds, int64_t leadMillis);

class SamplePacer final : public panel::CyclePacer {
public:
    SamplePacer(RecorderClock& clock, uint32_t intervalSeconds);

    bool beginCycle(bool firstOfConnection, const std::function<bool()>& stop) override;
    void endCycle() override;
    void wake() override { clock_.wake(); }

    // The lead the next cycle begins with (milliseconds).
    int64_t lead() const { return lead_.load(); }
    // The sample the cycle begun last is for.
    int64_t servedSample() const { return served_.load(); }

private:
    RecorderClock& clock_;
    const uint32_t interval_;
    std::atomic<int64_t> lead_{cycleLead(0)};
    std::atomic<int64_t> served_{0};
    int64_t begunAt_ = 0; // polling thread only
};

} // namespace relvo7::cli
