#pragma once
// The Prometheus text exposition (format 0.0.4) of the exporter's relays:
// every measured quantity in base units (amperes, volts, celsius, watts,
// volt-amperes, hertz, ohms, seconds, ratios) labelled with the relay's name
// and the quantity's code, heating as a ratio, relay states, one series per
// listed alarm, the device version, reachability (relvo7_up) and the panel's
// link statistics (panel/LinkStatistics.h) as _total counters and a
// reply-time histogram. A relay that is down
// shows only its reachability, identity and link figures, so no stale value
// is stored as current. Pure: snapshots in, text out.
#include <string>
#include <vector>

#include "PlantPoller.h"

namespace relvo7::exporter {

std::string metricsText(const std::vector<RelayStatus>& relays);

// A label value escaped for the text format: backslash, double quote, newline.
std::string escapeLabelValue(const std::string& value);

} // namespace relvo7::exporter
