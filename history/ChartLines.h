#pragma once
// The lines of the five channel layers for one rebuild of the chart, as the
// dialog's sample walk makes them: the first sample and every sample taken
// without a link break the line (the pen goes to the plot bottom at that
// time); every other sample draws from the pen to its point when the point
// lies strictly inside the plot, and the pen moves there in any case.
//
// Drawing every sample as its own segment is slow for a day at 1 s (86 400
// segments a channel, most of them inside one pixel column). The column form
// keeps, for each run of samples that stay in one column, the first and last
// point and the lowest and highest point in the order they came: the same
// pixels, a few thousand segments a channel.
#include <array>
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

// Second of day of a sample.
inline int sampleSecond(const _tagSTRUCT_DATA& d) { return d.time.wHour * 3600 + d.time.wMinute * 60 + d.time.wSecond; }

// A channel takes part when it has a quantity and its maximum or minimum is not 0.
ChannelSegments channelSegments(const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view,
                                const ChannelQuantities& quantities, const std::array<int32_t, kChannelCount>& maxima,
                                const std::array<int32_t, kChannelCount>& minima, LineDetail detail);

} // namespace relvo7::history
