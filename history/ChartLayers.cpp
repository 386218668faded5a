#include "ChartLayers.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QVector>
#include <algorithm>

namespace relvo7::history {

ChartLayers::ChartLayers(QSize client) : size_(client) {
    for (QImage& image : layers_) image = QImage(client.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    clear();
}

void ChartLayers::clear() {
    for (QImage& image : layers_) image.fill(Qt::transparent);
}

void ChartLayers::draw(int k, const std::vector<Segment>& segments, QRgb colour, LineDetail detail) {
    if (segments.empty()) return;
    QPen pen{QColor::fromRgb(colour)};
    pen.setWidth(1);
    pen.setCosmetic(true);
    if (detail == LineDetail::EverySample) {
        QPainter p(&layer(k));
        p.setPen(pen);
        for (const Segment& s : segments) p.drawLine(s.x1, s.y1, s.x2, s.y2);
        return;
    }
    // Most segments of the column form are vertical, a pixel column each:
    // they are written straight into the layer (QPainter hands a vertical
    // line to its blender one pixel at a time), ends included as QPainter
    // draws them; the rest go to QPainter.
    QImage& image = layer(k);
    const QRgb opaque = colour | 0xFF000000u;
    uchar* const bits = image.bits(); // detaches once, not at every row
    const qsizetype stride = image.bytesPerLine();
    QVector<QLine> lines;
    for (const Segment& s : segments) {
        if (s.x1 != s.x2) {
            lines.append(QLine(s.x1, s.y1, s.x2, s.y2));
            continue;
        }
        if (s.x1 < 0 || s.x1 >= image.width()) continue;
        const int top = std::max(std::min(s.y1, s.y2), 0), bottom = std::min(std::max(s.y1, s.y2), image.height() - 1);
        for (int y = top; y <= bottom; ++y) reinterpret_cast<QRgb*>(bits + y * stride)[s.x1] = opaque;
    }
    if (lines.isEmpty()) return;
    QPainter p(&image);
    p.setPen(pen);
    p.drawLines(lines);
}

void ChartLayers::redraw(int k, const std::vector<Segment>& segments, QRgb colour) {
    layer(k).fill(Qt::transparent);
    draw(k, segments, colour, LineDetail::Columns);
}

void ChartLayers::drawAll(const ChannelSegments& segments, const std::array<QRgb, kChannelCount>& colours,
                          LineDetail detail) {
    clear();
    for (int k = 0; k < kChannelCount; ++k)
        draw(k, segments[static_cast<size_t>(k)], colours[static_cast<size_t>(k)], detail);
}

} // namespace relvo7::history
