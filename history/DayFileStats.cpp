/*
 * Computes a day's DayFileStats in one pass. visitDayFile hands each readable record to a lambda
 * that tracks the first and last second, the steps between samples, alarm onsets and link loss.
 * Afterwards the most common positive step becomes the interval, and longer steps count as gaps.
 */
#include "DayFileStats.h"

#include <bit>
#include <map>
#include <vector>

namespace relvo7 {

DayFileStats dayFileStats(const std::string& path, uint32_t dataVersion) {
    DayFileStats s;
    std::map<long, std::size_t> stepCounts;
    std::vector<long> steps; // every step, for the gaps once the interval is known
    long previous = -1;
    uint32_t previousAlarms = 0; // an alarm active in the first sample counts as an onset
    bool previousConnected = true;
    s.layout = visitDayFile(path, dataVersion, [&](const _tagSTRUCT_DATA& r) {
        const long at = r.time.wHour * 3600L + r.time.wMinute * 60L + r.time.wSecond;
        if (!s.hasRecords) s.firstSecond = at;
        s.hasRecords = true;
        s.lastSecond = at;
        if (previous >= 0) {
            const long step = at - previous;
            ++stepCounts[step];
            steps.push_back(step);
        }
        previous = at;
        // Only newly set bits count: with 0x1 before and 0x3 now, one onset.
        s.alarms += std::size_t(std::popcount(r.alarms & ~previousAlarms));
        previousAlarms = r.alarms;
        const bool connected = r.connected != 0;
        if (!connected) {
            ++s.linkLostSamples;
            // previousConnected starts true, so a first sample without the link opens a stretch.
            if (previousConnected) ++s.linkLostStretches;
        }
        previousConnected = connected;
    });
    std::size_t most = 0;
    for (const auto& [step, count] : stepCounts)
        if (step > 0 && count > most) most = count, s.intervalSeconds = step;
    if (s.intervalSeconds > 0) {
        for (const long step : steps) {
            // With a 1 s interval, a step of 4 is a gap adding 3 s, while a step of 3 is not.
            if (step > 2 * s.intervalSeconds + 1) {
                ++s.gaps;
                s.gapSeconds += step - s.intervalSeconds;
            }
        }
    }
    return s;
}

} // namespace relvo7
