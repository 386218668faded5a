/*
 * Counts each link transaction by outcome under one mutex and, for answered ones, keeps reply-time
 * totals, a fixed-bound millisecond histogram and a fine log-linear microsecond histogram. record
 * is the writer. snapshot copies the counts under the lock and derives the mean and the 99th
 * percentile from the fine histogram. reset clears everything except the running count of resets.
 */
#include "LinkStatistics.h"

#include <algorithm>
#include <bit>

#include "relvo7link.h"

namespace relvo7::panel {

uint64_t LinkStatisticsSnapshot::exceptionReplies() const {
    uint64_t n = 0;
    for (const auto& [code, count] : exceptions) n += count;
    return n;
}

uint64_t LinkStatisticsSnapshot::otherErrorCount() const {
    uint64_t n = 0;
    for (const auto& [code, count] : otherErrors) n += count;
    return n;
}

// The exported histogram gets one slot per bound plus one for replies above the last bound.
LinkStatistics::LinkStatistics() : fine_(kFineBuckets, 0) {
    counts_.replyCounts.assign(kReplyTimeBoundsMs.size() + 1, 0);
    resetAt_ = std::chrono::steady_clock::now();
}

// Times of 0..31 us are their own bucket; larger times keep their top six bits. Example: 100 us
// has bit width 7, so shift 1, 100 >> 1 = 50, sub 18, bucket 32 + 32 + 18 = 82. Times beyond 2^31
// - 1 us are clamped into the last bucket, 863.
size_t LinkStatistics::fineBucket(uint64_t micros) {
    if (micros < kSub) return static_cast<size_t>(micros);
    const uint64_t top = (uint64_t{1} << (5 + kOctaves)) - 1;
    micros = std::min(micros, top);
    const int octave = std::bit_width(micros) - 1; // 5 .. 30
    const int shift = octave - 5;
    const uint64_t sub = (micros >> shift) - kSub; // 0 .. 31
    return kSub + static_cast<size_t>(shift) * kSub + static_cast<size_t>(sub);
}

// Largest time that lands in the bucket: bucket 82 gives shift 1, sub 18, (32 + 18 + 1) * 2 - 1 =
// 101, so it holds 100 and 101 us.
uint64_t LinkStatistics::fineUpperBound(size_t bucket) {
    if (bucket < kSub) return bucket;
    const size_t shift = (bucket - kSub) / kSub;
    const uint64_t sub = (bucket - kSub) % kSub;
    return ((kSub + sub + 1) << shift) - 1;
}

void LinkStatistics::reset() {
    std::lock_guard lock(mutex_);
    // The reset count is carried over the clear, so it counts resets since construction.
    const uint64_t resets = counts_.resets + 1;
    counts_ = LinkStatisticsSnapshot{};
    counts_.replyCounts.assign(kReplyTimeBoundsMs.size() + 1, 0);
    counts_.resets = resets;
    std::fill(fine_.begin(), fine_.end(), 0);
    resetAt_ = std::chrono::steady_clock::now();
}

void LinkStatistics::record(int result, uint32_t exceptionCode, std::chrono::microseconds elapsed) {
    const auto micros = static_cast<uint64_t>(std::max<int64_t>(0, elapsed.count()));
    std::lock_guard lock(mutex_);
    ++counts_.transactions;
    bool answered = false;
    if (result > 0) {
        ++counts_.successes;
        answered = true;
    } else if (result == MODBUS_ERR_TIMEOUT) {
        ++counts_.timeouts;
    } else if (result == MODBUS_ERR_CRC) {
        ++counts_.crcErrors;
    } else if (result == MODBUS_ERR_EXCEPTION) {
        ++counts_.exceptions[exceptionCode];
        answered = true;
    } else {
        ++counts_.otherErrors[result];
    }
    // Timeouts, CRC and other errors count as transactions but leave every reply-time figure
    // untouched.
    if (!answered) return;

    ++counts_.replies;
    counts_.lastReply = std::chrono::microseconds(micros);
    counts_.maxReply = std::max(counts_.maxReply, counts_.lastReply);
    counts_.totalReply += counts_.lastReply;
    ++fine_[fineBucket(micros)];
    size_t coarse = 0;
    // Strictly greater: exactly 1000 us lands in the 1 ms slot, 1500 us in the 2 ms slot, anything
    // above 10 s in the last slot.
    while (coarse < kReplyTimeBoundsMs.size() && static_cast<double>(micros) > kReplyTimeBoundsMs[coarse] * 1000.0)
        ++coarse;
    ++counts_.replyCounts[coarse];
}

LinkStatisticsSnapshot LinkStatistics::snapshot() const {
    std::lock_guard lock(mutex_);
    LinkStatisticsSnapshot s = counts_;
    s.sinceReset = std::chrono::steady_clock::now() - resetAt_;
    if (s.replies == 0) return s;
    s.meanReply = std::chrono::microseconds(s.totalReply.count() / static_cast<int64_t>(s.replies));
    // Nearest rank: the smallest time that at least 99 % of the replies stay within.
    const uint64_t rank = (s.replies * 99 + 99) / 100;
    uint64_t seen = 0;
    for (size_t b = 0; b < fine_.size(); ++b) {
        seen += fine_[b];
        if (seen >= rank) {
            s.p99Reply = std::min(std::chrono::microseconds(static_cast<int64_t>(fineUpperBound(b))), s.maxReply);
            break;
        }
    }
    return s;
}

} // namespace relvo7::panel
