/*
 * Maps between seconds and chart pixels for one day or a span of days. ChartGeometry::forClient
 * fixes the plot margins and the whole-pixel column and row sizes. ChartView keeps a view start
 * and end inside an extent. Every pan, zoom and centring goes through setView, which recomputes
 * the seconds per column from the truncated ends. Positions, column labels and cursor texts all
 * use that truncated start. When a first day is set, labels and cursor texts carry the date and
 * the day boundaries come from it.
 */
#include "ChartView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BrowserTexts.h"
#include "SpanDates.h"

namespace relvo7::history {

namespace {
int whole(double v) { return static_cast<int>(v); } // truncation, as the view arithmetic has it
} // namespace

ChartGeometry ChartGeometry::forClient(int width, int height) {
    ChartGeometry g;
    g.clientWidth = width;
    g.clientHeight = height;
    g.plotLeft = 20;
    g.plotTop = 10;
    // The margins are 20 px left, 20 px bottom and 10 px top and right. The integer division
    // leaves spare pixels: a 640 px client gives a 610 px plot and columns 10 px wide when
    // kChartColumns is 60.
    g.plotRight = std::max(g.plotLeft, width - 10);
    g.plotBottom = std::max(g.plotTop, height - 20);
    g.columnWidth = (g.plotRight - g.plotLeft) / kChartColumns;
    g.rowHeight = (g.plotBottom - g.plotTop) / kChartRows;
    return g;
}

int ChartGeometry::clampAnchor(int x) const { return std::clamp(x, plotLeft, std::max(plotLeft, gridRight())); }

int valueY(const ChartGeometry& g, int32_t max, int32_t min, int32_t value) {
    // The zero line sits h·|min|/range above the bottom. For example, with h = 200, max = 100 and
    // min = −100: value 0 maps to bottom − 100, and value 100 maps to bottom − 200.
    const int64_t h = int64_t{kChartRows} * g.rowHeight;
    const int64_t m = max, n = std::llabs(int64_t{min});
    const int64_t range = m + n;
    if (range == 0) return g.plotBottom;
    // Far outside the plot for a value far outside the scale, but never past
    // what an int holds (the row keeps growing with the value).
    const int64_t y = g.plotBottom - (h * n / range + h * value / range);
    return static_cast<int>(std::clamp<int64_t>(y, -(int64_t{1} << 30), int64_t{1} << 30));
}

std::vector<TextBox> readoutBoxes(const ChartGeometry& g, int cursorY, const std::vector<int>& widths) {
    std::vector<TextBox> boxes;
    const int right = g.clientWidth - 1;
    const int n = static_cast<int>(widths.size());
    for (int i = 0; i < n; ++i) {
        TextBox b;
        b.right = right;
        b.left = right - widths[static_cast<size_t>(i)];
        // Near the top, the boxes stack downward below the cursor; otherwise they stack upward and
        // end at the cursor. Each box is 20 px tall and right-aligned to the last client pixel.
        if (cursorY < 120) {
            b.top = cursorY + 3 + 20 * i;
        } else {
            b.top = cursorY - 20 * (n - i);
        }
        b.bottom = b.top + 20;
        boxes.push_back(b);
    }
    return boxes;
}

std::string clockText(double secondOfDay) {
    // Hours are not wrapped: 90000 s reads "25:00:00".
    if (secondOfDay < 0) return "00:00:00";
    const long t = static_cast<long>(secondOfDay);
    char text[32];
    std::snprintf(text, sizeof text, "%.2ld:%.2ld:%.2ld", t / 3600, t % 3600 / 60, t % 60);
    return text;
}

ChartView::ChartView(ChartGeometry geometry) : g_(geometry) { recompute(); }

// For example, start 10.7 and end 3610.2 give (3610 − 10) / 60 = 60 s per column when there are 60
// columns.
void ChartView::recompute() { secondsPerColumn_ = (whole(end_) - whole(start_)) / static_cast<double>(kChartColumns); }

void ChartView::setView(double start, double end) {
    start_ = start;
    end_ = end;
    recompute();
}

int ChartView::x(double t) const {
    if (secondsPerColumn_ == 0) return g_.plotLeft;
    return whole((t - whole(start_)) / secondsPerColumn_ * g_.columnWidth + g_.plotLeft);
}

// A time before the view start is drawn at the start's column, so a line from an earlier sample
// enters at the plot's left edge.
int ChartView::sampleX(double t) const { return x(std::max(t, static_cast<double>(whole(start_)))); }

void ChartView::ShowWholeDay() { setView(0, extent_); }

void ChartView::ShowSpan(int first, int last) {
    const int extent = static_cast<int>(extent_);
    double start = std::clamp(first, 0, extent);
    // The +1 makes the last second's sample fall inside the view.
    double end = std::clamp(last + 1, 0, extent);
    if (end - start < kOpenSpanFloorSeconds) {
        // A few samples: a few minutes round them, inside the day.
        const double middle = (start + end) / 2;
        start = std::clamp(middle - kOpenSpanFloorSeconds / 2, 0.0, extent_ - kOpenSpanFloorSeconds);
        end = start + kOpenSpanFloorSeconds;
    }
    setView(start, end);
}

void ChartView::PanLeft() {
    if (start_ <= 0) return;
    // The step is one column, or one second once the start is within three columns of 0.
    const double step = start_ > 3 * secondsPerColumn_ ? secondsPerColumn_ : 1.0;
    setView(start_ - step, end_ - step);
}

void ChartView::PanRight() {
    if (end_ >= extent_) return;
    const double step = end_ < extent_ - 3 * secondsPerColumn_ ? secondsPerColumn_ : 1.0;
    setView(start_ + step, end_ + step);
}

int ChartView::percentAt(int anchorX) const {
    const int width = kChartColumns * g_.columnWidth;
    if (width <= 0) return 0;
    // For example, with 10 px columns and 60 columns, an anchor at x = 320 gives (320 −
    // 20)·100/600 = 50 %.
    return (g_.clampAnchor(anchorX) - g_.plotLeft) * 100 / width;
}

void ChartView::ZoomInAt(int anchorX) {
    const double s = span();
    if (s <= kZoomFloorSeconds) return;
    const int p = percentAt(anchorX);
    const double cut = s - s / kZoomFactor;
    // The cut is split by the anchor's percentage, so the time under the anchor stays roughly in
    // place; at 50 % each end moves by half the cut.
    setView(start_ + p * cut / 100, end_ - (100 - p) * cut / 100);
}

void ChartView::ZoomOutAt(int anchorX) {
    const double s = span();
    if (s >= extent_) return;
    const int p = percentAt(anchorX);
    const double extra = kZoomFactor * s - s;
    // Each end is clamped separately, so at an edge of the extent that side's share of the
    // widening is dropped, not moved to the other side.
    setView(std::max(start_ - p * extra / 100, 0.0), std::min(end_ + (100 - p) * extra / 100, extent_));
}

void ChartView::ZoomToRange(int x1, int x2) {
    if (x2 < x1) std::swap(x1, x2);
    auto secondAt = [this](int x) {
        if (g_.columnWidth <= 0) return start_;
        return static_cast<double>(g_.clampAnchor(x) - g_.plotLeft) / g_.columnWidth * secondsPerColumn_ + start_;
    };
    int m = std::max(whole(secondAt(x1)), 0);
    int r = std::min(whole(secondAt(x2)), static_cast<int>(extent_));
    if (r - m < 60) {
        // For example, m = 100 and r = 120 give d = 20, so the range becomes 80..140. If r + d
        // passes the extent, r stays and the range comes out narrower.
        const int d = (m - r + 60) / 2;
        m -= d;
        if (r + d <= extent_) r += d;
        // Near midnight the widened range would start before 00:00: it starts
        // at 00:00 instead, so the chart never shows seconds outside the day.
        m = std::max(m, 0);
    }
    setView(m, r);
}

bool ChartView::CenterOn(int h, int m, int s, ChartPoint* cursor) { return CenterOnSecond(3600.0 * h + 60.0 * m + s, cursor); }

bool ChartView::CenterOnSecond(double t, ChartPoint* cursor) {
    if (t < 0 || t > extent_) return false;
    // From a wider view an hour round the moment shows what happened then.
    // The moment stays in the middle: near either end of the extent the view
    // narrows (down to the zoom floor) rather than sliding off-centre.
    double width = std::min({span(), kCenterOnSpanSeconds, 2 * t, 2 * (extent_ - t)});
    width = std::min(std::max(width, kZoomFloorSeconds), extent_);
    const double start = std::clamp(t - width / 2, 0.0, extent_ - width);
    setView(start, start + width);
    if (cursor) {
        // This is the pixel column of t in the new view, placed at half the plot height.
        const double columns = secondsPerColumn_ != 0 ? (t - whole(start_)) * g_.columnWidth / secondsPerColumn_ : 0;
        *cursor = {whole(columns) + g_.plotLeft, g_.plotHeight() / 2};
    }
    return true;
}

double ChartView::cursorTime(int cursorX) const {
    if (g_.columnWidth <= 0) return whole(start_);
    return static_cast<double>(cursorX - g_.plotLeft) / g_.columnWidth * secondsPerColumn_ + whole(start_);
}

TextBox ChartView::cursorTimeBox(int cursorX, int characters) const {
    const int width = 10 * characters;
    TextBox b{cursorX + 3, 0, cursorX + 3 + width, 20};
    // The box allows 10 px per character, 3 px right of the cursor, and flips to the left when it
    // would pass the client's right edge.
    if (b.right > g_.clientWidth) b = {cursorX - 3 - width, 0, cursorX - 3, 20};
    return b;
}

int ChartView::columnLabelSecond(int j) const {
    // For example, start 0, end 86400 and column 30 of 60 give 43200 s, which is 12:00.
    return (whole(end_) - whole(start_)) * j / kChartColumns + whole(start_);
}

std::string ChartView::columnLabel(int j) const {
    const int t = columnLabelSecond(j);
    if (firstDay_) return spanLabel(t);
    const int hours = t / 3600, minutes = t % 3600 / 60, seconds = t % 60;
    char text[32];
    if (span() >= 3600) std::snprintf(text, sizeof text, kLabelHours, hours, minutes);
    else std::snprintf(text, sizeof text, kLabelMinutes, hours, minutes, seconds);
    return text;
}

void ChartView::setSpan(int days, DayDate firstDay) {
    // Only the extent and first day change; the current view is left as it is.
    extent_ = days * kDaySeconds;
    firstDay_ = firstDay;
}

void ChartView::setSingleDay() {
    extent_ = kDaySeconds;
    firstDay_.reset();
}

std::string ChartView::dateText(double t) const {
    if (!firstDay_) return {};
    // The floor makes a negative t fall on the day before the first day.
    return history::dateText(addDays(*firstDay_, static_cast<int>(std::floor(t / kDaySeconds))));
}

std::string ChartView::spanLabel(int t) const {
    // Date and time; under an hour the seconds too.
    const DayDate d = addDays(*firstDay_, t / static_cast<int>(kDaySeconds));
    const int s = t % static_cast<int>(kDaySeconds);
    char text[48];
    if (span() >= 3600) std::snprintf(text, sizeof text, "%.2d.%.2d %.2d:%.2d", int{d.day}, int{d.month}, s / 3600, s % 3600 / 60);
    else std::snprintf(text, sizeof text, "%.2d.%.2d %.2d:%.2d:%.2d", int{d.day}, int{d.month}, s / 3600, s % 3600 / 60, s % 60);
    return text;
}

std::string ChartView::cursorTimeText(int cursorX) const {
    const double t = cursorTime(cursorX);
    if (!firstDay_ || t < 0) return clockText(t);
    // The date comes from the whole day count and the clock from the second within that day.
    return dateText(t) + " " + clockText(std::fmod(t, kDaySeconds));
}

TextBox ChartView::columnLabelBox(int j, int characters) const {
    const int width = 10 * characters;
    const int x = g_.plotLeft + j * g_.columnWidth;
    TextBox b{x - width / 2, g_.plotBottom + 2, x - width / 2 + width, g_.clientHeight};
    // The box keeps its width and is shifted inside the client: a 50 px label at x = 20 starts at
    // −5, so it moves to 0..50.
    if (b.left < 0) {
        b.right -= b.left;
        b.left = 0;
    }
    if (b.right > g_.clientWidth) {
        b.left -= b.right - g_.clientWidth;
        b.right = g_.clientWidth;
    }
    return b;
}

} // namespace relvo7::history
