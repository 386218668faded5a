/*
 * Maps the database dialog's numbered pictures to SVG resource paths and draws the chart's zoom
 * cursor from an SVG resource. Both entry points first register the compiled-in resource bundle,
 * once per process, so that the ":/database/" paths resolve before anything is loaded from them.
 */
#include "DatabaseIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <mutex>

static void initDatabaseIcons() {
    static std::once_flag once;
    // std::call_once makes the registration happen a single time, even when the first calls come
    // from several threads at once.
    std::call_once(once, [] { Q_INIT_RESOURCE(database_icons); });
}

namespace relvo7::history::ui {

QString databaseIconPath(int id) {
    initDatabaseIcons();
    switch (id) {
    case IconZoom: return QStringLiteral(":/database/db_zoom.svg");
    case IconPanLeft: return QStringLiteral(":/database/db_pan_left.svg");
    case IconPanRight: return QStringLiteral(":/database/db_pan_right.svg");
    case IconRecord: return QStringLiteral(":/database/db_record.svg");
    case IconPause: return QStringLiteral(":/database/db_pause.svg");
    case IconStop: return QStringLiteral(":/database/db_stop.svg");
    case IconWholeDay: return QStringLiteral(":/database/db_whole_day.svg");
    case IconZoomRectangle: return QStringLiteral(":/database/db_zoom_rect.svg");
    case IconCursor: return QStringLiteral(":/database/db_cursor.svg");
    // A number outside the enum, such as 156, yields an empty path rather than a wrong picture.
    default: return {};
    }
}

QCursor zoomCursor() {
    initDatabaseIcons();
    QPixmap picture(24, 24);
    // The pixmap starts transparent, so anything the SVG leaves undrawn stays see-through around
    // the cursor.
    picture.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/database/db_zoom_cursor.svg"));
    QPainter p(&picture);
    svg.render(&p);
    // Painting is ended before the pixmap is handed to QCursor.
    p.end();
    return QCursor(picture, 9, 9); // the lens' centre
}

} // namespace relvo7::history::ui
