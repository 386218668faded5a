#pragma once
// A day of the demo relay as the program records it: the simulator's demo
// scenario stepped second by second, read by the panel's own polling cycle and
// sampled by the real recorder on a clock that moves only when the next sample
// is due, so a full day of 1-second samples takes seconds, not a day. Used by
// `relvo7ctl db demo-day` (which the demo run starts in the background) and by
// bench's make_demo_day. It drives the process-wide measurement block and
// running flags, so it runs in a process that does nothing else.
#include <functional>
#include <string>

#include "DayFileFormat.h"

namespace relvo7::panel {

struct DemoDayOptions {
    std::string folder;          // where the finished day file goes
    DayDate date;                // the day the samples carry
    int intervalSeconds = 1;     // 1..3600
    // Every 1000 samples and at the end: samples written, samples in the day.
    std::function<void(int, int)> progress;
};

struct DemoDayResult {
    bool ok = false;
    std::string fileName; // DDMMYYYY.db in the folder
    std::string error;    // why not, when !ok
};

// Records into a private folder inside `folder` and moves the finished file
// into `folder` only when complete, so a recorder already writing there and a
// database list reading it never see a half-made day. An existing file of that
// day is never replaced.
DemoDayResult RecordDemoDay(const DemoDayOptions& options);

} // namespace relvo7::panel
