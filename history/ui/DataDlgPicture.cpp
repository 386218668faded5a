// CDataDlg's chart as a picture: saved as PNG or PDF, or printed through
// Qt's print dialog. The picture is the chart as shown (the channels shown,
// the view) with the title, the relay, the day or span and the summary.
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "BrowserTexts.h"
#include "CDataDlg.h"
#include "CGraphMix.h"
#include "FileDialogs.h"
#include "Prompt.h"
#include "QuantityChoice.h"
#include "SpanDates.h"
#include "SpanTexts.h"
#include "relvo7link.h"
#include "settings/SettingsStore.h"

namespace relvo7::history::ui {

namespace {
QString t(const char* utf8) { return QString::fromUtf8(utf8); }
QString u8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The relay as the profile names it: its address and the link.
QString relayText() {
    // Read from the stored settings on each call.
    const SettingsRecord& s = Settings();
    const QString port = QString::fromUtf16(s.szPortName);
    QString link = port;
    if (port.contains(QStringLiteral("TCP"), Qt::CaseInsensitive))
        link = QStringLiteral("%1.%2.%3.%4:%5")
                   .arg(s.nIpAddress >> 24)
                   .arg((s.nIpAddress >> 16) & 0xFF)
                   .arg((s.nIpAddress >> 8) & 0xFF)
                   .arg(s.nIpAddress & 0xFF)
                   .arg(s.nTcpPort);
    // Only the low byte of the device address is shown.
    return QStringLiteral("RELVO-7, adres %1, %2").arg(s.nDeviceAddress & 0xFF).arg(link);
}
} // namespace

ChartPictureContent CDataDlg::pictureContent() const {
    ChartPictureContent c;
    c.title = t(kTitle);
    c.relay = t(kPictureRelay).arg(relayText());
    // A span uses the span caption; a single day shows its date and, in brackets, its file name.
    c.span = m_spanShown ? spanCaption() : t(kPictureDay).arg(u8(dateText(m_loaded.date())) + QStringLiteral(" (") +
                                                             u8(m_loaded.fileName()) + QLatin1Char(')'));
    // The span's own quantities apply only while a span is both shown and loaded; otherwise the
    // dialog's current choice applies.
    const ChannelQuantities q = m_spanShown && m_span ? m_span->quantities() : quantities();
    for (size_t k = 0; k < 5; ++k) {
        // Channels with no valid quantity, or hidden on the chart, are left out of the legend.
        if (q[k] < 0 || q[k] >= kDayFileValueCount || !m_chart->channelVisible(int(k) + 1)) continue;
        const _tagSTRUCT_MEASURE_INFO& m = dll_nMeasureInfo[q[k]];
        // A zero divider is read as 1, so the division stays defined.
        const double divider = m.nDivider != 0 ? m.nDivider : 1;
        // The lower bound is written as a negative magnitude: a minimum of 500, maximum 2000 and
        // divider 10 give -50 … 200, with 'g' keeping six significant digits.
        const QString scale = QStringLiteral("%1 … %2")
                                  .arg(-std::abs(m_scales.minima[k]) / divider, 0, 'g', 6)
                                  .arg(m_scales.maxima[k] / divider, 0, 'g', 6);
        c.channels.push_back({u8(quantityChoiceText(m)), m_chart->channelColor(int(k) + 1), scale});
    }
    for (const std::string& note : m_summaryNotes) c.notes.push_back(u8(note));
    return c;
}

QString CDataDlg::SaveChartPicture(const QString& path) {
    // Returns the error text from saveChartPicture, empty on success; SaveChartPictureAs relies on
    // that.
    return u8(saveChartPicture(m_chart->picture(pictureContent()), path.toStdString()));
}

void CDataDlg::SaveChartPictureAs() {
    QString filter;
    const QString path = fileDialogs().saveFileName(
        {t(kSavePictureCaption), m_exportFolder.isEmpty() ? UserDocumentsFolder() : m_exportFolder,
         t(kSavePictureFilter), QStringLiteral("png"), &filter});
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    const QString error = SaveChartPicture(path);
    if (!error.isEmpty()) prompt().ask({t(kCaptionError), error, PromptIcon::Warning, PromptOk, PromptOk});
}

void CDataDlg::PrintChart() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
    const QImage picture = m_chart->picture(pictureContent());
    QPainter p(&printer);
    const QRect page = p.viewport();
    QSize size = picture.size();
    // The picture is scaled to fit the page and keep its shape: 800×600 on a 6000×4000 page
    // becomes 5333×4000.
    size.scale(page.size(), Qt::KeepAspectRatio);
    p.setViewport(page.x(), page.y(), size.width(), size.height());
    // The window in picture pixels maps onto that viewport, so the image is drawn at its own size
    // and the painter scales it.
    p.setWindow(picture.rect());
    p.drawImage(0, 0, picture);
}

} // namespace relvo7::history::ui
