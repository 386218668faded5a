#pragma once
// Interim per-relay link figures for the exporter, shaped like the panel's
// link statistics so the metric text reads the same fields.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace relvo7::exporter {

inline constexpr std::array<double, 13> kReplyTimeBoundsMs{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

struct LinkCountersSnapshot {
    uint64_t transactions = 0, successes = 0, timeouts = 0, crcErrors = 0;
    std::map<uint32_t, uint64_t> exceptions;
    std::map<int, uint64_t> otherErrors;
    uint64_t replies = 0;
    std::chrono::microseconds totalReply{0};
    std::vector<uint64_t> replyCounts = std::vector<uint64_t>(kReplyTimeBoundsMs.size() + 1, 0);
};

class LinkCounters {
public:
    void record(int result, uint32_t exceptionCode, std::chrono::microseconds elapsed);
    LinkCountersSnapshot snapshot() const;

private:
    mutable std::mutex mutex_;
    LinkCountersSnapshot counts_;
};

} // namespace relvo7::exporter
