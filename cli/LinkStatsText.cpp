/*
 * Renders a LinkStatisticsSnapshot two ways, as a line for people and as a JSON object, each built
 * by appending panel::format pieces to one string. Counts are cast to unsigned long long to match
 * %llu, and reply times are converted from microseconds to milliseconds.
 */
#include "LinkStatsText.h"

#include "Decoding.h"

namespace relvo7::cli {

namespace {
using panel::format;
// 2100 µs gives 2.1; the floating division keeps the fraction that integer milliseconds would
// drop.
double ms(std::chrono::microseconds t) { return static_cast<double>(t.count()) / 1000.0; }
unsigned long long n(uint64_t v) { return static_cast<unsigned long long>(v); }
} // namespace

std::string linkStatsLine(const panel::LinkStatisticsSnapshot& s) {
    std::string t = format("link: %llu transactions, %llu ok, %llu time-outs, %llu CRC errors, %llu exceptions",
                           n(s.transactions), n(s.successes), n(s.timeouts), n(s.crcErrors), n(s.exceptionReplies()));
    if (!s.exceptions.empty()) {
        t += " (";
        bool first = true;
        // The first flag puts ", " before every entry but the first, giving for example " (code 2:
        // 2, code 4: 1)".
        for (const auto& [code, count] : s.exceptions) {
            t += format("%scode %u: %llu", first ? "" : ", ", unsigned(code), n(count));
            first = false;
        }
        t += ")";
    }
    t += format(", %llu other errors", n(s.otherErrorCount()));
    if (!s.otherErrors.empty()) {
        t += " (";
        bool first = true;
        for (const auto& [code, count] : s.otherErrors) {
            t += format("%s%d: %llu", first ? "" : ", ", code, n(count));
            first = false;
        }
        t += ")";
    }
    // With no reply the timing figures mean nothing, so the line ends here; the JSON form instead
    // always writes replyMs with its count.
    if (s.replies == 0) return t + "; no replies";
    return t + format("; reply ms: last %.2f, mean %.2f, p99 %.2f, max %.2f", ms(s.lastReply), ms(s.meanReply),
                      ms(s.p99Reply), ms(s.maxReply));
}

std::string linkStatsJson(const panel::LinkStatisticsSnapshot& s) {
    std::string o = format("{\"transactions\":%llu,\"successes\":%llu,\"timeouts\":%llu,\"crcErrors\":%llu",
                           n(s.transactions), n(s.successes), n(s.timeouts), n(s.crcErrors));
    o += ",\"exceptions\":{";
    bool first = true;
    // Both maps are always written, as {} when empty, so a script finds the keys on every run; the
    // codes become quoted keys because JSON object keys are strings.
    for (const auto& [code, count] : s.exceptions) {
        o += format("%s\"%u\":%llu", first ? "" : ",", unsigned(code), n(count));
        first = false;
    }
    o += "},\"otherErrors\":{";
    first = true;
    for (const auto& [code, count] : s.otherErrors) {
        o += format("%s\"%d\":%llu", first ? "" : ",", code, n(count));
        first = false;
    }
    const double seconds = std::chrono::duration<double>(s.sinceReset).count();
    o += format("},\"seconds\":%.1f,\"replyMs\":{\"count\":%llu,\"last\":%.3f,\"mean\":%.3f,\"p99\":%.3f,\"max\":%.3f}}",
                seconds, n(s.replies), ms(s.lastReply), ms(s.meanReply), ms(s.p99Reply), ms(s.maxReply));
    return o;
}

} // namespace relvo7::cli
