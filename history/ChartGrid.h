#pragma once
// The chart's grid as the database dialog draws it (axes, ten rows, sixty
// columns, time labels every ten) on the chart's background, and over a span
// of days a dashed line at each midnight in view with the day's date: one
// drawing for the window, the saved picture and `relvo7ctl db plot`. QtGui only.
#include <QFont>
#include <QImage>

#include "ChartView.h"

namespace relvo7::history {

// The background of the grid and the channel layers: red 255, green 255, blue 240.
inline constexpr QRgb kChartBackground = 0xFFFFFFF0u;

void drawChartGrid(QImage& target, const ChartView& view, const QFont& font);

} // namespace relvo7::history
