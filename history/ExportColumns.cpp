// The export's columns from the link library's measured-quantity table.
#include <QString>

#include "DayFileExport.h"
#include "relvo7link.h"

namespace relvo7 {

ExportColumns measureExportColumns() {
    ExportColumns c;
    for (const auto& row : dll_nMeasureInfo) {
        const QString name = QString::fromUtf16(row.pszText) + QStringLiteral(", ") + QString::fromUtf16(row.pszUnit);
        c.names.push_back(name.toStdString());
        c.dividers.push_back(row.nDivider);
    }
    return c;
}

} // namespace relvo7
