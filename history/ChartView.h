#pragma once
// The chart's arithmetic, without a window: where the plot lies in the
// control, which seconds of the day (or of a span of days: second 0 is
// midnight of the first day, one continuous axis) it shows, how a time becomes a column
// and a value a row, how the view pans and zooms, and what the cursor reads.
// CGraphMix draws with it; the database dialog asks it where the mouse is.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DayFileFormat.h"

namespace relvo7::history {

inline constexpr int kChartColumns = 60;
inline constexpr int kChartRows = 10;
inline constexpr double kDaySeconds = 86400.0;
// Zooming in stops once the span is this short.
inline constexpr double kZoomFloorSeconds = 78.0;
inline constexpr double kZoomFactor = 1.3;
// CenterOn shows at most this much round the moment.
inline constexpr double kCenterOnSpanSeconds = 3600.0;
// The narrowest view a day opens at (ShowSpan).
inline constexpr double kOpenSpanFloorSeconds = 300.0;

struct ChartPoint {
    int x = 0, y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// A box of text: left, top, right, bottom (right and bottom exclusive).
struct TextBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const TextBox&, const TextBox&) = default;
};

// The control's rectangles: the plot is the client less 20 px on the left,
// 10 at the top, 10 on the right and 20 at the bottom; 60 columns, 10 rows
// of whole pixels.
struct ChartGeometry {
    int clientWidth = 0, clientHeight = 0;
    int plotLeft = 0, plotTop = 0, plotRight = 0, plotBottom = 0;
    int columnWidth = 0, rowHeight = 0;

    static ChartGeometry forClient(int width, int height);
    int plotHeight() const { return plotBottom - plotTop; }
    // The right end of the 60 columns (the grid's last tick).
    int gridRight() const { return plotLeft + kChartColumns * columnWidth; }
    // An anchor x kept on the grid: not left of the plot, not right of the last column.
    int clampAnchor(int x) const;
};

// y of a raw value on a channel scaled to maximum `max` and minimum `min`:
// the range -|min| .. max fills the ten rows, with integer quotients as the
// relay software has always drawn them. The caller skips channels whose
// maximum and minimum are both 0.
int valueY(const ChartGeometry& g, int32_t max, int32_t min, int32_t value);


// Boxes of `count` value readouts at the client's right edge, channel order:
// stacked upward so the first ends at the cursor's height, or downward from
// 3 px below the cursor when the cursor is less than 120 px below the top.
// `widths` are the texts' widths in pixels.
std::vector<TextBox> readoutBoxes(const ChartGeometry& g, int cursorY, const std::vector<int>& widths);

// "hh:mm:ss" of a second of day ("00:00:00" below 0).
std::string clockText(double secondOfDay);

class ChartView {
public:
    explicit ChartView(ChartGeometry geometry = ChartGeometry::forClient(0, 0));

    const ChartGeometry& geometry() const { return g_; }
    double ViewStart() const { return start_; }
    double ViewEnd() const { return end_; }
    double SecondsPerColumn() const { return secondsPerColumn_; }
    double span() const { return end_ - start_; }

    // x of a second of day: (t - int(ViewStart)) / SecondsPerColumn columns
    // right of the plot's left edge, truncated.
    int x(double t) const;
    // x of a sample: one earlier than the view start is placed at the view start.
    int sampleX(double t) const;
    // True for x strictly inside the plot: only such points end a drawn line.
    bool drawsAt(int x) const { return x > g_.plotLeft && x < g_.plotRight; }

    // A span of `days` days from `firstDay`: the view may run over all of them
    // and the labels carry the date. setSingleDay goes back to one day.
    void setSpan(int days, DayDate firstDay);
    void setSingleDay();
    double extent() const { return extent_; }
    bool isSpan() const { return firstDay_.has_value(); }
    // "dd.mm.yyyy" of the day a span second falls in (empty for one day).
    std::string dateText(double t) const;

    // View changes; each recomputes SecondsPerColumn.
    void ShowWholeDay();
    void PanLeft();
    void PanRight();
    void ZoomInAt(int anchorX);
    void ZoomOutAt(int anchorX);
    void ZoomToRange(int x1, int x2);
    // The seconds from `first` to `last` (a day's first and last sample), at
    // least kOpenSpanFloorSeconds of them: a day opens at the span that holds it.
    void ShowSpan(int first, int last);
    // Centres the view on h:m:s, an hour wide at most, narrower near either
    // end so the moment stays in the middle. False (nothing changed) outside
    // the extent; otherwise `cursor` is where the cursor goes: on the moment.
    bool CenterOn(int h, int m, int s, ChartPoint* cursor = nullptr);
    bool CenterOnSecond(double t, ChartPoint* cursor = nullptr);
    // Sets the view as it stands (tests, and the dialog keeping its view).
    void setView(double start, double end);

    // Second of day under the cursor column, and its "hh:mm:ss" text.
    double cursorTime(int cursorX) const;
    // "hh:mm:ss", over a span "dd.mm.yyyy hh:mm:ss".
    std::string cursorTimeText(int cursorX) const;
    // The box of the cursor's time text (10 px per character, 20 px high).
    TextBox cursorTimeBox(int cursorX, int characters) const;

    // Time label of grid column j (0..60): "godz.hh:mm" for a view of an
    // hour or more, "hh:mm:ss" below.
    std::string columnLabel(int j) const;
    int columnLabelSecond(int j) const;
    // The label's box: centred on the column, 10 px per character, from 2 px
    // below the plot to the client bottom, moved inside the client.
    TextBox columnLabelBox(int j, int characters) const;

private:
    void recompute();
    int percentAt(int anchorX) const;
    std::string spanLabel(int t) const;

    ChartGeometry g_;
    double start_ = 0, end_ = kDaySeconds;
    double secondsPerColumn_ = 1440;
    double extent_ = kDaySeconds;
    std::optional<DayDate> firstDay_;
};

} // namespace relvo7::history
