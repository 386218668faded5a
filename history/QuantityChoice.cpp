/*
 * Joins a quantity's text, code and unit with ", " into one std::string, skipping any part that is
 * null or empty.
 */
#include "QuantityChoice.h"

#include <QString>

namespace relvo7::history {

std::string quantityChoiceText(const _tagSTRUCT_MEASURE_INFO& m) {
    QString text;
    for (const char16_t* part : {m.pszText, m.pszCode, m.pszUnit}) {
        const QString p = part ? QString::fromUtf16(part) : QString();
        // Skipping before adding the separator means a missing middle part never leaves an empty
        // field such as "a, , b".
        if (p.isEmpty()) continue;
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += p;
    }
    return text.toStdString();
}

} // namespace relvo7::history
