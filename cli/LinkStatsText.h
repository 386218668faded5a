#pragma once
// The panel engine's link statistics as relvo7ctl prints them: one line for
// people (monitor, stats) and a JSON object for scripts.
#include <string>

#include "LinkStatistics.h"

namespace relvo7::cli {

// "link: 812 transactions, 806 ok, 4 time-outs, 0 CRC errors, 2 exceptions (code 2: 2), 0 other errors;
//  reply ms: last 2.1, mean 2.4, p99 6.3, max 9.8"
std::string linkStatsLine(const panel::LinkStatisticsSnapshot& s);
// {"transactions":812,"successes":806,"timeouts":4,"crcErrors":0,"exceptions":{"2":2},
//  "otherErrors":{},"seconds":10.0,"replyMs":{"count":808,"last":2.1,"mean":2.4,"p99":6.3,"max":9.8}}
std::string linkStatsJson(const panel::LinkStatisticsSnapshot& s);

} // namespace relvo7::cli
