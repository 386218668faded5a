#pragma once
// The five channel layers of the day chart as images of the chart's client
// size. A layer holds only its channel's lines on a transparent ground, which
// is the chart's background colour made transparent: laying the visible
// layers over the grid shows and hides channels without redrawing anything.
// QtGui only (no window), so the benchmark and the tests draw them too.
#include <QImage>
#include <QSize>
#include <array>
#include <vector>

#include "ChartLines.h"

namespace relvo7::history {

class ChartLayers {
public:
    explicit ChartLayers(QSize client);

    // ClearSeries: every layer back to the (transparent) background.
    void clear();
    // Draws segments into layer k (0-based) in `colour`: one call per segment
    // for EverySample (AddPoint's way), one call for the whole list otherwise.
    void draw(int k, const std::vector<Segment>& segments, QRgb colour, LineDetail detail);
    // Layer k alone back to the background, then its segments drawn (the column form).
    void redraw(int k, const std::vector<Segment>& segments, QRgb colour);
    // Clears and draws every channel.
    void drawAll(const ChannelSegments& segments, const std::array<QRgb, kChannelCount>& colours, LineDetail detail);

    const QImage& layer(int k) const { return layers_[static_cast<size_t>(k)]; }
    QImage& layer(int k) { return layers_[static_cast<size_t>(k)]; }
    QSize size() const { return size_; }

private:
    QSize size_;
    std::array<QImage, kChannelCount> layers_;
};

} // namespace relvo7::history
