/*
 * Draws a push button's text word-wrapped and centred within fixed padding, and sizes the button
 * for roughly two lines of that text; sizeHint and paintEvent use the same flags and padding so
 * the measured and drawn text agree.
 */
#include "WrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace relvo7::params::ui {

namespace {
constexpr int kPadding = 6;
constexpr int kFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
} // namespace

WrapButton::WrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize WrapButton::sizeHint() const
{
    // Two lines of text in a width of about half the text.
    const QFontMetrics fm = fontMetrics();
    // Half the text's advance plus 24 px, never under 80: a text 200 px wide gives 100 + 24 = 124
    // px.
    const int width = qMax(fm.horizontalAdvance(text()) / 2 + 4 * kPadding, 80);
    const QRect r = fm.boundingRect(QRect(0, 0, width - 2 * kPadding, 1000), kFlags, text());
    return {width, r.height() + 2 * kPadding};
}

QSize WrapButton::minimumSizeHint() const { return sizeHint(); }

void WrapButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the frame; left in place, the label would also be drawn once unwrapped
    // under the wrapped text.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().adjusted(kPadding, 2, -kPadding, -2), kFlags, text());
}

} // namespace relvo7::params::ui
