/*
 * Counts Modbus transaction outcomes under one mutex; snapshot copies the whole set for a reader.
 */
#include "LinkCounters.h"

#include "relvo7link.h"

namespace relvo7::exporter {

void LinkCounters::record(int result, uint32_t exceptionCode, std::chrono::microseconds elapsed) {
    std::lock_guard lock(mutex_);
    ++counts_.transactions;
    bool answered = result > 0;
    if (result > 0) ++counts_.successes;
    else if (result == MODBUS_ERR_TIMEOUT) ++counts_.timeouts;
    else if (result == MODBUS_ERR_CRC) ++counts_.crcErrors;
    else if (result == MODBUS_ERR_EXCEPTION) { ++counts_.exceptions[exceptionCode]; answered = true; }
    else ++counts_.otherErrors[result];
    // An exception reply still came from the relay, so it is timed like a success.
    if (!answered) return;
    ++counts_.replies;
    counts_.totalReply += elapsed;
    const double ms = elapsed.count() / 1000.0;
    size_t i = 0;
    while (i < kReplyTimeBoundsMs.size() && ms > kReplyTimeBoundsMs[i]) ++i;
    ++counts_.replyCounts[i];
}

LinkCountersSnapshot LinkCounters::snapshot() const {
    std::lock_guard lock(mutex_);
    return counts_;
}

} // namespace relvo7::exporter
