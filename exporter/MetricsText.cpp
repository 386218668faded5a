/*
 * Turns relay status snapshots into the Prometheus text. metricsText feeds one Writer, which keeps
 * a separate buffer for each family, so samples from all relays end up grouped under a single
 * HELP/TYPE header. For each relay it adds reachability, identity and poll counters, adds measured
 * values only while the relay is up (writeReading), and always adds link statistics (writeLink).
 * rowMetric maps each measurement-table row to a family, a code and a scale. FixedLabels builds
 * the label texts that do not depend on a relay once, on first use.
 */
#include "MetricsText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "Decoding.h"
#include "relvo7link.h"

namespace relvo7::exporter {

namespace {

struct Family {
    const char* name;
    const char* type;
    const char* help;
    // Only sizes the buffer reserved in Writer's constructor; a relay that writes more lines just
    // makes the buffer grow.
    int linesPerRelay; // at most, for reserving room before writing
};

// Families in the order they are written; each measured row names one.
enum FamilyId {
    // The order of this enum is the order of families in the output, and FamilyId indexes both
    // kFamilies and Writer's buffers; FamilyCount must stay last.
    Up, Info, Version, Current, Voltage, Temperature, AnalogAmps, AnalogVolts, OperatingTime, Frequency, Duration,
    Insulation, Heating, Apparent, Active, Reactive, PowerFactor, RelayState, RelayMode, StatusWord, AlarmWord,
    AlarmActive, LastSuccess, PollDuration, Polls, PollFailures, RegistersRead, Transactions, LinkFailures,
    LinkExceptions, ReplySeconds, FamilyCount
};

// Entries must stay in enum order, because add() and text() look each family up by its FamilyId.
const Family kFamilies[FamilyCount] = {
    {"relvo7_up", "gauge", "1 when the relay was identified and its last poll read every block, else 0.", 1},
    {"relvo7_relay_info", "gauge", "The line and device address each relay is polled on (always 1).", 1},
    {"relvo7_device_version", "gauge", "Software version of the relay (register 217).", 1},
    {"relvo7_current_amperes", "gauge", "Currents measured by the relay, by quantity code.", 13},
    {"relvo7_voltage_volts", "gauge", "Phase, line and symmetrical-component voltages, by quantity code.", 9},
    {"relvo7_temperature_celsius", "gauge",
     "Motor temperature sensors (-80 a short-circuited sensor, 200 or 300 an open one, 0 switched off).", 2},
    {"relvo7_analog_input_amperes", "gauge", "Analogue current input (0-20 mA).", 1},
    {"relvo7_analog_input_volts", "gauge", "Analogue voltage input (0-10 V).", 1},
    {"relvo7_operating_time_seconds", "gauge", "Operating-time counter of the relay.", 1},
    {"relvo7_frequency_hertz", "gauge", "Mains frequency.", 1},
    {"relvo7_duration_seconds", "gauge",
     "Relay timers: starting time (tPU), time left until an overload trip (tOP), restart delay left (tAP), "
     "waiting time after an overload trip (ttP); above 600, 899 and 900 s the relay means none pending.", 4},
    {"relvo7_insulation_resistance_ohms", "gauge", "Winding insulation resistance.", 1},
    {"relvo7_heating_ratio", "gauge", "Heating of the motor's thermal model; 1 is the trip level.", 1},
    {"relvo7_apparent_power_voltamperes", "gauge", "Apparent power, total (S) and per phase (S1..S3).", 4},
    {"relvo7_active_power_watts", "gauge", "Active power, total (P) and per phase (P1..P3).", 4},
    {"relvo7_reactive_power_vars", "gauge", "Reactive power in var, total (Q) and per phase (Q1..Q3).", 4},
    {"relvo7_power_factor_ratio", "gauge", "Power factor of each phase (cos1..cos3).", 3},
    {"relvo7_relay_state", "gauge", "Relay states as the panel's LEDs show them (1 on, 0 off).", 7},
    {"relvo7_relay_mode", "gauge", "Function relay mode (1 for the selected one).", 3},
    {"relvo7_status_word", "gauge", "Raw status word (register 240).", 1},
    {"relvo7_alarm_word", "gauge", "Raw alarm word (registers 241 and 242, bits 0-31).", 1},
    {"relvo7_alarm_active", "gauge", "One series per alarm the panel would list (always 1).", 4},
    {"relvo7_last_poll_success_timestamp_seconds", "gauge", "Unix time of the relay's last complete poll.", 1},
    {"relvo7_poll_duration_seconds", "gauge", "How long the relay's last complete poll took.", 1},
    {"relvo7_polls_total", "counter", "Polls of the relay, identification attempts included.", 1},
    {"relvo7_poll_failures_total", "counter", "Polls that failed (the relay was marked down).", 1},
    {"relvo7_registers_read_total", "counter", "Holding registers read from the relay.", 1},
    {"relvo7_link_transactions_total", "counter", "Modbus transactions with the relay.", 1},
    {"relvo7_link_failures_total", "counter", "Failed Modbus transactions with the relay, by reason.", 6},
    {"relvo7_link_exception_replies_total", "counter", "Exception replies of the relay, by exception code.", 2},
    {"relvo7_link_reply_seconds", "histogram", "Reply times of the transactions the relay answered.", 16},
};

// Where each value of the measurement block goes: value = raw * mul / (nDivider * div).
struct RowMetric {
    FamilyId family;
    // With nullptr, FixedLabels takes the code from dll_nMeasureInfo; an empty string (heating)
    // gives no code label at all.
    const char* code; // nullptr: the table's own code
    double mul = 1, div = 1;
};

// The tests run in order, so the exceptions come first: row 12 is caught as Duration before `row
// <= 22` could make it a voltage, and row 13 is a current. Rows from 34 on index kPowerCodes, so
// row must be 34..48 there. For example, row 40 gives code "P1" and kind (40-37)/3 = 1, so Active,
// scaled by 1000. Rows 37..45 form three triples: S1..S3, P1..P3, Q1..Q3.
RowMetric rowMetric(int row) {
    static const char* const kPowerCodes[15] = {"S",  "P",  "Q",  "S1", "S2", "S3",   "P1",  "P2",
                                                "P3", "Q1", "Q2", "Q3", "cos1", "cos2", "cos3"};
    if (row <= 11 || row == 13) return {Current, nullptr};
    if (row == 12 || (row >= 29 && row <= 31)) return {Duration, nullptr};
    if (row <= 22) return {Voltage, nullptr};
    if (row <= 24) return {Temperature, nullptr};
    // div 1000 and mul 3600, 1e6 and 1000 bring the relay's units to the base units the families
    // are named in; heating's div 100 makes a ratio where 1 is the trip level.
    if (row == 25) return {AnalogAmps, nullptr, 1, 1000};
    if (row == 26) return {AnalogVolts, nullptr};
    if (row == 27) return {OperatingTime, nullptr, 3600};
    if (row == 28) return {Frequency, nullptr};
    if (row == 32) return {Insulation, nullptr, 1e6};
    if (row == 33) return {Heating, "", 1, 100};
    const char* code = kPowerCodes[row - 34];
    if (row >= 46) return {PowerFactor, code};
    const int kind = (row <= 36) ? row - 34 : (row - 37) / 3; // 0 S, 1 P, 2 Q
    return {kind == 0 ? Apparent : kind == 1 ? Active : Reactive, code, 1000};
}

void appendNumber(std::string& out, double v) {
    char buf[32];
    // Most samples are whole numbers (counters, states, volts): the integer form is the same text, made faster.
    const bool whole = v > -1e15 && v < 1e15 && v == static_cast<double>(static_cast<int64_t>(v));
    const auto [end, ec] = whole ? std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v))
                                 : std::to_chars(buf, buf + sizeof buf, v);
    // If to_chars fails, append(buf, buf) adds nothing, so the sample line is left without a value
    // rather than holding garbage.
    out.append(buf, ec == std::errc{} ? end : buf);
}

std::string number(double v) {
    std::string s;
    appendNumber(s, v);
    return s;
}

// The leading comma lets labels be appended straight after `relay="..."`. For example,
// label("line", "A") gives ,line="A".
std::string label(const char* name, const std::string& value) {
    return std::string(",") + name + "=\"" + escapeLabelValue(value) + "\"";
}

// Label texts that do not depend on the relay, made once: a scrape with many
// relays then only copies bytes.
struct FixedLabels {
    std::array<std::string, RELVO7_MEASURE_INFO_COUNT> rowCode; // ',code="iF1"' or "" (heating)
    std::array<std::string, RELVO7_ERR_INFO_COUNT> alarm;       // ',bit="1",code="Adt",name="..."'
    std::vector<std::string> le;                                // ',le="0.001"' ... ',le="+Inf"'
    // Built once: a row with an empty code stores "", so add() writes no code label for it. Each
    // alarm bit gets its bit number, code and name. The le list follows kReplyTimeBoundsMs
    // converted to seconds, with "+Inf" last; writeLink relies on both the index match and that
    // final entry.
    FixedLabels() {
        for (int row = 0; row < RELVO7_MEASURE_INFO_COUNT; ++row) {
            const RowMetric m = rowMetric(row);
            const std::string code = m.code ? m.code : toUtf8(dll_nMeasureInfo[row].pszCode);
            rowCode[static_cast<size_t>(row)] = code.empty() ? "" : label("code", code);
        }
        for (int bit = 0; bit < RELVO7_ERR_INFO_COUNT; ++bit)
            alarm[static_cast<size_t>(bit)] = label("bit", std::to_string(bit)) +
                                              label("code", toUtf8(dll_nErrInfo[bit].pszCode)) +
                                              label("name", toUtf8(dll_nErrInfo[bit].pszText));
        for (double bound : panel::kReplyTimeBoundsMs) le.push_back(label("le", number(bound / 1000.0)));
        le.push_back(label("le", "+Inf"));
    }
};

const FixedLabels& fixedLabels() {
    // A function-local static is initialised once and in a thread-safe way, so concurrent scrapes
    // share these strings.
    static const FixedLabels labels;
    return labels;
}

class Writer {
public:
    Writer(size_t relays, size_t labelBytes) {
        for (int f = 0; f < FamilyCount; ++f)
            samples_[f].reserve(relays * static_cast<size_t>(kFamilies[f].linesPerRelay) * (72 + labelBytes));
    }
    // relay: 'relay="name"'; extra: more labels, each starting with a comma.
    void add(FamilyId f, std::string_view relay, std::string_view extra, double value, std::string_view suffix = {}) {
        std::string& out = samples_[f];
        // Produces `name[suffix]{relay,extra...} value`. relay is never empty, so the extras can
        // each start with a comma.
        out.append(kFamilies[f].name).append(suffix).append("{").append(relay).append(extra).append("} ");
        appendNumber(out, value);
        out += '\n';
    }
    std::string text() const {
        size_t size = 0;
        // 512 spare bytes per family cover its HELP and TYPE lines.
        for (const auto& s : samples_) size += s.size() + 512;
        std::string out;
        out.reserve(size);
        for (int f = 0; f < FamilyCount; ++f) {
            // A family with no samples gets no header either; for example, relvo7_device_version
            // is absent when every version is 0.
            if (samples_[f].empty()) continue;
            out.append("# HELP ").append(kFamilies[f].name).append(" ").append(kFamilies[f].help).append("\n");
            out.append("# TYPE ").append(kFamilies[f].name).append(" ").append(kFamilies[f].type).append("\n");
            out += samples_[f];
        }
        return out;
    }

private:
    std::string samples_[FamilyCount];
};

void writeReading(Writer& w, const std::string& relay, const RelayReading& r) {
    const FixedLabels& fixed = fixedLabels();
    for (int row = 0; row < RELVO7_MEASURE_INFO_COUNT; ++row) {
        if (!r.has(row)) continue;
        const RowMetric m = rowMetric(row);
        // With nDivider 1, row 25 reading 12000 becomes 12000·1/(1·1000) = 12 amperes.
        const double value = r.values[static_cast<size_t>(row)] * m.mul / (dll_nMeasureInfo[row].nDivider * m.div);
        w.add(m.family, relay, fixed.rowCode[static_cast<size_t>(row)], value);
    }
    if (r.statusKnown) {
        const uint16_t s = r.statusWord;
        // Bits 1, 2, 3, 6 and 7 of the status word are LED states and bits 4–5 are the mode. For
        // example, s = 0x0010 gives mode 1, so timer is 1 and the other two modes are 0. Fault
        // comes from faultLed(), not from a bit here.
        auto bit = [s](int n) { return ((s >> n) & 1u) != 0; };
        const struct { const char* label; bool on; } states[] = {
            {",state=\"motor_relay\"", bit(1)}, {",state=\"function_relay\"", bit(2)},
            {",state=\"tmlpp\"", bit(6)},       {",state=\"restart\"", bit(3)},
            {",state=\"button_inputs\"", bit(7)}, {",state=\"fault\"", r.faultLed()},
        };
        for (const auto& st : states) w.add(RelayState, relay, st.label, st.on ? 1 : 0);
        const unsigned mode = (s >> 4) & 3u;
        const char* modes[3] = {",mode=\"signalling\"", ",mode=\"timer\"", ",mode=\"star_delta\""};
        for (unsigned m = 0; m < 3; ++m) w.add(RelayMode, relay, modes[m], mode == m ? 1 : 0);
        w.add(StatusWord, relay, {}, s);
        w.add(AlarmWord, relay, {}, r.alarmWord);
        const uint32_t listed = r.listedAlarms();
        for (int b = 0; b < RELVO7_ERR_INFO_COUNT; ++b)
            if ((listed >> b) & 1u) w.add(AlarmActive, relay, fixed.alarm[static_cast<size_t>(b)], 1);
    }
    // Written on its own condition, so remote_control can appear even when the status word is
    // unknown.
    if (r.remoteKnown) w.add(RelayState, relay, ",state=\"remote_control\"", r.remoteControl ? 1 : 0);
}

void writeLink(Writer& w, const std::string& relay, const panel::LinkStatisticsSnapshot& s) {
    const FixedLabels& fixed = fixedLabels();
    w.add(Transactions, relay, {}, static_cast<double>(s.transactions));
    uint64_t wrongReply = 0, closed = 0, other = 0, exceptions = 0;
    // Other errors are split by code into wrong_reply and closed, and everything else goes to
    // other.
    for (const auto& [code, count] : s.otherErrors) {
        if (code == MODBUS_ERR_ANSWER) wrongReply += count;
        else if (code == MODBUS_ERR_CLOSED) closed += count;
        else other += count;
    }
    // reason="exception" is the sum of the per-code counts, so it equals the total of
    // relvo7_link_exception_replies_total for the relay.
    for (const auto& [code, count] : s.exceptions) exceptions += count;
    const struct { const char* label; uint64_t count; } reasons[] = {
        {",reason=\"timeout\"", s.timeouts},       {",reason=\"crc_error\"", s.crcErrors},
        {",reason=\"exception\"", exceptions},     {",reason=\"wrong_reply\"", wrongReply},
        {",reason=\"closed\"", closed},            {",reason=\"other\"", other},
    };
    for (const auto& r : reasons) w.add(LinkFailures, relay, r.label, static_cast<double>(r.count));
    for (const auto& [code, count] : s.exceptions)
        w.add(LinkExceptions, relay, label("code", std::to_string(code)), static_cast<double>(count));

    // Buckets are cumulative, and a bound with no entry in replyCounts adds 0. For example, counts
    // {2, 3} give 2 at the first bound and 5 at the second.
    uint64_t cumulative = 0;
    for (size_t i = 0; i < panel::kReplyTimeBoundsMs.size(); ++i) {
        cumulative += i < s.replyCounts.size() ? s.replyCounts[i] : 0;
        w.add(ReplySeconds, relay, fixed.le[i], static_cast<double>(cumulative), "_bucket");
    }
    // The +Inf bucket takes s.replies directly rather than the running sum, and _count repeats the
    // same figure.
    w.add(ReplySeconds, relay, fixed.le.back(), static_cast<double>(s.replies), "_bucket");
    w.add(ReplySeconds, relay, {}, std::chrono::duration<double>(s.totalReply).count(), "_sum");
    w.add(ReplySeconds, relay, {}, static_cast<double>(s.replies), "_count");
}

} // namespace

// Only these three characters are escaped; every other byte, other control characters included, is
// copied unchanged. For example, a"b becomes a\"b.
std::string escapeLabelValue(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string metricsText(const std::vector<RelayStatus>& relays) {
    size_t longestName = 0;
    // The longest name sets the per-line label room in Writer's reservation.
    for (const auto& s : relays) longestName = std::max(longestName, s.name.size());
    Writer w(relays.size(), longestName);
    for (const auto& s : relays) {
        const std::string relay = "relay=\"" + escapeLabelValue(s.name) + "\"";
        w.add(Up, relay, {}, s.up ? 1 : 0);
        w.add(Info, relay, label("line", s.line) + label("address", std::to_string(s.address)), 1);
        // A version of 0 is treated as unknown and left out.
        if (s.version != 0) w.add(Version, relay, {}, s.version);
        // A relay that is down gets no measured values, so no stale reading is exposed as current.
        if (s.up) writeReading(w, relay, s.reading);
        // Zero means no complete poll yet, so both the timestamp and the duration are left out
        // until one succeeds.
        if (s.lastSuccessUnix > 0) {
            w.add(LastSuccess, relay, {}, s.lastSuccessUnix);
            w.add(PollDuration, relay, {}, s.lastPollSeconds);
        }
        w.add(Polls, relay, {}, static_cast<double>(s.polls));
        w.add(PollFailures, relay, {}, static_cast<double>(s.failedPolls));
        w.add(RegistersRead, relay, {}, static_cast<double>(s.registersRead));
        writeLink(w, relay, s.link);
    }
    return w.text();
}

} // namespace relvo7::exporter
