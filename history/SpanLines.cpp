/*
 * Chooses, per view, whether the chart draws a span's summary pyramids or its samples. prepare
 * must run before channelLine: it decides the mode and, for a narrow view, reads a window of
 * samples into detail_ for detailLines_. Every change of what is drawn takes a new generation
 * number.
 */
#include "SpanLines.h"

#include <algorithm>
#include <atomic>

namespace relvo7::history {

namespace {
// One static atomic counter gives each SpanLines call a value no earlier call returned.
uint64_t nextGeneration() {
    // Above the day lines' generations' usual range, shared by all SpanLines.
    static std::atomic<uint64_t> generations{uint64_t{1} << 48};
    return ++generations;
}
} // namespace

void SpanLines::reset(const LoadedSpan* span) {
    span_ = span;
    // Drops the old span's window, so the next narrow view reads it afresh.
    detail_ = LoadedSpan::Detail();
    detailLines_.reset(nullptr);
    detailRead_ = detailed_ = false;
    generation_ = nextGeneration();
}

void SpanLines::prepare(const ChartView& view) {
    if (!span_) return;
    // A view holding at most kSpanDetailSamples samples is drawn from the samples themselves.
    const bool detailed = span_->samplesIn(view.ViewStart(), view.ViewEnd()) <= kSpanDetailSamples;
    // The window is read again only when none is held or the view reaches past either of its ends.
    if (detailed && (!detailRead_ || view.ViewStart() < detail_.start || view.ViewEnd() > detail_.end)) {
        // Half a view either side: a few pans and a zoom out step need no reading.
        const double margin = view.span() / 2;
        // With a view 100 to 200 s, the window read is 50 to 250 s; its start is clamped at 0.
        const double start = std::max(0.0, view.ViewStart() - margin), end = view.ViewEnd() + margin;
        detailRead_ = span_->readDetail(start, end, detail_);
        // On a failed read the window is emptied and, with detailRead_ false, the pyramids are
        // used until a later prepare reads it.
        if (!detailRead_) detail_ = LoadedSpan::Detail();
        detailLines_.reset(&detail_.samples, &detail_.times, &detail_.marks);
        generation_ = nextGeneration();
    }
    if (detailed != detailed_) generation_ = nextGeneration();
    // Detail mode needs both a narrow view and a successful read.
    detailed_ = detailed && detailRead_;
}

std::vector<Segment> SpanLines::channelLine(const ChartView& view, int channel, int32_t max, int32_t min) {
    if (!span_ || channel < 0 || channel >= kChannelCount) return {};
    if (!detailed_) return span_->channelLine(view, channel, max, min);
    // The detail lines take the quantity of the channel, not the channel number.
    return detailLines_.channelLine(view, span_->quantities()[static_cast<size_t>(channel)], max, min);
}

} // namespace relvo7::history
