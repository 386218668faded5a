/*
 * Builds the Polish multi-line tooltip from a snapshot: the counters, each exception code and
 * other result code after its total, then the reply times in milliseconds with two decimals, or a
 * single no-reply line when nothing was measured.
 */
#include "LinkStatisticsText.h"

#include "Decoding.h"

namespace relvo7::panel {

namespace {
double ms(std::chrono::microseconds t) { return static_cast<double>(t.count()) / 1000.0; }
// Widens counts for the %llu conversions.
unsigned long long n(uint64_t v) { return static_cast<unsigned long long>(v); }
} // namespace

std::string linkStatisticsTooltip(const LinkStatisticsSnapshot& s) {
    std::string t = "Statystyka łącza (od podłączenia)\n";
    t += format("Transakcje: %llu\n", n(s.transactions));
    t += format("Udane: %llu\n", n(s.successes));
    t += format("Przekroczenia czasu: %llu\n", n(s.timeouts));
    t += format("Błędy CRC: %llu\n", n(s.crcErrors));
    t += format("Odpowiedzi z wyjątkiem: %llu", n(s.exceptionReplies()));
    for (const auto& [code, count] : s.exceptions) t += format(", kod %u: %llu", unsigned(code), n(count));
    t += format("\nInne błędy: %llu", n(s.otherErrorCount()));
    for (const auto& [code, count] : s.otherErrors) t += format(", wynik %d: %llu", code, n(count));
    // Without measured replies every time is zero, so one line replaces them.
    if (s.replies == 0) return t + "\nCzas odpowiedzi: brak odpowiedzi";
    t += format("\nCzas odpowiedzi [ms]: ostatni %.2f, średni %.2f, 99%% %.2f, najdłuższy %.2f", ms(s.lastReply),
                ms(s.meanReply), ms(s.p99Reply), ms(s.maxReply));
    return t;
}

} // namespace relvo7::panel
