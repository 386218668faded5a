// journal: the relay's fault journal from the command line, as a list, as JSON,
// or as the same HTML report file the panel writes.
#include <cstdlib>
#include <ctime>
#include <iostream>

#include <QString>

#include "Connection.h"
#include "DeviceLink.h"
#include "FaultJournal.h"
#include "FileReplacement.h"
#include "Json.h"
#include "LinkOptions.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

// Writes the reason under the verb's name to standard error and returns ExitFailure, so each
// failing path ends in one return.
int fail(const std::string& reason) {
    std::cerr << "relvo7ctl journal: " << reason << "\n";
    return ExitFailure;
}

// Pads to `width` characters (not UTF-8 bytes: "przeciążeniem", "MΩ").
std::string padRight(const std::string& utf8, size_t width) {
    // Every byte that is not a UTF-8 continuation byte (10xxxxxx) starts a character: "MΩ" is
    // three bytes but two characters, so padding it to 5 adds three spaces. Longer text comes back
    // unshortened.
    size_t characters = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++characters;
    return utf8 + std::string(characters < width ? width - characters : 0, ' ');
}

// The report's time of writing: now, or SOURCE_DATE_EPOCH when set, so that
// a report can be reproduced byte for byte.
std::time_t reportTime() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long v = std::strtoll(epoch, &end, 10);
        // Only a whole, non-negative decimal number is taken; "12abc", "-5" or an empty value fall
        // back to the current time.
        if (end != epoch && *end == '\0' && v >= 0) return static_cast<std::time_t>(v);
    }
    return std::time(nullptr);
}

void printText(const panel::JournalData& d, uint32_t address) {
    std::cout << "RELVO-7 version " << d.version << ", address " << address << ", operating time "
              << panel::operatingTimeText(d.totalMinutes) << "\n";
    // When no readable entry is left, the table and its header are not printed.
    if (d.readableEntries() == 0) {
        std::cout << "the journal is empty\n";
        return;
    }
    std::cout << padRight("#", 3) << padRight("description", 54) << padRight("code", 6) << padRight("time", 16)
              << "value\n";
    int number = 0;
    for (const auto& e : d.entries) {
        // Entries with a negative code are skipped and number counts only printed entries, so the
        // numbering runs 1, 2, 3 without gaps.
        if (e.code < 0) continue;
        std::cout << padRight(std::to_string(++number), 3) << padRight(e.description, 54)
                  << padRight(std::to_string(e.code), 6) << padRight(e.timeText, 16) << e.valueText << "\n";
    }
}

void printJson(const panel::JournalData& d, uint32_t address) {
    std::cout << "{\"version\":" << d.version << ",\"address\":" << address
              << ",\"operatingMinutes\":" << d.totalMinutes
              << ",\"operatingTime\":" << jsonString(panel::operatingTimeText(d.totalMinutes))
              << ",\"ctFactor\":" << d.ctFactor << ",\"entries\":[";
    int number = 0;
    for (const auto& e : d.entries) {
        if (e.code < 0) continue;
        // number is still zero before the first printed entry, so a comma goes before every entry
        // but that one.
        std::cout << (number ? "," : "");
        std::cout << "{\"number\":" << ++number << ",\"code\":" << e.code
                  << ",\"description\":" << jsonString(e.description) << ",\"time\":" << jsonString(e.timeText)
                  << ",\"value\":" << jsonString(e.valueText) << "}";
    }
    std::cout << "]}\n";
}

int runJournal(const Args& args) {
    if (!args.positional().empty()) throw UsageError("journal takes no arguments");
    const LinkTarget target = linkTargetFromArgs(args);
    const auto out = args.value("--out");
    if (out && out->empty()) throw UsageError("--out needs a file name");

    std::string error;
    if (!openLink(target, error)) return fail(error);
    panel::RealLink link;
    const panel::IdentifyResult id = panel::identifyRelay(link, target.address, target.retries);
    panel::JournalReadResult read;
    // The journal is read only from a relay whose version was accepted; otherwise read keeps its
    // default and is never looked at.
    if (id.accepted)
        read = panel::readJournal(link, target.address, panel::sleepPause, {}, int(attemptsFor(target.retries)));
    // The link is closed before any outcome is reported, so each path after a successful open
    // leaves it closed.
    closeLink(target);

    if (!id.accepted) {
        // An answer whose version lies outside dll_nVerMinor to dll_nVerMajor and no answer at all
        // get different messages; lastResult tells what the last attempt returned.
        if (id.answered)
            return fail("the relay reports software version " + std::to_string(id.version) + ", outside the accepted " +
                        std::to_string(dll_nVerMinor) + " to " + std::to_string(dll_nVerMajor));
        return fail("no answer from the relay at address " + std::to_string(target.address) + " (" +
                    describeLinkResult(id.lastResult) + ")");
    }
    if (read.status == panel::JournalReadResult::Failed)
        return fail("the download failed: the read of register " + std::to_string(read.failedRegister) + " failed (" +
                    describeLinkResult(read.linkResult) + "); nothing was written");
    if (read.status == panel::JournalReadResult::Refused) {
        return fail("the relay's software version " + std::to_string(read.data.version) +
                    " keeps no fault journal (version " + std::to_string(panel::kJournalMinimumVersion) +
                    " or later)");
    }

    // The report is written before anything is printed, and a failed write returns at once, so no
    // list or JSON follows a report that could not be written.
    if (out) {
        const std::optional<std::string> templateBytes = panel::loadReportTemplate();
        if (!templateBytes) return fail("the report template is missing from this build");
        const std::time_t when = reportTime();
        std::tm local{};
        // localtime_r turns the time into this machine's local time, which fillReportTemplate puts
        // into the report.
        localtime_r(&when, &local);
        const std::string report = panel::fillReportTemplate(*templateBytes, read.data, target.address, local);
        // A nonzero result from writeReportFile is an error code, described together with the
        // target file name.
        if (const int e = panel::writeReportFile(QString::fromStdString(*out), report))
            return fail("cannot write " + *out + ": " + describeReplaceFailure(*out, e, kReadOnlyTargetEnglish));
    }
    if (args.flag("--json")) printJson(read.data, target.address);
    else printText(read.data, target.address);
    return ExitOk;
}

const VerbRegistrar journal({"journal", "journal [--out FILE.html] [--json]",
                             "the relay's fault journal (last five faults); --out writes the panel's HTML report",
                             {"--out"}, {}, true, runJournal});

} // namespace
} // namespace relvo7::cli
