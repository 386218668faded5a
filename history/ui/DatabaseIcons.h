#pragma once
// The database dialog's pictures, by their resource numbers: the chart and
// recorder buttons (32 x 32) and the chart's zoom cursor.
#include <QCursor>
#include <QString>

namespace relvo7::history::ui {

enum DatabaseIconId : int {
    IconZoom = 153,
    IconPanLeft = 154,
    IconPanRight = 155,
    IconRecord = 158,
    IconPause = 159,
    IconStop = 160,
    IconWholeDay = 167,
    IconZoomRectangle = 168,
    IconCursor = 169,
};

// ":/database/...svg" of a numbered picture; empty for an unknown number.
QString databaseIconPath(int id);
// The chart's zoom cursor (modes 2 and 4).
QCursor zoomCursor();

} // namespace relvo7::history::ui
