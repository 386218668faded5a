#include "ChartLayers.h"

#include <QLine>
#include <QPainter>
#include <QPen>
#include <QVector>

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
    QPainter p(&layer(k));
    QPen pen{QColor::fromRgb(colour)};
    pen.setWidth(1);
    pen.setCosmetic(true);
    p.setPen(pen);
    if (detail == LineDetail::EverySample) {
        for (const Segment& s : segments) p.drawLine(s.x1, s.y1, s.x2, s.y2);
        return;
    }
    QVector<QLine> lines;
    lines.reserve(static_cast<qsizetype>(segments.size()));
    for (const Segment& s : segments) lines.append(QLine(s.x1, s.y1, s.x2, s.y2));
    p.drawLines(lines);
}

void ChartLayers::drawAll(const ChannelSegments& segments, const std::array<QRgb, kChannelCount>& colours,
                          LineDetail detail) {
    clear();
    for (int k = 0; k < kChannelCount; ++k)
        draw(k, segments[static_cast<size_t>(k)], colours[static_cast<size_t>(k)], detail);
}

} // namespace relvo7::history
