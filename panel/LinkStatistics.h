#pragma once
// Link statistics of one connection: what an engineer chasing a flaky RS-485
// line or a busy network wants to see instead of a red activity picture.
// The panel engine counts every Modbus transaction it makes (polling thread,
// identification, motor commands) through StatisticsLink and starts again at
// each connect; the panel's tooltip, relvo7ctl monitor/stats and exporters
// read a snapshot from any thread. Headless, std:: only.
//
// Reply times are measured by the caller around the whole link call (queue
// wait included), and only for transactions the relay answered: successes and
// exception replies. The 99th percentile comes from a log-linear histogram
// whose buckets are 1/32 of an octave wide, so it is exact to about 3 %.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace relvo7::panel {

struct LinkStatisticsSnapshot {
    using Micros = std::chrono::microseconds;

    uint64_t transactions = 0; // every read and write the link was asked for
    uint64_t successes = 0;    // read: data bytes returned; write: echoed
    uint64_t timeouts = 0;     // MODBUS_ERR_TIMEOUT
    uint64_t crcErrors = 0;    // MODBUS_ERR_CRC
    std::map<uint32_t, uint64_t> exceptions; // exception code -> replies (MODBUS_ERR_EXCEPTION)
    std::map<int, uint64_t> otherErrors;     // any other result code -> transactions

    uint64_t replies = 0;      // reply times measured (successes + exception replies)
    Micros lastReply{0};
    Micros meanReply{0};
    Micros p99Reply{0};
    Micros maxReply{0};
    Micros totalReply{0};      // sum of the measured reply times

    // Reply-time histogram on fixed bounds (kReplyTimeBounds), for exporters:
    // replyCounts[i] replies took at most kReplyTimeBounds[i] and more than
    // the bound before it; the last entry counts those above every bound.
    std::vector<uint64_t> replyCounts;

    std::chrono::steady_clock::duration sinceReset{0}; // age of these figures
    uint64_t resets = 0;       // connects counted so far in this process

    uint64_t exceptionReplies() const;
    uint64_t otherErrorCount() const;
    uint64_t failures() const { return transactions - successes; }
};

// Upper bounds of the exported reply-time histogram (ms): 1, 2, 5 ... 5000.
inline constexpr std::array<double, 13> kReplyTimeBoundsMs{1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

class LinkStatistics {
public:
    LinkStatistics();

    // Start again (the engine calls it when a transport is opened).
    void reset();
    // One transaction: its link result (> 0 success), the exception code the
    // relay sent (only read when result is MODBUS_ERR_EXCEPTION) and the time
    // the call took.
    void record(int result, uint32_t exceptionCode, std::chrono::microseconds elapsed);

    LinkStatisticsSnapshot snapshot() const;

private:
    // Fine histogram: 0..31 us one bucket each, then 32 buckets per octave up
    // to 2^31 us (about 36 minutes, far beyond any reply time-out).
    static constexpr int kSub = 32;
    static constexpr int kOctaves = 26;
    static constexpr size_t kFineBuckets = kSub + kOctaves * kSub;
    static size_t fineBucket(uint64_t micros);
    static uint64_t fineUpperBound(size_t bucket);

    mutable std::mutex mutex_;
    LinkStatisticsSnapshot counts_; // sinceReset unused here
    std::chrono::steady_clock::time_point resetAt_;
    std::vector<uint64_t> fine_;
};

} // namespace relvo7::panel
