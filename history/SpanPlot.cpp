/*
 * Draws a span chart into an image without a window. plotSpan loads the span into the output,
 * builds a ChartView on a client snapped to the dialog's grid, draws the grid, then draws one
 * layer per channel through SpanLines. It also fills the title, relay, date range, per-channel
 * ranges and summary notes that chartPicture lays out around them.
 */
#include "SpanPlot.h"

#include <QFont>
#include <cmath>

#include "BrowserTexts.h"
#include "ChartGrid.h"
#include "ChartPicture.h"
#include "QuantityChoice.h"
#include "SpanDates.h"
#include "SpanLines.h"
#include "SummaryText.h"

namespace relvo7::history {

namespace {
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// Takes colours as 0x00BBGGRR: the lowest byte is red.
QRgb fromColorRef(uint32_t c) { return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
} // namespace

void plotSpan(const SpanPlotRequest& r, const int32_t* dividers, SpanPlot& out) {
    LoadedSpan::Options o;
    o.dataVersion = r.dataVersion;
    o.quantities = r.quantities;
    o.upperMarkers = r.upperMarkers;
    out.span.load(r.files, r.firstDay, r.days, o);
    const LoadedSpan& span = out.span;

    // The chart's client: 60 whole columns and 10 whole rows, as the dialog's.
    const QSize client(30 + std::max(1, (r.chart.width() - 30) / 60) * 60, 30 + std::max(1, (r.chart.height() - 30) / 10) * 10);
    // With the default 1200×420 request the client comes out 1170×420: (1170/60)=19 columns and
    // (390/10)=39 rows, each plus 30.
    ChartView view(ChartGeometry::forClient(client.width(), client.height()));
    view.setSpan(span.days(), span.firstDay());
    // The view covers every day of the span.
    view.ShowWholeDay();
    QImage grid(client, QImage::Format_ARGB32_Premultiplied);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    drawChartGrid(grid, view, font);
    const ChannelScales scales = span.scales(dividers);
    SpanLines lines;
    lines.reset(&span);
    // A single prepare for the one view: a span this wide usually has too many samples, so the
    // pyramids are drawn.
    lines.prepare(view);
    ChartLayers layers(client);
    std::array<bool, kChannelCount> visible{};
    ChartPictureContent content;
    content.title = QString::fromUtf8(kTitle);
    content.relay = u8(r.relay);
    content.span = QStringLiteral("%1 – %2").arg(u8(dateText(span.firstDay())),
                                                 u8(dateText(addDays(span.firstDay(), span.days() - 1))));
    for (size_t k = 0; k < kChannelCount; ++k) {
        const int q = r.quantities[k];
        // Channels without a quantity, kNoQuantity included, get no line, legend entry or
        // visibility.
        if (q < 0 || q >= kDayFileValueCount) continue;
        visible[k] = true;
        const QRgb colour = fromColorRef(r.colours[k]);
        layers.redraw(static_cast<int>(k), lines.channelLine(view, static_cast<int>(k), scales.maxima[k], scales.minima[k]),
                      colour);
        // A divider of 0 counts as 1, so no division by zero.
        const double divider = dividers[q] != 0 ? dividers[q] : 1;
        // The range reads from -|minimum| to maximum, both divided by the divider and printed with
        // 6 significant digits.
        content.channels.push_back({u8(quantityChoiceText(dll_nMeasureInfo[q])), colour,
                                    QStringLiteral("%1 … %2")
                                        .arg(-std::abs(scales.minima[k]) / divider, 0, 'g', 6)
                                        .arg(scales.maxima[k] / divider, 0, 'g', 6)});
    }
    std::array<bool, kChannelCount> markers{};
    // A channel counts as marked only when its upper marker is set.
    for (size_t k = 0; k < kChannelCount; ++k) markers[k] = r.upperMarkers[k].has_value();
    for (const std::string& note : summaryNotes(span.summary(), r.quantities, markers)) content.notes.push_back(u8(note));
    out.picture = chartPicture(grid, layers, visible, content);
}

} // namespace relvo7::history
