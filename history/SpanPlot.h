#pragma once
// The chart of a span as a picture without a window (`relvo7ctl db plot`):
// the span read as the database dialog reads it, the whole span in view, the
// grid and the channel layers drawn as the dialog draws them, and the same
// picture around them (ChartPicture). Needs a QGuiApplication (the offscreen
// platform will do) for the fonts.
#include <QImage>
#include <QSize>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "LoadedSpan.h"

namespace relvo7::history {

struct SpanPlotRequest {
    std::vector<SpanFile> files;
    DayDate firstDay;
    int days = 1;
    uint32_t dataVersion = 0;
    ChannelQuantities quantities{kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity, kNoQuantity};
    std::array<std::optional<int32_t>, kChannelCount> upperMarkers{}; // raw
    std::array<uint32_t, kChannelCount> colours{};                    // 0x00BBGGRR
    QSize chart{1200, 420};
    std::string relay;
};

struct SpanPlot {
    QImage picture;
    LoadedSpan span; // what was read (its summary, its files)
};

// `dividers`: the measurement table's nDivider of each quantity.
void plotSpan(const SpanPlotRequest& request, const int32_t* dividers, SpanPlot& out);

} // namespace relvo7::history
