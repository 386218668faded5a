#pragma once
// The link statistics as the panel shows them: the tooltip of the
// communication group's activity picture (1082), in Polish. UTF-8.
#include <string>

#include "LinkStatistics.h"

namespace relvo7::panel {

std::string linkStatisticsTooltip(const LinkStatisticsSnapshot& s);

} // namespace relvo7::panel
