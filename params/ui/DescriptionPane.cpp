/*
 * Paints the description area under the grid. showEntry stores the three strings and schedules a
 * repaint. paintEvent draws them top-down inside a 4-pixel margin: the name and the range line in
 * bold, each cut to one line, then the description wrapped with QTextLayout and trimmed to the
 * rows that remain. The constructor also sets the pane's height from sizeHint as its minimum.
 */
#include "DescriptionPane.h"

#include "ParameterGridModel.h"

#include <QPainter>
#include <QTextLayout>

namespace relvo7::params::ui {

namespace {
constexpr int kRows = 6;
constexpr int kLineGap = 2; // pixels after the name and the range line
constexpr int kMargin = 4;
} // namespace

DescriptionPane::DescriptionPane(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("description"));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, gridColours::descriptionBackground);
    p.setColor(QPalette::WindowText, gridColours::descriptionText);
    setPalette(p);
    setMinimumHeight(sizeHint().height());
}

QSize DescriptionPane::sizeHint() const
{
    // Example: a line spacing of 16 and a frame width of 1 give 16*6 + 2*4 + 2*2 + 2*1 = 110
    // pixels high, by 200 wide.
    return {200, fontMetrics().lineSpacing() * kRows + 2 * kMargin + 2 * kLineGap + 2 * frameWidth()};
}

void DescriptionPane::showEntry(const QString& name, const QString& rangeLine, const QString& description)
{
    m_name = name;
    m_range = rangeLine;
    m_description = description;
    update();
}

void DescriptionPane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.setPen(gridColours::descriptionText);
    QRect area = contentsRect().adjusted(kMargin, kMargin, -kMargin, -kMargin);

    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    for (const QString* line : {&m_name, &m_range}) {
        // An empty name stops painting, so a cleared pane shows only its frame; an empty range
        // line still takes up its line and gap.
        if (line->isEmpty() && line == &m_name)
            return;
        const QString shown = boldMetrics.elidedText(*line, Qt::ElideRight, area.width());
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        // Each bold line moves the top of the area down by the bold font's height plus 2 pixels.
        area.setTop(area.top() + boldMetrics.height() + kLineGap);
    }

    // The description, broken at word boundaries; the last line that fits is
    // cut with an ellipsis when more text follows.
    p.setFont(font());
    const QFontMetrics metrics(font());
    QString text = m_description;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            // Each wrapped line is cut out of the paragraph by its start and length and trimmed of
            // the space where it broke.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    // The number of rows left is (height + 1) / line spacing, at least 1. For example, 60 pixels
    // at a spacing of 16 gives 61/16 = 3 rows.
    const int room = qMax(1, (area.height() + 1) / metrics.lineSpacing());
    if (lines.size() > room) {
        lines = lines.mid(0, room);
        QString& last = lines.last();
        const QString ellipsis = QStringLiteral("…");
        // Characters are removed from the end of the last row until the row plus "…" fits the
        // width.
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > area.width())
            last.chop(1);
        last += ellipsis;
    }
    int y = area.top();
    for (const QString& line : lines) {
        p.drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   line);
        y += metrics.lineSpacing();
    }
}

} // namespace relvo7::params::ui
