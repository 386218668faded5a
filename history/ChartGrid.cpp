#include "ChartGrid.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace relvo7::history {

namespace {
QRect boxRect(const TextBox& b) { return QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)); }
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

void drawChartGrid(QImage& target, const ChartView& view, const QFont& font) {
    const ChartGeometry& g = view.geometry();
    target.fill(QColor::fromRgb(kChartBackground));
    QPainter p(&target);
    p.setFont(font);
    QPen solid(Qt::black, 1);
    solid.setCosmetic(true);
    QPen dashed = solid;
    dashed.setStyle(Qt::DashLine);
    p.setPen(solid);
    p.drawLine(g.plotLeft, g.plotTop, g.plotLeft, g.plotBottom);
    for (int i = 1; i <= kChartRows; ++i) {
        const int y = g.plotBottom - i * g.rowHeight;
        if (i % 5 == 0) {
            p.drawLine(g.plotLeft - 15, y, g.plotLeft, y);
            p.setPen(dashed);
            p.drawLine(g.plotLeft, y, g.plotRight, y);
            p.setPen(solid);
        } else {
            p.drawLine(g.plotLeft - 5, y, g.plotLeft, y);
        }
    }
    p.drawLine(g.plotLeft, g.plotBottom, g.plotRight, g.plotBottom);
    // Time labels every ten columns. On a narrow chart the first and last are
    // moved inside and would run into their neighbours: a label whose text
    // would touch one already drawn (the first and the last go first) is left
    // out, its tick stays.
    struct Label {
        QRect box, text;
        QString label;
    };
    std::vector<Label> labels;
    const QFontMetrics metrics(font);
    for (int j = 0; j <= kChartColumns; j += 10) {
        const QString label = u8(view.columnLabel(j));
        const QRect box = boxRect(view.columnLabelBox(j, static_cast<int>(label.size())));
        const int width = metrics.horizontalAdvance(label);
        labels.push_back({box, QRect(box.center().x() - width / 2 - 3, box.top(), width + 6, box.height()), label});
    }
    std::vector<const Label*> drawn{&labels.front(), &labels.back()};
    for (size_t i = 1; i + 1 < labels.size(); ++i) {
        const bool touches = std::any_of(drawn.begin(), drawn.end(),
                                         [&](const Label* l) { return l->text.intersects(labels[i].text); });
        if (!touches) drawn.push_back(&labels[i]);
    }
    for (const Label* l : drawn) p.drawText(l->box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, l->label);
    for (int j = 0; j <= kChartColumns; ++j) {
        const int x = g.plotLeft + j * g.columnWidth;
        p.drawLine(x, g.plotBottom - (j % 10 == 0 ? 10 : 5), x, g.plotBottom);
    }
    if (!view.isSpan()) return;
    // Day boundaries: a grey dashed line at each midnight, the new day's date beside it.
    QPen boundary(QColor(110, 110, 160), 1, Qt::DashDotLine);
    p.setPen(boundary);
    const int firstDay = static_cast<int>(std::ceil(view.ViewStart() / kDaySeconds));
    const int pixelsPerDay = static_cast<int>(kDaySeconds / std::max(1.0, view.SecondsPerColumn()) * g.columnWidth);
    for (int day = std::max(firstDay, 1); day * kDaySeconds < view.ViewEnd(); ++day) {
        const int x = view.x(day * kDaySeconds);
        if (x <= g.plotLeft || x >= g.plotRight) continue;
        p.drawLine(x, g.plotTop, x, g.plotBottom);
        if (pixelsPerDay >= 70) // room for the date
            p.drawText(QRect(x + 3, g.plotTop, 80, 14), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       u8(view.dateText(day * kDaySeconds)));
    }
}

} // namespace relvo7::history
