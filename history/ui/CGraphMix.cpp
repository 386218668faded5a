/*
 * Draws a five-channel chart as a fixed-size widget built from a grid image, one line layer per
 * channel, and a frame composed on each paint. The grid is redrawn on every view change. Line
 * layers are redrawn only through AddPoint or RebuildLines, and rebuildLayers keeps a LayerSource
 * record per channel so that unchanged channels are skipped. Mouse and wheel handlers change the
 * ChartView, redraw the grid and emit viewChanged, so the owner calls RebuildLines for the new
 * range. The cursor readout reads either a sample vector or a sample function, whichever was set
 * last.
 */
#include "CGraphMix.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QWheelEvent>

#include "ChartGrid.h"
#include "DatabaseIcons.h"

namespace relvo7::history::ui {

namespace {
// TextBox right and bottom are exclusive, while the two-point QRect constructor includes both
// corners, hence the minus one: left 5 and right 15 give a rect 10 pixels wide.
QRect boxRect(const TextBox& b) { return QRect(QPoint(b.left, b.top), QPoint(b.right - 1, b.bottom - 1)); }
// The explicit length keeps bytes after an embedded null and does not depend on a terminator.
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
} // namespace

CGraphMix::CGraphMix(QSize client, QWidget* parent)
    : QWidget(parent), m_client(client), m_view(ChartGeometry::forClient(client.width(), client.height())),
      m_grid(client, QImage::Format_ARGB32_Premultiplied), m_layers(client) {
    setObjectName(QStringLiteral("1149"));
    // The grid image and the layers are sized from client only here, so the widget must keep
    // exactly that size.
    setFixedSize(client);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    // The grid exists before the first paint, and ClearSeries empties every layer and forgets what
    // each showed, so the first RebuildLines draws all five.
    drawGrid();
    ClearSeries();
}

void CGraphMix::SetChannelColor(int k, QRgb colour, bool redraw) {
    // Channels are numbered 1 to 5 and stored at k-1; any other k is ignored. A new colour reaches
    // a layer only at the next RebuildLines, where the changed colour in LayerSource forces a
    // redraw; redraw just schedules a repaint of the current layers.
    if (k < 1 || k > 5) return;
    m_colours[static_cast<size_t>(k - 1)] = colour;
    if (redraw) update();
}

void CGraphMix::SetChannelScale(const std::array<int32_t, 5>& maxima, const std::array<int32_t, 5>& minima) {
    // The scale is only stored. Layers keep their old scale until the next RebuildLines sees a
    // changed max or min.
    m_max = maxima;
    m_min = minima;
}

void CGraphMix::SetChannelDivisors(const std::array<int32_t, 5>& divisors) { m_div = divisors; }

void CGraphMix::SetChannelVisible(int k, bool visible) {
    if (k < 1 || k > 5) return;
    // Visibility is applied at compose, picture and readout time, so toggling it needs no line
    // redraw.
    m_visible[static_cast<size_t>(k - 1)] = visible;
}

void CGraphMix::ClearSeries() {
    m_layers.clear();
    // Empty optionals never equal a LayerSource, so every channel is drawn again at the next
    // rebuild.
    m_layerSources = {};
}

void CGraphMix::BreakSeries(int t) {
    // Each later AddPoint then draws its first segment up from the plot bottom at time t, which
    // leaves a visible break.
    for (ChartPoint& p : m_pen) p = {m_view.x(t), m_view.geometry().plotBottom};
}

void CGraphMix::AddPoint(int k, int32_t value, int t, QRgb colour) {
    if (k < 1 || k > 5) return;
    const auto i = static_cast<size_t>(k - 1);
    // Both bounds zero means the channel has no scale; the sample is dropped and the pen stays
    // where it was.
    if (m_max[i] == 0 && m_min[i] == 0) return;
    const int x = m_view.sampleX(t);
    const int y = valueY(m_view.geometry(), m_max[i], m_min[i], value);
    // A segment from the previous pen position is drawn only when the view draws at x. The pen
    // still moves below, so the next visible sample joins from this sample, not from the last
    // drawn one.
    if (m_view.drawsAt(x)) m_layers.draw(k - 1, {{m_pen[i].x, m_pen[i].y, x, y}}, colour, LineDetail::EverySample);
    m_layerSources[i].reset(); // the layer no longer shows what RebuildLines drew
    m_pen[i] = {x, y};
}

void CGraphMix::RebuildLines(DayLines& lines, const ChannelQuantities& quantities) {
    // The day lines are prepared for the quantities first; each channel's segments are then looked
    // up by its quantity, not by its index.
    lines.prepare(quantities);
    rebuildLayers(lines.generation(), quantities, [&](size_t k) {
        return lines.channelLine(m_view, quantities[k], m_max[k], m_min[k]);
    });
}

void CGraphMix::RebuildLines(SpanLines& lines, const ChannelQuantities& quantities) {
    // Span lines are prepared for the current view and looked up by channel index.
    lines.prepare(m_view);
    rebuildLayers(lines.generation(), quantities, [&](size_t k) {
        return lines.channelLine(m_view, static_cast<int>(k), m_max[k], m_min[k]);
    });
}

void CGraphMix::rebuildLayers(uint64_t generation, const ChannelQuantities& quantities,
                              const std::function<std::vector<Segment>(size_t)>& line) {
    // Counted once per call, even when every layer is skipped.
    ++m_lineBuilds;
    for (size_t k = 0; k < 5; ++k) {
        // A channel without a line is an empty layer whatever the view.
        const LayerSource source = channelDrawn(quantities[k], m_max[k], m_min[k])
                                       ? LayerSource{generation, quantities[k], m_max[k], m_min[k], m_colours[k],
                                                     m_view.ViewStart(), m_view.ViewEnd()}
                                       : LayerSource{};
        // The optional holds the last drawn source. An empty one (after ClearSeries or AddPoint)
        // never compares equal, so that layer is redrawn. A channel without a line stores a
        // default source with quantity -1, so later builds skip it while it stays undrawn.
        if (m_layerSources[k] == source) continue;
        // With a quantity below zero the line callback is not called, and the layer is cleared
        // with an empty segment list.
        m_layers.redraw(static_cast<int>(k), source.quantity < 0 ? std::vector<Segment>{} : line(k), m_colours[k]);
        m_layerSources[k] = source;
        // Counts only real redraws; skipped channels leave it unchanged.
        ++m_layerDraws[k];
    }
}

QImage CGraphMix::picture(const ChartPictureContent& content) const {
    // Uses the grid, the layers and visibility, and none of the cursor, caption or zoom rectangle
    // state.
    return chartPicture(m_grid, m_layers, m_visible, content);
}

void CGraphMix::SetReadoutSamples(const std::vector<_tagSTRUCT_DATA>* samples,
                                  const std::array<ReadoutQuantity, 5>& quantities) {
    // The vector is referenced, not copied, and stays in use until a setter replaces it. Clearing
    // the function makes readout read this vector.
    m_samples = samples;
    m_sampleAt = nullptr;
    m_readoutQuantities = quantities;
}

void CGraphMix::SetReadoutSource(std::function<std::optional<_tagSTRUCT_DATA>(double)> sampleAt,
                                 const std::array<ReadoutQuantity, 5>& quantities) {
    m_samples = nullptr;
    // Clearing the pointer keeps the two sources from mixing; the function is what readout asks
    // first.
    m_sampleAt = std::move(sampleAt);
    m_readoutQuantities = quantities;
}

std::vector<std::pair<int, QString>> CGraphMix::readout() const {
    std::vector<std::pair<int, QString>> lines;
    std::optional<_tagSTRUCT_DATA> found;
    if (m_sampleAt) {
        // The cursor's x becomes a chart time, and the sample in force at that time is read; the
        // cursor's y plays no part.
        found = m_sampleAt(m_view.cursorTime(m_cursor.x));
    } else if (m_samples) {
        if (const std::optional<size_t> i = sampleInForce(*m_samples, m_view.cursorTime(m_cursor.x)))
            found = (*m_samples)[*i];
    }
    // With no sample at that time the list is empty, and compose draws no readout boxes.
    if (!found) return lines;
    const _tagSTRUCT_DATA& sample = *found;
    for (int k = 0; k < 5; ++k) {
        const auto c = static_cast<size_t>(k);
        // Hidden channels and channels with a negative quantity index get no line. The pairs carry
        // the zero-based channel index, which compose uses to pick the colour.
        if (!m_visible[c] || m_readoutQuantities[c].index < 0) continue;
        lines.emplace_back(k, u8(readoutText(sample, m_readoutQuantities[c])));
    }
    return lines;
}

void CGraphMix::SetMouseMode(int mode) {
    m_mouseMode = mode;
    // Switching tools puts the cursor at (100, 100) and drops any drag or half-drawn rectangle.
    // The signal is sent even when the mode is unchanged.
    m_cursor = {100, 100};
    m_dragging = false;
    m_zoomRect = QRect();
    updateCursorShape();
    update();
    emit mouseModeChanged(mode);
}

void CGraphMix::updateCursorShape() {
    // The magnifier shows for both zoom tools; cursor and none modes get the default cursor.
    if (m_mouseMode == MouseModeZoom || m_mouseMode == MouseModeRectangle) setCursor(zoomCursor());
    else unsetCursor();
}

// Only the grid follows the view here. Line layers keep the old range until RebuildLines, where
// the changed view start and end make every drawn channel redraw.
void CGraphMix::afterViewChange() { drawGrid(); }

// The comma operator runs the view change first and the grid redraw second.
void CGraphMix::ShowWholeDay() { m_view.ShowWholeDay(), afterViewChange(); }
void CGraphMix::ShowSpan(int first, int last) { m_view.ShowSpan(first, last), afterViewChange(); }
void CGraphMix::PanLeft() { m_view.PanLeft(), afterViewChange(); }
void CGraphMix::PanRight() { m_view.PanRight(), afterViewChange(); }
void CGraphMix::ZoomInAt(int x) { m_view.ZoomInAt(x), afterViewChange(); }
void CGraphMix::ZoomOutAt(int x) { m_view.ZoomOutAt(x), afterViewChange(); }
void CGraphMix::ZoomToRange(int x1, int x2) { m_view.ZoomToRange(x1, x2), afterViewChange(); }

// The time is converted to seconds of the day: 1 h 30 min 15 s gives 5415.
bool CGraphMix::CenterOn(int h, int m, int s) { return CenterOnSecond(3600.0 * h + 60.0 * m + s); }

bool CGraphMix::CenterOnSecond(double t) {
    // The user's tool stays: with the magnifier a click then zooms further in
    // round the alarm; with the cursor, the cursor stands on the moment.
    ChartPoint cursor;
    // On false, the grid and the cursor are left untouched.
    if (!m_view.CenterOnSecond(t, &cursor)) return false;
    afterViewChange();
    // In cursor mode the cursor moves to the point the view computed for t.
    if (m_mouseMode == MouseModeCursor) m_cursor = cursor;
    return true;
}

void CGraphMix::SetCaption(const QString& text) { m_caption = text; }

void CGraphMix::drawGrid() {
    ++m_gridDraws;
    drawChartGrid(m_grid, m_view, font());
}

void CGraphMix::compose(QImage& target) {
    QPainter p(&target);
    p.drawImage(0, 0, m_grid);
    for (int k = 0; k < 5; ++k)
        if (m_visible[static_cast<size_t>(k)]) p.drawImage(0, 0, m_layers.layer(k));
    p.setFont(font());
    if (!m_caption.isEmpty()) {
        p.setPen(Qt::black);
        // The caption box starts at x 5, is 10 pixels wide per character and lies between rows 20
        // and 39. A 12-character caption spans x 5 to 124.
        p.drawText(QRect(QPoint(5, 20), QPoint(5 + 10 * static_cast<int>(m_caption.size()) - 1, 39)),
                   Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    }
    const ChartGeometry& g = m_view.geometry();
    if (m_mouseMode == MouseModeCursor) {
        const QColor blue(0, 0, 255);
        p.setPen(QPen(blue, 1));
        // Full-width and full-height lines through the cursor form the cross-hair.
        p.drawLine(0, m_cursor.y, m_client.width() - 1, m_cursor.y);
        p.drawLine(m_cursor.x, 0, m_cursor.x, m_client.height() - 1);
        const QString time = u8(m_view.cursorTimeText(m_cursor.x));
        // cursorTimeBox sizes the box from the text's character count.
        p.drawText(boxRect(m_view.cursorTimeBox(m_cursor.x, static_cast<int>(time.size()))),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, time);
        // The recorded values at the cursor's time, whatever its height.
        std::vector<QString> texts;
        std::vector<int> widths, channels;
        for (const auto& [k, text] : readout()) {
            texts.push_back(text);
            // Two pixels are added to each measured width so the text does not touch the box edge.
            widths.push_back(p.fontMetrics().horizontalAdvance(text) + 2);
            channels.push_back(k);
        }
        // The boxes are placed from the cursor's height, one per readout line, in the same order
        // as channels.
        const std::vector<TextBox> boxes = readoutBoxes(g, m_cursor.y, widths);
        for (size_t n = 0; n < boxes.size(); ++n) {
            // On the chart's ground, so the lines behind do not hide the figures.
            p.fillRect(boxRect(boxes[n]).adjusted(-2, 2, 0, -2), QColor::fromRgb(kChartBackground));
            p.setPen(QColor::fromRgb(m_colours[static_cast<size_t>(channels[n])]));
            p.drawText(boxRect(boxes[n]), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, texts[n]);
        }
    } else if (m_mouseMode == MouseModeRectangle && !m_zoomRect.isEmpty()) {
        QPen dotted(Qt::black, 1, Qt::DotLine);
        p.setPen(dotted);
        p.setBrush(Qt::NoBrush);
        // Shrinking by one keeps the outline within the pixels the rectangle covers, since
        // drawRect outlines one pixel past width and height.
        p.drawRect(m_zoomRect.adjusted(0, 0, -1, -1));
    }
}

QImage CGraphMix::composed() {
    // The same composition as paintEvent, returned as an image the caller keeps.
    QImage image(m_client, QImage::Format_ARGB32_Premultiplied);
    compose(image);
    return image;
}

void CGraphMix::paintEvent(QPaintEvent*) {
    // Composed in memory, then one copy to the window.
    QImage frame(m_client, QImage::Format_ARGB32_Premultiplied);
    compose(frame);
    QPainter(this).drawImage(0, 0, frame);
}

void CGraphMix::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // While a button is held, moves outside the widget still arrive. These are handled as leaving,
    // which drops the drag and the rectangle.
    if (!rect().contains(pos)) {
        leaveEvent(e);
        return;
    }
    if (!hasFocus()) setFocus(Qt::MouseFocusReason); // wheel turns then reach the chart
    m_mouseOver = true;
    // Only the left button held alone acts. Hovering or other buttons stop here, after focus and
    // hover state are set.
    if (e->buttons() != Qt::LeftButton) return;
    if (m_mouseMode == MouseModeCursor) {
        m_cursor = {pos.x(), pos.y()};
        update();
    } else if (m_mouseMode == MouseModeRectangle && m_pressed) {
        m_dragging = true;
        // The rectangle grows only after a press on the chart set m_pressed. It is normalized, so
        // dragging up or left still gives a positive size.
        m_zoomRect = QRect(m_dragAnchor, pos).normalized();
        update();
    }
}

void CGraphMix::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    if (m_mouseMode == MouseModeCursor) {
        m_cursor = {pos.x(), pos.y()};
        update();
    } else if (m_mouseMode == MouseModeRectangle) {
        // The rectangle starts where the button went down, not where the mouse first moved.
        m_dragging = false;
        m_pressed = true;
        m_dragAnchor = pos;
    }
}

void CGraphMix::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // Cleared before the mode checks, so a left release in any mode ends the press.
    if (e->button() == Qt::LeftButton) m_pressed = false;
    if (e->button() == Qt::LeftButton) {
        if (m_mouseMode == MouseModeZoom) {
            m_cursor = {pos.x(), pos.y()};
            // Zooms in around the release x, then emits viewChanged after the grid has changed, so
            // the owner rebuilds the lines.
            ZoomInAt(pos.x());
            emit viewChanged();
            update();
        } else if (m_mouseMode == MouseModeRectangle && m_dragging) {
            m_dragging = false;
            // Left plus width is the pixel just past the rectangle's right edge.
            ZoomToRange(m_zoomRect.left(), m_zoomRect.left() + m_zoomRect.width());
            m_zoomRect = QRect();
            emit viewChanged();
            update();
        }
    } else if (e->button() == Qt::RightButton &&
               (m_mouseMode == MouseModeZoom || m_mouseMode == MouseModeRectangle)) {
        // The right button zooms out in either zoom tool; in cursor mode it does nothing.
        m_cursor = {pos.x(), pos.y()};
        ZoomOutAt(pos.x());
        emit viewChanged();
        update();
    }
}

void CGraphMix::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // Accepted even when ignored, so the wheel never reaches the parent.
    e->accept();
    if (delta == 0) return;
    const Qt::KeyboardModifiers keys = e->modifiers();
    const int x = static_cast<int>(e->position().x());
    if (keys == Qt::NoModifier) {
        // Without modifiers, a positive delta pans left and a negative one pans right. With Ctrl
        // alone it zooms at the mouse x.
        delta > 0 ? PanLeft() : PanRight();
    } else if (keys == Qt::ControlModifier) {
        delta > 0 ? ZoomInAt(x) : ZoomOutAt(x);
    } else {
        // Other modifier combinations change nothing and emit no signal.
        return;
    }
    emit viewChanged();
    update();
}

void CGraphMix::leaveEvent(QEvent*) {
    // Also reached from mouseMoveEvent for moves outside the widget.
    m_mouseOver = false;
    m_dragging = false;
    m_pressed = false;
    m_zoomRect = QRect();
    update();
}

} // namespace relvo7::history::ui
