#pragma once
// What a day holds, in the figures a person asks for first: how many samples,
// from when to when, at what interval, where recording stopped (gaps), how
// long the relay was not connected and how many alarms began. Gathered in one
// pass over the readable records (a month of days is gone through one day at
// a time, never held).
#include <cstddef>
#include <cstdint>
#include <string>

#include "DayFileReader.h"

namespace relvo7 {

struct DayFileStats {
    DayFileLayout layout;         // check, header, readable count, trailing bytes
    bool hasRecords = false;
    long firstSecond = 0, lastSecond = 0; // second of the day of the first and last sample
    long intervalSeconds = 0;     // the most common step between samples (0 with fewer than two)
    std::size_t gaps = 0;         // steps of more than twice the interval and a second: recording stopped
    long gapSeconds = 0;          // the time those steps span beyond one interval each
    std::size_t linkLostSamples = 0, linkLostStretches = 0; // samples taken while not connected
    std::size_t alarms = 0;       // alarm onsets: a bit set that was clear in the sample before
};

DayFileStats dayFileStats(const std::string& path, uint32_t dataVersion);

} // namespace relvo7
