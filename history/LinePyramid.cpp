/*
 * Builds and reads the summary pyramids behind a loaded day's channel lines. The LinePyramid
 * constructor marks each sample as a point, a break or a gap, and records the scale range. It then
 * fills level 0 with one summary per full bucket of eight samples, and stackSummaryLevels pairs
 * entries level by level above it. summary() answers any sample range by joining single leftover
 * samples with the largest aligned buckets. DayLines reads the sample times and break codes once
 * per reset, keeps one pyramid per shown quantity, and builds missing ones in one pass that
 * prepare or pyramid() starts for channelLine, scales and segments.
 */
#include "LinePyramid.h"

#include <algorithm>
#include <atomic>
#include <bit>

namespace relvo7::history {

LinePyramid::LinePyramid(std::vector<int32_t> values, int quantity, const std::vector<uint8_t>& breaks)
    : values_(std::move(values)), marks_(values_.size()) {
    const size_t n = values_.size();
    // For the three countdown quantities, a sample that countdownIdle reports is marked a gap. The
    // range still takes the scaled value of every sample that is not lifted, idle ones included.
    if (quantity == kQuantity_tOP || quantity == kQuantity_tAP || quantity == kQuantity_ttP) {
        for (size_t i = 0; i < n; ++i) {
            if (breaks[i] != 2) range_.add(scaledValue(quantity, values_[i])); // a gap holds no sample
            marks_[i] = breaks[i] == 1                         ? SampleMark::Break
                        : breaks[i] == 2 || countdownIdle(quantity, values_[i]) ? SampleMark::Gap
                                                                                : SampleMark::Point;
        }
    } else {
        // No idle range: a loop the compiler makes wide.
        int32_t high = 0, low = 0;
        // high and low start at 0, so this range always takes in 0. A break (code 1) still counts
        // and only a lifted sample (code 2) is left out.
        for (size_t i = 0; i < n; ++i) {
            if (breaks[i] != 2) high = std::max(high, values_[i]), low = std::min(low, values_[i]);
            marks_[i] = breaks[i] == 1 ? SampleMark::Break : breaks[i] == 2 ? SampleMark::Gap : SampleMark::Point;
        }
        range_ = {high, low};
    }
    constexpr size_t bucket = size_t{1} << kBucketShift;
    // Level 0 has n / 8 entries, and the last n % 8 samples belong to no bucket: summary() appends
    // them one by one. For example, 21 samples give 2 buckets, and samples 16 to 20 stand alone.
    std::vector<LineSummary> level(n / bucket);
    for (size_t j = 0; j < level.size(); ++j) {
        const size_t from = j * bucket;
        LineSummary& s = level[j];
        bool points = true;
        // A bucket holding any break or gap is summarised sample by sample, so its head and tail
        // split and its marks come out as append() makes them.
        for (size_t i = from; i < from + bucket; ++i) points = points && marks_[i] == SampleMark::Point;
        if (!points) {
            for (size_t i = from; i < from + bucket; ++i) s.append(marks_[i], values_[i]);
            continue;
        }
        // The usual bucket: eight points.
        const auto [low, high] = std::minmax_element(values_.begin() + static_cast<std::ptrdiff_t>(from),
                                                     values_.begin() + static_cast<std::ptrdiff_t>(from + bucket));
        // Eight points need no append: the result is what appending them gives. first, firstSolid
        // and last are all Point, nothing breaks so the tail stays empty, and head is the bucket's
        // minimum and maximum.
        s.samples = 1;
        s.first = s.firstSolid = s.last = SampleMark::Point;
        s.firstPoint = values_[from];
        s.lastPoint = values_[from + bucket - 1];
        s.head.low = *low;
        s.head.high = *high;
    }
    levels_.push_back(std::move(level));
    stackSummaryLevels(levels_);
}

void stackSummaryLevels(std::vector<std::vector<LineSummary>>& levels) {
    // Each pass halves the entry count, rounding down, so an odd last entry has no partner and is
    // reached only from its own level; 5 level-0 entries give levels of 2 and 1. The loop stops at
    // a level of one entry, or at once when level 0 is empty because there are fewer than 8
    // samples. `levels` must hold at least one level.
    while (levels.back().size() >= 2) {
        const std::vector<LineSummary>& below = levels.back();
        std::vector<LineSummary> above(below.size() / 2);
        for (size_t j = 0; j < above.size(); ++j) {
            // The earlier entry is copied first and the later appended, because append is ordered:
            // the later head joins the tail when the earlier run is broken.
            above[j] = below[2 * j];
            above[j].append(below[2 * j + 1]);
        }
        levels.push_back(std::move(above));
    }
}

LineSummary LinePyramid::summary(size_t begin, size_t end) const {
    constexpr size_t bucket = size_t{1} << kBucketShift;
    LineSummary s;
    size_t i = begin;
    while (i < end) {
        const size_t left = end - i;
        // Starts not on a multiple of eight, and a remainder under eight, take single samples from
        // marks_ and values_.
        if (i % bucket != 0 || left < bucket) {
            s.append(marks_[i], values_[i]);
            ++i;
            continue;
        }
        // The largest bucket that starts at i and ends by `end`.
        const int alignment = i == 0 ? 63 : std::countr_zero(i);
        const int fits = std::bit_width(left) - 1;
        // A block of level L covers 2^(L+3) samples and starts at a multiple of that size. The
        // level is bounded by the alignment of i, the largest power of two left and the top level;
        // i == 0 is aligned to everything, so 63 lets the other two decide. For begin 16 and end
        // 100: i=16 takes levels_[1][1] (16 samples), i=32 takes levels_[2][1], i=64 takes
        // levels_[2][2], and then 96 to 99 go one by one.
        const int level = std::min({alignment, fits, static_cast<int>(levels_.size()) - 1 + kBucketShift}) -
                          kBucketShift;
        s.append(levels_[static_cast<size_t>(level)][i >> (level + kBucketShift)]);
        i += size_t{1} << (level + kBucketShift);
    }
    return s;
}

void DayLines::reset(const std::vector<_tagSTRUCT_DATA>* samples, const std::vector<int>* times,
                     const std::vector<uint8_t>* lifts) {
    // The counter is atomic, so resets on different threads still get distinct numbers.
    static std::atomic<uint64_t> generations{0};
    generation_ = ++generations;
    samples_ = samples;
    givenTimes_ = times;
    lifts_ = lifts;
    // Pyramids and times are dropped, not rebuilt; the next prepare reads them again from the new
    // samples.
    for (auto& p : pyramids_) p.reset();
    times_.clear();
    breaks_.clear();
    timed_ = false;
    ordered_ = true;
}

bool DayLines::timesInOrder() {
    // Asking for no quantity makes prepare drop every pyramid. When the times are not yet read, it
    // also runs the pass that reads them and sets ordered_.
    prepare({kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity});
    return ordered_;
}

void DayLines::prepare(const ChannelQuantities& quantities) {
    std::vector<int> wanted;
    for (int q = 0; q < kDayFileValueCount; ++q) {
        const bool shown = std::find(quantities.begin(), quantities.end(), q) != quantities.end();
        // A shown quantity that already has a pyramid keeps it.
        if (!shown) pyramids_[static_cast<size_t>(q)].reset();
        else if (!pyramids_[static_cast<size_t>(q)]) wanted.push_back(q);
    }
    // This returns early only when the times are already read and nothing new is wanted. Otherwise
    // one pass runs, even with no value wanted, to fill times_ and breaks_.
    if (!samples_ || (timed_ && wanted.empty())) return;
    // One pass over the records for the times and every value wanted.
    const size_t n = samples_->size();
    const bool timing = !timed_;
    // times_ and breaks_ are filled only on the first pass after a reset; later passes read values
    // only.
    if (timing) times_.resize(n), breaks_.resize(n);
    std::vector<std::vector<int32_t>> values(wanted.size(), std::vector<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        const _tagSTRUCT_DATA& d = (*samples_)[i];
        if (timing) {
            // The given span times take the place of each record's own second of day.
            times_[i] = givenTimes_ ? (*givenTimes_)[i] : sampleSecond(d);
            // The break code is 2 for a lifted sample, else 1 when the record is not connected,
            // else 0. A lift wins over a disconnected record.
            breaks_[i] = lifts_ && (*lifts_)[i] == 2 ? 2 : d.connected == 0 ? 1 : 0;
            // One step backwards anywhere clears ordered_ until the next reset.
            if (i > 0 && times_[i] < times_[i - 1]) ordered_ = false;
        }
        for (size_t w = 0; w < wanted.size(); ++w) values[w][i] = d.values[wanted[w]];
    }
    timed_ = true;
    for (size_t w = 0; w < wanted.size(); ++w)
        pyramids_[static_cast<size_t>(wanted[w])] = std::make_unique<LinePyramid>(std::move(values[w]), wanted[w], breaks_);
}

const LinePyramid& DayLines::pyramid(int quantity) {
    if (!pyramids_[static_cast<size_t>(quantity)]) {
        ChannelQuantities also{quantity, kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity};
        // Keep the others: only this one is added.
        for (int q = 0, k = 1; q < kDayFileValueCount && k < kChannelCount; ++q)
            if (pyramids_[static_cast<size_t>(q)]) also[static_cast<size_t>(k++)] = q;
        // `also` holds this quantity first, then existing pyramids in quantity order up to
        // kChannelCount in all. prepare therefore builds only this one and drops none of those
        // listed.
        prepare(also);
    }
    return *pyramids_[static_cast<size_t>(quantity)];
}

std::vector<Segment> DayLines::channelLine(const ChartView& view, int q, int32_t max, int32_t min) {
    std::vector<Segment> out;
    if (!channelDrawn(q, max, min) || !samples_ || samples_->empty()) return out;
    // pyramid() runs before ordered_ is tested, because on the first call after a reset it is what
    // reads the times and sets ordered_.
    const LinePyramid& p = pyramid(q);
    // Times that go backwards cannot be split into columns, so the sample walk draws the line.
    if (!ordered_) return history::channelLine(*samples_, view, q, max, min, LineDetail::Columns);
    return columnLine(
        view, times_.size(), [&](size_t i) { return times_[i]; },
        [&](size_t b, size_t e) { return p.summary(b, e); }, max, min);
}

ChannelScales DayLines::scales(const ChannelQuantities& quantities, const int32_t* dividers) {
    std::array<ValueRange, kChannelCount> ranges{};
    // With no samples, the scales come from empty ranges and false is passed.
    if (!samples_ || samples_->empty()) return channelScalesFromRanges(ranges, quantities, dividers, false);
    // prepare builds every missing pyramid in one pass, so the pyramid() calls below only look
    // them up.
    prepare(quantities);
    for (size_t k = 0; k < kChannelCount; ++k)
        if (quantities[k] >= 0 && quantities[k] < kDayFileValueCount) ranges[k] = pyramid(quantities[k]).range();
    return channelScalesFromRanges(ranges, quantities, dividers, true);
}

ChannelSegments DayLines::segments(const ChartView& view, const ChannelQuantities& quantities,
                                   const std::array<int32_t, kChannelCount>& maxima,
                                   const std::array<int32_t, kChannelCount>& minima) {
    // All quantities are prepared together, so the channelLine calls find their pyramids already
    // built after a single pass.
    prepare(quantities);
    ChannelSegments segments;
    for (size_t k = 0; k < kChannelCount; ++k) segments[k] = channelLine(view, quantities[k], maxima[k], minima[k]);
    return segments;
}

} // namespace relvo7::history
