#pragma once
// A span of days in the database dialog (and in `relvo7ctl db plot`): the day
// files of the span read once into what the chart needs, without keeping their
// samples. One continuous time axis: second 0 is midnight of the span's first
// day, a sample's place is its day's offset plus its second of day.
//
// Each file's samples are cut into runs of up to kSpanBucket consecutive
// samples (a run never crosses a gap); each run keeps, for every quantity
// shown, the LineSummary of its samples (what it draws in one pixel column),
// and a pyramid of those summaries serves every zoom level as the day chart's
// pyramid does. Where nothing was recorded (a missing day, the program off,
// a stretch longer than three recording intervals without a sample) the line
// has a gap. Once the view holds few enough samples the chart reads them back
// from the day files (SpanDetail), so single samples are drawn exactly as the
// day chart draws them; the cursor always reads the recorded sample itself.
//
// A month at 1 s keeps about 5 MB per channel. Loading reads every file once,
// on two threads; nothing is cached beside the day files. Samples whose time
// runs backwards (a clock put back) are left out of the span.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AlarmHistory.h"
#include "ChannelScales.h"
#include "LinePyramid.h"
#include "SpanFiles.h"

namespace relvo7::history {

inline constexpr size_t kSpanBucket = 32;
// The chart reads the samples themselves once the view holds at most this many.
inline constexpr size_t kSpanDetailSamples = 20000;

// Whether a step of `dt` seconds after a run whose last interval was
// `interval` (0: none yet) leaves a gap: more than three intervals (at least
// 10 s), or over an hour when the interval is not known.
bool spanGap(int interval, int dt);

// What the span says about one channel, and about the motor.
struct ChannelSummary {
    bool any = false;          // a value was recorded
    int32_t min = 0, max = 0;  // raw values
    double mean = 0;           // raw
    int64_t secondsAbove = 0;  // above the upper marker (when one is set)
};
struct MotorSummary {
    int starts = 0;            // stopped -> running between two samples of one recording
    int trips = 0;             // onsets of a protection alarm or of "EAd" / "EOd"
    int64_t secondsRun = 0;    // time between samples taken while a phase current flowed
};
struct SpanSummary {
    std::array<ChannelSummary, kChannelCount> channels{};
    MotorSummary motor;
};

struct SpanAlarm {
    int bit = 0;
    DayDate date;
    std::string time; // "hh:mm:ss"
    int second = 0;   // on the span's axis
};

// A pyramid of LineSummary entries (pairs merged level by level).
class SummaryPyramid {
public:
    explicit SummaryPyramid(std::vector<LineSummary> entries);
    LineSummary summary(size_t begin, size_t end) const;
    size_t size() const { return levels_.empty() ? 0 : levels_[0].size(); }
    size_t bytes() const;

private:
    std::vector<std::vector<LineSummary>> levels_;
};

class LoadedSpan {
public:
    struct Options {
        uint32_t dataVersion = 0;
        ChannelQuantities quantities{kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity};
        // Raw upper marker per channel ("time above").
        std::array<std::optional<int32_t>, kChannelCount> upperMarkers{};
        const std::atomic<bool>* cancel = nullptr;
        std::function<void(int done, int total)> progress; // called from the loading threads
        int threads = 2;
    };

    // Reads `files` (in time order, see spanFiles) of the span of `days` days
    // from `firstDay`. False when cancelled (nothing loaded then).
    bool load(const std::vector<SpanFile>& files, DayDate firstDay, int days, const Options& options);

    bool loaded() const { return days_ > 0; }
    int days() const { return days_; }
    const DayDate& firstDay() const { return firstDay_; }
    const std::vector<SpanFile>& files() const { return files_; }
    const ChannelQuantities& quantities() const { return quantities_; }
    size_t samples() const { return samples_; }
    // Files that could not be read or are damaged (left out, named for the user).
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    const std::vector<SpanAlarm>& alarms() const { return alarms_; }
    const SpanSummary& summary() const { return summary_; }
    // Span seconds of the first and last sample (0, 0 without samples).
    int firstSecond() const { return firstSecond_; }
    int lastSecond() const { return lastSecond_; }

    ChannelScales scales(const int32_t* dividers) const;
    // The coarse line of a channel (one of the quantities loaded).
    std::vector<Segment> channelLine(const ChartView& view, int channel, int32_t max, int32_t min) const;
    // About how many samples the view holds.
    size_t samplesIn(double start, double end) const;
    // The sample recorded at span second `t` (in force as the day chart's
    // cursor has it), read from its day file.
    std::optional<_tagSTRUCT_DATA> sampleAt(double t) const;

    // The samples of [start, end) read back from the files, with their span
    // seconds and a lifted pen before each run that follows a gap.
    struct Detail {
        double start = 0, end = 0;
        std::vector<_tagSTRUCT_DATA> samples;
        std::vector<int> times;
        std::vector<uint8_t> marks; // 0 as recorded, 2 a gap before this sample
    };
    bool readDetail(double start, double end, Detail& out) const;

    size_t memoryBytes() const;

private:
    struct Entry {
        int32_t time = 0;        // span second of the first sample
        int32_t file = -1;       // -1: a gap
        uint32_t firstRecord = 0;
        uint32_t count = 0;
    };
    size_t entryAt(double t) const; // the last entry starting at or before t (size() before the first)
    bool readRecords(const Entry& e, std::vector<_tagSTRUCT_DATA>& out) const;

    std::vector<SpanFile> files_;
    std::vector<size_t> recordSizes_;
    DayDate firstDay_;
    int days_ = 0;
    uint32_t dataVersion_ = 0;
    ChannelQuantities quantities_{};
    std::vector<Entry> entries_;
    std::array<std::unique_ptr<SummaryPyramid>, kChannelCount> lines_;
    std::array<ValueRange, kChannelCount> ranges_{};
    size_t samples_ = 0;
    std::vector<std::string> unreadable_;
    std::vector<SpanAlarm> alarms_;
    SpanSummary summary_;
    int firstSecond_ = 0, lastSecond_ = 0;
};

} // namespace relvo7::history
