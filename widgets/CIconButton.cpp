/*
 * An icon-only button that draws a normal picture, an optional pressed one and a greyed-out one,
 * rendered from icon paths at the widget's device pixel ratio. SetIconPaths stores the paths and
 * resets the cached ratio, so the next paintEvent renders the pictures again; a change of screen
 * ratio does the same. Mouse events pass presses, releases, moves and leaves to m_model, and
 * changed repaints only when that call reports a change. paintEvent then picks the picture and a
 * one-pixel sink for the pressed, checked or disabled state. Tooltips are shown or hidden in
 * event, depending on SetTooltip.
 */
#include "CIconButton.h"

#include "IconResources.h"
#include "WidgetPaint.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>

CIconButton::CIconButton(QWidget* parent) : QAbstractButton(parent)
{
    // Tracking is on so moves without a button held still reach mouseMoveEvent.
    setMouseTracking(true);
    // paintEvent fills the whole rectangle with the background, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);
}

void CIconButton::SetIcon(int id, int width, int height, int pressedId, int pressedWidth, int pressedHeight)
{
    SetIconPaths(relvo7::icons::path(id), QSize(width, height),
                 pressedId ? relvo7::icons::path(pressedId) : QString(), QSize(pressedWidth, pressedHeight));
}

void CIconButton::SetIconPaths(const QString& path, QSize size, const QString& pressedPath, QSize pressedSize)
{
    m_path = path;
    m_size = size;
    m_pressedPath = pressedPath;
    // Without a pressed path, the pressed size is dropped so sizeHint ignores it.
    m_pressedSize = pressedPath.isEmpty() ? QSize() : pressedSize;
    // 0 never matches a real ratio, so the next paint renders the pictures again.
    m_dpr = 0;
    updateGeometry();
    update();
}

void CIconButton::SetBkColor(const QColor& colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
}

void CIconButton::SetButtonCursor(const QCursor& cursor)
{
    setCursor(cursor);
}

void CIconButton::SetTooltip(const QString& text, bool active)
{
    m_tooltip = text;
    m_tooltipActive = active;
    if (!active && QToolTip::isVisible())
        QToolTip::hideText();
}

QSize CIconButton::sizeHint() const
{
    const QSize s = m_size.expandedTo(m_pressedSize);
    // The larger of the two sizes plus a 4-pixel margin. For example, 24×24 and 26×20 give 26×24,
    // then 30×28. With no size set, the hint is 32×32.
    return s.isEmpty() ? QSize(32, 32) : s + QSize(4, 4);
}

void CIconButton::loadPictures()
{
    m_dpr = devicePixelRatioF();
    m_normal = relvo7::widgets::renderPicture(m_path, m_size, m_dpr);
    m_pressed = relvo7::widgets::renderPicture(m_pressedPath, m_pressedSize, m_dpr);
    // The disabled picture is derived from the normal one, so it follows any new icon.
    m_disabled = relvo7::widgets::disabledPicture(m_normal);
}

void CIconButton::changed(bool stateChanged)
{
    if (stateChanged)
        update();
}

void CIconButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        changed(m_model.press());
    QAbstractButton::mousePressEvent(event);
}

void CIconButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click arrives here instead of in mousePressEvent, so it is
    // handled the same way.
    if (event->button() == Qt::LeftButton)
        changed(m_model.press());
    QAbstractButton::mouseDoubleClickEvent(event);
}

void CIconButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        changed(m_model.release());
    QAbstractButton::mouseReleaseEvent(event);
}

void CIconButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool inside = rect().contains(event->position().toPoint());
    const bool held = event->buttons() & Qt::LeftButton;
    // Dragged out with the button held: the press is released visually, as the
    // click will not happen there either.
    changed(inside ? m_model.move(held) : m_model.leave());
    QAbstractButton::mouseMoveEvent(event);
}

void CIconButton::leaveEvent(QEvent* event)
{
    changed(m_model.leave());
    QAbstractButton::leaveEvent(event);
}

bool CIconButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_tooltipActive && !m_tooltip.isEmpty())
            QToolTip::showText(help->globalPos(), m_tooltip, this, rect());
        else
            QToolTip::hideText();
        // The event is consumed, so the base class shows no tooltip of its own.
        return true;
    }
    return QAbstractButton::event(event);
}

void CIconButton::paintEvent(QPaintEvent*)
{
    if (m_dpr != devicePixelRatioF())
        loadPictures();
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const QPixmap* picture = &m_normal;
    int shift = 0;
    // A checked button (the chart's active mouse tool) stays sunk in a frame.
    const bool checked = isCheckable() && isChecked();
    if (checked) {
        p.fillRect(rect().adjusted(1, 1, -1, -1), m_background.darker(125));
        p.setPen(QPen(m_background.darker(220), 1));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(QPen(m_background.lighter(150), 1));
        p.drawLine(rect().bottomLeft() + QPoint(1, 0), rect().bottomRight());
        p.drawLine(rect().topRight() + QPoint(0, 1), rect().bottomRight());
    }
    if (!isEnabled()) {
        picture = &m_disabled;
    } else if (checked) {
        shift = 1;
    } else if (m_model.pressed() || isDown()) {
        if (!m_pressed.isNull())
            picture = &m_pressed;
        shift = 1;
    } else {
        // Neither disabled, checked nor pressed: the shift comes from the model's offset.
        shift = m_model.offset();
    }
    if (!picture->isNull()) {
        // The pixmap holds device pixels, so dividing by its ratio gives logical size. For
        // example, 48×48 at ratio 2 gives 24×24.
        const QSize logical = (QSizeF(picture->size()) / picture->devicePixelRatio()).toSize();
        // The picture is centred, then moved right and down by the shift.
        p.drawPixmap((width() - logical.width()) / 2 + shift, (height() - logical.height()) / 2 + shift, *picture);
    }
    if (hasFocus()) {
        QPen pen(QColor(60, 60, 60), 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
