/*
 * Reads the relay's fault journal over a DeviceLink and turns it into an 8-bit report. readJournal
 * reads the header registers first and then the five entries in journalReadOrder. Each entry is
 * decoded by decodeJournalEntry, which builds its texts from the link library's alarm table.
 * fillReportTemplate copies the template bytes and replaces each marker with the text of the slot
 * number that follows it. slotText builds those texts, with slot 8 made of journalReportRow rows.
 * All report text passes through reportText, which converts it to Windows-1250 and caps its
 * length.
 */
#include "FaultJournal.h"

#include <charconv>
#include <mutex>
#include <thread>

#include <QFile>

#include "Connection.h"
#include "Cp1250.h"
#include "Decoding.h"
#include "FileReplacement.h"
#include "JournalTexts.h"
#include "relvo7link.h"

// The template is compiled into this static library; naming it here keeps it linked.
static void initReportResource() { Q_INIT_RESOURCE(report); }

namespace relvo7::panel {

namespace {

// Codes 32..39 pass the relay's range but name no alarm row.
constexpr const char* kUnknownCode = "Nieznany kod awarii";
constexpr size_t kMaxEntryText = 127; // bytes of 8-bit text kept per report text
constexpr uint8_t kMarker[6] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const char* const kTemplateResource = ":/report/ReportTemplate.bin";

// "%.1f" without the process locale: the report reads 24.5 on every desktop.
std::string oneDecimal(double value) {
    char buffer[64];
    // Fixed notation with precision 1 rounds the value, so 24.46 becomes "24.5". to_chars writes
    // no terminator, so the string is built from the range up to r.ptr.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, r.ptr);
}

uint32_t wordPair(const uint8_t* data) {
    // The first register is the high word: registers 1 and 500 give 65536 + 500 = 66036.
    return static_cast<uint32_t>(registerAt(data, 0)) * 65536u + registerAt(data, 1);
}

std::string reportText(const std::string& utf8) {
    std::string s = utf8ToCp1250(utf8);
    // Windows-1250 uses one byte per character, so the cap counts characters and never splits one.
    if (s.size() > kMaxEntryText) s.resize(kMaxEntryText);
    return s;
}

std::string slotText(int slot, const JournalData& data, uint32_t deviceAddress, const std::tm& when) {
    switch (slot) {
    case 1: return reportText(text::kJournalTitle);
    case 2:
        // std::tm counts months from 0 and years from 1900, hence the +1 and +1900.
        return format(text::kJournalDateFormat, unsigned(when.tm_mday), unsigned(when.tm_mon + 1),
                      unsigned(when.tm_year + 1900));
    case 3: return format(text::kJournalClockFormat, unsigned(when.tm_hour), unsigned(when.tm_min), unsigned(when.tm_sec));
    case 4: return reportText(text::kJournalDeviceName);
    case 5: return format("%u", data.version);
    case 6: return format("%u", deviceAddress);
    case 7: return operatingTimeText(data.totalMinutes);
    case 8: {
        std::string rows;
        int number = 0;
        for (const JournalEntry& e : data.entries)
            if (e.code >= 0) rows += journalReportRow(++number, e);
        return rows;
    }
    // A slot number outside 1..8 is replaced by nothing, so its marker simply disappears from the
    // report.
    default: return {};
    }
}

} // namespace

int JournalData::readableEntries() const {
    int n = 0;
    // The comparison adds 1 for each entry with a code of 0 or more.
    for (const auto& e : entries) n += e.code >= 0;
    return n;
}

std::array<uint32_t, kJournalEntryCount> journalReadOrder(uint32_t pointer) {
    std::array<uint32_t, kJournalEntryCount> order{};
    uint32_t j = pointer;
    for (auto& first : order) {
        // Example: pointer 2 visits j = 3, 4, 0, 1, 2, giving registers 255, 259, 243, 247, 251.
        ++j;
        if (j >= kJournalEntryCount) j = 0; // also a pointer outside 0..4
        first = kJournalFirstRegister + 4 * j;
    }
    return order;
}

std::string journalDescription(int code) {
    if (code < 0 || code >= kJournalCodeLimit) return {};
    if (code >= RELVO7_ERR_INFO_COUNT) return kUnknownCode;
    return toUtf8(dll_nErrInfo[code].pszText);
}

std::string journalValueText(int code, uint16_t value, int ctFactor) {
    if (value == kJournalNoValue) return text::kJournalNoValue;
    // A code outside the table has no unit or divider, so the raw number is shown.
    if (code < 0 || code >= RELVO7_ERR_INFO_COUNT) return format("%d", int(value));
    const _tagSTRUCT_ERR_INFO& row = dll_nErrInfo[code];
    const std::string unit = toUtf8(row.pszUnit);
    if (row.nDivider < 1) return format("%d %s", int(value), unit.c_str());
    // Example: value 245 with divider 10 reads "24.5". If the code takes the CT factor and that
    // factor is 40, it reads 245 * 40 / 10 = "980.0".
    const double factor = alarmValueTakesCt(code) ? ctFactor : 1;
    return oneDecimal(value * factor / row.nDivider) + " " + unit;
}

std::string journalTimeText(uint32_t totalMinutes, uint32_t stamp) {
    if (stamp >= kJournalNoTime) return text::kJournalNoTime;
    // The unsigned difference is read as signed: 1000 - 875 gives 125, while a stamp above the
    // total gives a negative number.
    const auto ago = static_cast<int32_t>(totalMinutes - stamp);
    // A stamp later than the operating time (a counter set back) has no
    // meaningful distance; shown as unknown rather than as a wrapped number.
    if (ago < 0) return text::kJournalNoTime;
    // 125 minutes passes 2 and 5 to the format; the subtraction is the remainder of dividing by
    // 60.
    return format(text::kJournalTimeFormat, unsigned(ago / 60), unsigned(ago - 60 * (ago / 60)));
}

std::string operatingTimeText(uint32_t totalMinutes) {
    return format(text::kJournalTimeFormat, totalMinutes / 60, totalMinutes % 60);
}

JournalEntry decodeJournalEntry(const std::array<uint16_t, 4>& r, uint32_t totalMinutes, int ctFactor) {
    JournalEntry e;
    // A code of 40 or more leaves the default entry with code -1, which the report leaves out.
    if (r[0] >= kJournalCodeLimit) return e;
    e.code = r[0];
    e.description = journalDescription(e.code);
    e.valueText = journalValueText(e.code, r[1], ctFactor);
    // Register 2 is the high word and register 3 the low word of the stamp.
    e.timeText = journalTimeText(totalMinutes, static_cast<uint32_t>(r[2]) * 65536u + r[3]);
    return e;
}

void sleepPause(std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }

JournalReadResult readJournal(DeviceLink& link, uint32_t address, const JournalPause& pause, const JournalStop& stop,
                              int attempts) {
    JournalReadResult result;
    JournalData& d = result.data;
    uint8_t buffer[16] = {};
    // One read and the pause after it; false when the download ends here.
    auto read = [&](uint32_t first, uint32_t count) {
        // The stop check runs before every read, so a cleared stop ends the download within one
        // read and its pause.
        if (stop && stop()) {
            result.status = JournalReadResult::Stopped;
            return false;
        }
        int got = link.read03(address, first, count, buffer, sizeof buffer);
        // got counts bytes, two per register. Attempts below 2 mean a single read.
        for (int attempt = 1; attempt < attempts && got < int(2 * count); ++attempt)
            got = link.read03(address, first, count, buffer, sizeof buffer);
        if (got < int(2 * count)) {
            result.status = JournalReadResult::Failed;
            result.failedRegister = first;
            // The link's own return value is kept so the caller can tell a short answer from an
            // error.
            result.linkResult = got;
            return false;
        }
        return true;
    };

    if (!read(kJournalPointerRegister, 1)) return result;
    d.pointer = registerAt(buffer, 0);
    pause(kJournalReadPause);

    // The version is checked before any other register is read, so an old relay is refused after
    // two reads.
    if (!read(dll_nVerDevAdr, 1)) return result;
    d.version = registerAt(buffer, 0);
    if (d.version < kJournalMinimumVersion) {
        result.status = JournalReadResult::Refused;
        return result;
    }
    pause(kJournalReadPause);

    if (!read(kOperatingTimeRegister, 2)) return result;
    d.totalMinutes = wordPair(buffer);
    pause(kJournalReadPause);
    if (!read(kCtRegister, 2)) return result;
    // The factor depends on the version as well as on both CT registers, so it is computed only
    // after the version read.
    d.ctFactor = ctFactor(d.version, registerAt(buffer, 0), registerAt(buffer, 1));
    pause(kJournalReadPause);

    const auto order = journalReadOrder(d.pointer);
    for (int i = 0; i < kJournalEntryCount; ++i) {
        if (!read(order[size_t(i)], 4)) return result;
        const std::array<uint16_t, 4> regs = {registerAt(buffer, 0), registerAt(buffer, 1), registerAt(buffer, 2),
                                              registerAt(buffer, 3)};
        // Entries are stored in read order, which is the order the report lists them in.
        d.entries[size_t(i)] = decodeJournalEntry(regs, d.totalMinutes, d.ctFactor);
        pause(kJournalReadPause);
    }
    return result;
}

bool openJournalConnection(DeviceLink& link, const ConnectionSettings& s) {
    if (usesModbusTcp(s)) {
        const std::string ip = ipAddressText(s.nIpAddress);
        // The IP text is widened one char per code unit, which holds for its ASCII digits and
        // dots.
        if (link.tcpOpen(std::u16string(ip.begin(), ip.end()), s.nTcpPort) != 0) return false;
    } else {
        if (link.comOpen(serialPortArgument(s)) != 0) return false;
        // The serial settings are indices, passed to comSetup as they are; any nonzero result
        // fails the open.
        if (link.comSetup(s.nBaudIndex, s.nDataBitsIndex, s.nParityIndex, s.nStopBitsIndex) != 0) return false;
    }
    // The connection counts as open only once the device at the configured address has been
    // identified.
    return IdentifyDevice(link, static_cast<uint32_t>(s.nDeviceAddress), s.nRetries);
}

// The settings again choose the transport, so the same kind of connection that was opened is
// closed.
void closeJournalConnection(DeviceLink& link, const ConnectionSettings& s) { closeTransport(link, s); }

std::string journalReportRow(int number, const JournalEntry& e) {
    // The cells are: sequence number, description, time, value and code, each followed by an empty
    // spacer cell except the last.
    std::string row = text::kJournalRowOpen;
    row += format(text::kJournalNumberCell, number);
    row += text::kJournalEmptyCell;
    row += format(text::kJournalTextCell, reportText(e.description).c_str());
    row += text::kJournalEmptyCell;
    row += format(text::kJournalTextCell, reportText(e.timeText).c_str());
    row += text::kJournalEmptyCell;
    row += format(text::kJournalTextCell, reportText(e.valueText).c_str());
    row += text::kJournalEmptyCell;
    row += format(text::kJournalNumberCell, e.code);
    row += text::kJournalRowClose;
    return row;
}

std::string fillReportTemplate(std::string_view bytes, const JournalData& data, uint32_t deviceAddress,
                               const std::tm& when) {
    std::string out;
    // Room is reserved for the filled slots, which make the output longer than the template.
    out.reserve(bytes.size() + 2048);
    size_t matched = 0; // bytes of the six-byte marker start matched so far
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        // Matching marker bytes are consumed rather than copied; only the complete marker produces
        // slot text.
        if (b == kMarker[matched]) {
            if (++matched < sizeof kMarker) continue;
            // Whole marker: skip the 00 that follows, the next byte is the slot.
            matched = 0;
            // i moves from the last marker byte past the 00 onto the slot byte; the loop's ++i
            // then steps beyond it.
            i += 2;
            // A marker at the very end of the template, with no slot byte after it, adds nothing.
            if (i < bytes.size()) out += slotText(static_cast<uint8_t>(bytes[i]), data, deviceAddress, when);
            continue;
        }
        // A byte that breaks the match resets the count and is itself copied to the output.
        matched = 0;
        out += static_cast<char>(b);
    }
    return out;
}

std::optional<std::string> loadReportTemplate() {
    static std::once_flag once;
    // The resource is registered once before the first open, otherwise the ":/report" path would
    // not resolve.
    std::call_once(once, initReportResource);
    QFile file(QString::fromLatin1(kTemplateResource));
    // A missing or unreadable template gives nullopt, and the caller treats that as a failed
    // report.
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int writeReportFile(const QString& path, const std::string& bytes) {
    // QFile::encodeName turns the path into the platform's local file-name bytes. The result of
    // replaceFileContents is returned unchanged.
    return replaceFileContents(QFile::encodeName(path).toStdString(), bytes);
}

} // namespace relvo7::panel
