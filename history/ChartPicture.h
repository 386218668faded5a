#pragma once
// The chart as a picture for reports: a band with the title, the relay and
// the span, the chart as shown (grid and the visible channel layers), then a
// line per channel (its colour, name and scale) and the span's summary.
// Saved as PNG or PDF (by the name's ending) through the one file-replacement
// helper; the database dialog also prints it. QtGui only, so `relvo7ctl db
// plot` makes the same picture without a window.
#include <QImage>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "ChartLayers.h"

namespace relvo7::history {

struct PictureChannel {
    QString name;  // "Wartość skuteczna prądu fazowego F1, iF1, A"
    QRgb colour = 0;
    QString scale; // "0 – 24.5"
};

struct ChartPictureContent {
    QString title, relay, span;
    std::vector<PictureChannel> channels; // the visible ones, channel order
    std::vector<QString> notes;           // summary lines
};

// `grid` and `layers` of one size; the channels of `visible` are laid over the grid.
QImage chartPicture(const QImage& grid, const ChartLayers& layers, const std::array<bool, kChannelCount>& visible,
                    const ChartPictureContent& content);

// Writes the picture to `path`: ".pdf" a PDF page holding it, anything else
// PNG. An empty string when written, else why not (UTF-8).
std::string saveChartPicture(const QImage& picture, const std::string& path);

} // namespace relvo7::history
