#pragma once
// The lines of the five channel layers for one rebuild of the chart, as the
// dialog's sample walk makes them. Each sample is one of three marks:
//  - a break (every sample taken without a link): the pen goes to the plot
//    bottom at that time;
//  - a gap (a countdown, tOP / tAP / ttP, that is not running): the pen is
//    lifted, so "no countdown" shows as no line rather than a spike to 65535;
//  - a point: a line from the pen to the sample's point when the point lies
//    strictly inside the plot; the pen moves there in any case. After a gap
//    the line starts afresh at the point (a single pixel for a lone sample),
//    unless the pen was lifted in the same pixel column: a gap narrower than
//    a column cannot be seen, and the column stays one line. The pen starts
//    lifted: a recording's first sample is a point, not a rise from 0.
//
// Drawing every sample as its own segment is slow for a day at 1 s (86 400
// segments a channel, most of them inside one pixel column). The column form
// folds the vertical steps inside one column into one segment: the same
// pixels, a few thousand segments a channel. LinePyramid gets the same
// segments without walking every sample.
#include <array>
#include <climits>
#include <vector>

#include "ChannelScales.h"
#include "ChartView.h"
#include "DayFileFormat.h"

namespace relvo7::history {

struct Segment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    friend bool operator==(const Segment&, const Segment&) = default;
};
using ChannelSegments = std::array<std::vector<Segment>, kChannelCount>;

enum class LineDetail {
    EverySample, // one segment per sample, as AddPoint draws them
    Columns,     // the runs inside one pixel column folded (same pixels)
};

enum class SampleMark : uint8_t { Point, Break, Gap };

// Second of day of a sample.
inline int sampleSecond(const _tagSTRUCT_DATA& d) { return d.time.wHour * 3600 + d.time.wMinute * 60 + d.time.wSecond; }

// The mark of a sample on a channel showing `quantity`.
inline SampleMark sampleMark(const _tagSTRUCT_DATA& d, int quantity) {
    if (d.connected == 0) return SampleMark::Break;
    return countdownIdle(quantity, d.values[quantity]) ? SampleMark::Gap : SampleMark::Point;
}

// A channel takes part when it has a quantity and its maximum or minimum is not 0.
inline bool channelDrawn(int quantity, int32_t max, int32_t min) {
    return quantity >= 0 && quantity < kDayFileValueCount && (max != 0 || min != 0);
}

// The pen of one channel: where the last mark left it, lifted after a gap.
struct LinePen {
    int x = INT_MIN, y = 0;
    bool lifted = true;
    // The segment that draws a point at (x, y) in column x: from the pen, or
    // the point alone after a gap in another column.
    Segment to(int px, int py) const { return lifted && x != px ? Segment{px, py, px, py} : Segment{x, y, px, py}; }
};

// One channel's lines from every sample.
std::vector<Segment> channelLine(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view, int quantity,
                                 int32_t max, int32_t min, LineDetail detail);

ChannelSegments channelSegments(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view,
                                const ChannelQuantities& quantities, const std::array<int32_t, kChannelCount>& maxima,
                                const std::array<int32_t, kChannelCount>& minima, LineDetail detail);

} // namespace relvo7::history
