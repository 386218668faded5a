#pragma once
// The relay's fault journal: reading its five entries with the header values
// (pointer, version, operating time, current-transformer setting), turning
// each entry into the report's texts, and filling the HTML report template.
// Used by the FaultJournalThread (FaultJournalThread.h) and relvo7ctl journal;
// no window, no thread of its own.
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "ConnectionSettings.h"
#include "DeviceLink.h"

namespace relvo7::panel {

inline constexpr uint32_t kJournalPointerRegister = 147;
inline constexpr uint32_t kOperatingTimeRegister = 98; // 98 high word, 99 low word: minutes
inline constexpr uint32_t kCtRegister = 150;           // 150 tPt, 151 tnt
inline constexpr uint32_t kJournalFirstRegister = 243; // five entries of four registers
inline constexpr int kJournalEntryCount = 5;
inline constexpr uint32_t kJournalMinimumVersion = 15;
inline constexpr uint16_t kJournalNoValue = 10000;
inline constexpr uint32_t kJournalNoTime = 5000000;
inline constexpr int kJournalCodeLimit = 40; // codes from here on are empty slots
inline constexpr std::chrono::milliseconds kJournalReadPause{30};

// One entry as the report lists it. Texts are UTF-8.
struct JournalEntry {
    int code = -1; // -1: the entry could not be read or is empty, and is left out
    std::string description;
    std::string timeText;
    std::string valueText;
};

struct JournalData {
    uint32_t version = 0;      // as read at the download (slot 5)
    uint32_t totalMinutes = 0; // operating time (slot 7)
    uint32_t pointer = 0;
    int ctFactor = 1;
    std::array<JournalEntry, kJournalEntryCount> entries; // in reading = report order
    int readableEntries() const;
};

// First registers of the five entries in reading order: from pointer + 1,
// wrapping at 5, so the entry at the pointer comes last. A pointer outside
// 0..4 starts at the first entry.
std::array<uint32_t, kJournalEntryCount> journalReadOrder(uint32_t pointer);

// Texts of one entry.
std::string journalDescription(int code);
std::string journalValueText(int code, uint16_t value, int ctFactor);
std::string journalTimeText(uint32_t totalMinutes, uint32_t stamp);
std::string operatingTimeText(uint32_t totalMinutes);
// An entry from its four registers (code, value, stamp high, stamp low).
JournalEntry decodeJournalEntry(const std::array<uint16_t, 4>& registers, uint32_t totalMinutes, int ctFactor);

// How the download waits between reads, and how it learns it should stop.
using JournalPause = std::function<void(std::chrono::milliseconds)>;
using JournalStop = std::function<bool()>;
void sleepPause(std::chrono::milliseconds ms);

// The reads of the download on an open link, in the relay's order: pointer,
// version, operating time, CT setting, then the five entries, each followed
// by a 30 ms pause. A version below 15 refuses the download. A read is made
// up to `attempts` times (the connection's retries); one whose attempts all
// fail (the relay stops answering, or answers with an exception) fails the
// whole download at once: a report built on defaults would state a wrong
// operating time, a wrong factor or a journal with entries missing. Entries
// whose code marks an empty slot are left out.
struct JournalReadResult {
    enum Status { Ok, Refused, Failed, Stopped } status = Ok;
    JournalData data;
    uint32_t failedRegister = 0; // Failed: the first register of the read that failed
    int linkResult = 0;          // Failed: what the link library returned for it
};
JournalReadResult readJournal(DeviceLink& link, uint32_t deviceAddress, const JournalPause& pause,
                              const JournalStop& stop = {}, int attempts = 1);

// The download's own connection when the panel is not polling: opened from
// the settings without touching the library's time-out, identified as the
// panel's connect does (IdentifyDevice), and closed again.
bool openJournalConnection(DeviceLink& link, const ConnectionSettings& settings);
void closeJournalConnection(DeviceLink& link, const ConnectionSettings& settings);

// The report: the template's bytes with the eight slots filled (8-bit text).
// `when` is the local time the report is written at.
std::string fillReportTemplate(std::string_view templateBytes, const JournalData& data, uint32_t deviceAddress,
                               const std::tm& when);
// One table row of slot 8, numbered from 1.
std::string journalReportRow(int number, const JournalEntry& entry);
// The template from the program's resources; nothing when it is missing.
std::optional<std::string> loadReportTemplate();

// Writes the report beside its final name and renames it at the end, so a
// failed write leaves no partial file and an old report stays whole; a
// read-only file is not replaced. 0 or the errno.
int writeReportFile(const QString& path, const std::string& bytes);

} // namespace relvo7::panel
