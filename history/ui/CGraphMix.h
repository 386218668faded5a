#pragma once
// CGraphMix: the database dialog's five-channel day chart. It keeps the view
// (ChartView), draws the grid layer after every view change, keeps one layer
// per channel with only that channel's lines, and on paint lays the visible
// channel layers over the grid, then the caption, the cursor readout (mode 1)
// or the zoom rectangle (mode 4). Showing or hiding a channel and moving the
// cursor only compose the layers; lines are drawn when data or view change.
//
// Mouse and wheel over the chart change the view; the chart then emits
// viewChanged() and the dialog rebuilds the lines. The cursor readout shows
// the recorded sample of each channel at the cursor's time (ReadoutSamples).
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "ChartGrid.h"
#include "ChartLayers.h"
#include "ChartPicture.h"
#include "ChartView.h"
#include "CursorReadout.h"
#include "LinePyramid.h"
#include "SpanLines.h"

namespace relvo7::history::ui {

enum MouseModes { MouseModeNone = 0, MouseModeCursor = 1, MouseModeZoom = 2, MouseModeRectangle = 4 };

class CGraphMix : public QWidget {
    Q_OBJECT
public:
    // The layers are made once for `client`, the control's fixed size.
    explicit CGraphMix(QSize client, QWidget* parent = nullptr);

    // Channel k = 1..5.
    void SetChannelColor(int k, QRgb colour, bool redraw);
    void SetChannelScale(const std::array<int32_t, 5>& maxima, const std::array<int32_t, 5>& minima);
    void SetChannelDivisors(const std::array<int32_t, 5>& divisors);
    void SetChannelVisible(int k, bool visible);
    void ClearSeries();
    // The pen of every channel to the plot bottom at second t.
    void BreakSeries(int t);
    // One sample's line on channel k's layer, the way every sample is drawn one
    // by one. The dialog draws a whole day with RebuildLines instead.
    void AddPoint(int k, int32_t value, int t, QRgb colour);
    // Draws each channel's lines from the loaded day's pyramids (the same
    // pixels as AddPoint for each sample, idle countdowns left as gaps). Only
    // the layers whose data, quantity, scale, colour or view changed since
    // they were drawn are drawn again.
    void RebuildLines(DayLines& lines, const ChannelQuantities& quantities);
    // The same over a span of days (the view's own lines: pyramids or samples).
    void RebuildLines(SpanLines& lines, const ChannelQuantities& quantities);

    // What the cursor readout reads: the loaded samples (owned by the dialog,
    // kept alive while set; null clears) and the quantity of each channel.
    void SetReadoutSamples(const std::vector<_tagSTRUCT_DATA>* samples,
                           const std::array<ReadoutQuantity, 5>& quantities);
    // Over a span: the sample at a span second comes from `sampleAt`.
    void SetReadoutSource(std::function<std::optional<_tagSTRUCT_DATA>(double)> sampleAt,
                          const std::array<ReadoutQuantity, 5>& quantities);
    // The readout texts at the cursor, channel order, for each channel shown (tests).
    std::vector<std::pair<int, QString>> readout() const;

    void SetMouseMode(int mode);
    int MouseMode() const { return m_mouseMode; }

    void ShowWholeDay();
    // After the view was set directly (view().setView): the grid follows it.
    void ShowView() { afterViewChange(); }
    void ShowSpan(int first, int last);
    void PanLeft();
    void PanRight();
    void ZoomInAt(int x);
    void ZoomOutAt(int x);
    void ZoomToRange(int x1, int x2);
    // Centres the view on the moment; the mouse tool stays as it was.
    bool CenterOn(int h, int m, int s);
    bool CenterOnSecond(double t);

    void SetCaption(const QString& text);
    const QString& caption() const { return m_caption; }
    void Redraw() { update(); }

    const ChartView& view() const { return m_view; }
    ChartView& view() { return m_view; }
    ChartPoint cursorPoint() const { return m_cursor; }
    QRect zoomRectangle() const { return m_zoomRect; }
    bool channelVisible(int k) const { return m_visible[static_cast<size_t>(k - 1)]; }
    QRgb channelColor(int k) const { return m_colours[static_cast<size_t>(k - 1)]; }
    const ChartLayers& layers() const { return m_layers; }
    // How often the grid and the lines were drawn (tests: paint and cursor moves draw neither).
    int gridDraws() const { return m_gridDraws; }
    int lineBuilds() const { return m_lineBuilds; }
    // How often channel k's layer was drawn (tests: only changed channels are).
    int layerDraws(int k) const { return m_layerDraws[static_cast<size_t>(k - 1)]; }
    // The composed picture as painted (tests and screenshots).
    QImage composed();
    // The chart as a picture for saving and printing (no cursor or rectangle).
    QImage picture(const ChartPictureContent& content) const;

signals:
    // The view changed by mouse or wheel: the lines are to be rebuilt.
    void viewChanged();
    // The mouse mode changed (a tool button).
    void mouseModeChanged(int mode);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void drawGrid();
    void rebuildLayers(uint64_t generation, const ChannelQuantities& quantities,
                       const std::function<std::vector<Segment>(size_t)>& line);
    void afterViewChange();
    void compose(QImage& target);
    void updateCursorShape();

    QSize m_client;
    ChartView m_view;
    QImage m_grid;
    ChartLayers m_layers;
    std::array<QRgb, 5> m_colours{};
    std::array<int32_t, 5> m_max{}, m_min{}, m_div{1, 1, 1, 1, 1};
    std::array<bool, 5> m_visible{true, true, true, true, true};
    std::array<ChartPoint, 5> m_pen{};
    int m_mouseMode = MouseModeNone;
    const std::vector<_tagSTRUCT_DATA>* m_samples = nullptr;
    std::function<std::optional<_tagSTRUCT_DATA>(double)> m_sampleAt;
    std::array<ReadoutQuantity, 5> m_readoutQuantities{};
    ChartPoint m_cursor{0, 0};
    QRect m_zoomRect;
    bool m_dragging = false;
    bool m_pressed = false; // the left button went down on the chart
    QPoint m_dragAnchor;
    bool m_mouseOver = false;
    QString m_caption;
    // What a channel layer shows, to skip drawing it again unchanged.
    struct LayerSource {
        uint64_t data = 0;
        int quantity = -1;
        int32_t max = 0, min = 0;
        QRgb colour = 0;
        double start = 0, end = 0;
        friend bool operator==(const LayerSource&, const LayerSource&) = default;
    };
    std::array<std::optional<LayerSource>, 5> m_layerSources{};
    std::array<int, 5> m_layerDraws{};
    int m_gridDraws = 0;
    int m_lineBuilds = 0;
};


} // namespace relvo7::history::ui
