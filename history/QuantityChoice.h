#pragma once
// The text of a measured quantity in the chart's channel choosers and in
// pictures: "text, code, unit", leaving out the parts the table leaves empty
// ("Grzanie, %" rather than "Grzanie, , %").
#include <string>

#include "relvo7link.h"

namespace relvo7::history {

std::string quantityChoiceText(const _tagSTRUCT_MEASURE_INFO& quantity);

} // namespace relvo7::history
