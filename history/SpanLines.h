#pragma once
// The chart's lines of a loaded span at a view: the span's summary pyramids
// while the view holds many samples, the samples themselves (read back from
// the day files round the view, kept while the view stays inside them) once
// it holds at most kSpanDetailSamples, so zooming in ends at single samples
// drawn exactly as the day chart draws them.
#include <cstdint>

#include "LinePyramid.h"
#include "LoadedSpan.h"

namespace relvo7::history {

class SpanLines {
public:
    // After the span was (re)loaded; null for none. The span must outlive the lines.
    void reset(const LoadedSpan* span);
    // Makes the lines of the view ready (reads the samples round a narrow
    // view when they are not read yet). Call before channelLine.
    void prepare(const ChartView& view);
    // Differs whenever what channelLine draws from changed (a reset, a new detail window).
    uint64_t generation() const { return generation_; }
    bool detailed() const { return detailed_; }
    std::vector<Segment> channelLine(const ChartView& view, int channel, int32_t max, int32_t min);

private:
    const LoadedSpan* span_ = nullptr;
    LoadedSpan::Detail detail_;
    DayLines detailLines_;
    bool detailRead_ = false, detailed_ = false;
    uint64_t generation_ = 0;
};

} // namespace relvo7::history
