/*
 * Builds the report picture and writes it to disk. chartPicture stacks three bands on a white RGB
 * image: a header with a bold 18 px title and two 13 px lines for relay and span, then the grid
 * with each visible channel layer laid over it at the same offset, then a footer with one swatch
 * line per channel and one line per note. Band heights come from the content, so the image height
 * grows with the channel and note counts. saveChartPicture encodes the whole picture in memory, as
 * PDF or PNG, before handing the bytes to replaceFileContents.
 */
#include "ChartPicture.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include "FileReplacement.h"

namespace relvo7::history {

namespace {
constexpr int kMargin = 8;
constexpr int kLine = 18;
} // namespace

QImage chartPicture(const QImage& grid, const ChartLayers& layers, const std::array<bool, kChannelCount>& visible,
                    const ChartPictureContent& c) {
    // Header height is 8 + 26 + 2·18 + 8 = 78 px: the title row and two text lines between the
    // margins.
    const int header = kMargin + 26 + 2 * kLine + kMargin;
    // For example, three channels and two notes give a footer of 8 + 18·5 + 8 = 106 px.
    const int footer = kMargin + kLine * static_cast<int>(c.channels.size() + c.notes.size()) + kMargin;
    QImage picture(grid.width(), header + grid.height() + footer, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    const int width = picture.width() - 2 * kMargin;
    p.drawText(QRect(kMargin, kMargin, width, 26), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, c.title);
    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(kMargin, kMargin + 26, width, kLine), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               c.relay);
    p.drawText(QRect(kMargin, kMargin + 26 + kLine, width, kLine), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               c.span);
    p.drawImage(0, header, grid);
    for (int k = 0; k < kChannelCount; ++k)
        if (visible[static_cast<size_t>(k)]) p.drawImage(0, header, layers.layer(k));
    int y = header + grid.height() + kMargin;
    for (const PictureChannel& ch : c.channels) {
        // The swatch is 28 px wide and 10 px tall, 4 px in from the top and bottom of the 18 px
        // line.
        p.fillRect(QRect(kMargin, y + 4, 28, kLine - 8), QColor::fromRgb(ch.colour));
        p.setPen(Qt::black);
        p.drawText(QRect(kMargin + 36, y, width - 36, kLine), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   ch.name + QStringLiteral("   ") + ch.scale);
        y += kLine;
    }
    for (const QString& note : c.notes) {
        p.drawText(QRect(kMargin, y, width, kLine), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, note);
        y += kLine;
    }
    return picture;
}

std::string saveChartPicture(const QImage& picture, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The ending is compared case-insensitively, so "a.PDF" gives a PDF; names shorter than four
    // characters go to PNG.
    const bool pdf = path.size() >= 4 && QString::fromStdString(path.substr(path.size() - 4)).toLower() == ".pdf";
    if (pdf) {
        // One page the picture's shape, the picture at 150 dots an inch.
        QPdfWriter writer(&buffer);
        writer.setResolution(150);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Page size in millimetres from pixels at 150 dpi: a 1500 px wide picture is 10 in, which
        // is 254 mm.
        writer.setPageSize(QPageSize(QSizeF(picture.width() / 150.0 * 25.4, picture.height() / 150.0 * 25.4),
                                     QPageSize::Millimeter));
        writer.setTitle(QStringLiteral("RELVO-7"));
        QPainter p(&writer);
        p.drawImage(QRect(0, 0, writer.width(), writer.height()), picture);
        p.end();
    } else if (!picture.save(&buffer, "PNG")) {
        return "the picture could not be encoded";
    }
    buffer.close();
    // An encoding failure returns before this call, so the target file is only replaced once the
    // encoded bytes are complete.
    const int error = replaceFileContents(path, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return error == 0 ? std::string() : describeReplaceFailure(path, error);
}

} // namespace relvo7::history
