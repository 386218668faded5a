// The database dialog's pipeline on arbitrary samples: records decoded from
// any bytes (times past midnight, any values and alarms), any five quantities
// and any view, through the alarm history, the scales and both forms of the
// channel lines. The column form must give the same pixels as every sample.
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "AlarmHistory.h"
#include "ChannelScales.h"
#include "ChartLayers.h"
#include "LinePyramid.h"

using namespace relvo7;
using namespace relvo7::history;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    ChannelQuantities q;
    for (int k = 0; k < 5; ++k) q[size_t(k)] = int(data[k] % 52) - 2; // some out of range
    const int viewSteps = data[5] % 16;
    const int anchor = data[6] * 3;
    const int width = 80 + data[7] % 200, height = 40 + data[8] % 120;
    const uint8_t stepKinds = data[9];
    const bool inTimeOrder = data[10] & 1;
    data += 12;
    size -= 12;

    std::vector<_tagSTRUCT_DATA> samples;
    const size_t recordSize = 64; // short records: the rest of the 208 bytes reads as 0
    for (size_t at = 0; at + recordSize <= size && samples.size() < 4000; at += recordSize) {
        _tagSTRUCT_DATA d;
        decodeRecord(data + at, recordSize, d);
        // The countdowns (past the short record) from the bytes too, running or idle.
        for (int j = 0; j < 3; ++j) d.values[kQuantity_tOP + j] = d.values[3 + j] % 1200;
        samples.push_back(d);
    }
    if (inTimeOrder)
        std::stable_sort(samples.begin(), samples.end(),
                         [](const auto& a, const auto& b) { return sampleSecond(a) < sampleSecond(b); });
    (void)alarmOnsets(samples);
    int32_t dividers[kDayFileValueCount];
    for (int i = 0; i < kDayFileValueCount; ++i) dividers[i] = i % 3 == 0 ? 0 : 10;
    const ChannelScales s = computeChannelScales(samples, q, dividers);

    ChartView view(ChartGeometry::forClient(width, height));
    for (int i = 0; i < viewSteps; ++i) {
        switch ((stepKinds >> (i % 4 * 2)) & 3) {
        case 0: view.ZoomInAt(anchor); break;
        case 1: view.PanRight(); break;
        case 2: view.ZoomToRange(anchor, anchor + i); break;
        default: view.CenterOn(i, anchor % 60, 0); break;
        }
    }
    const auto literal = channelSegments(samples, view, q, s.maxima, s.minima, LineDetail::EverySample);
    const auto folded = channelSegments(samples, view, q, s.maxima, s.minima, LineDetail::Columns);
    DayLines lines;
    lines.reset(&samples);
    const ChannelScales fromLines = lines.scales(q, dividers);
    if (fromLines.maxima != s.maxima || fromLines.minima != s.minima || fromLines.maxFields != s.maxFields) std::abort();
    const auto pyramid = lines.segments(view, q, s.maxima, s.minima);
    ChartLayers a(QSize(width, height)), b(QSize(width, height)), c(QSize(width, height));
    const std::array<QRgb, 5> colours = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF123456u, 0xFF654321u};
    a.drawAll(literal, colours, LineDetail::EverySample);
    b.drawAll(folded, colours, LineDetail::Columns);
    c.drawAll(pyramid, colours, LineDetail::Columns);
    for (int k = 0; k < 5; ++k)
        if (a.layer(k) != b.layer(k) || a.layer(k) != c.layer(k)) std::abort();
    return 0;
}
