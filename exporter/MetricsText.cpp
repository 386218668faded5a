#include "MetricsText.h"

#include <charconv>
#include <cstdio>

#include "Decoding.h"
#include "relvo7link.h"

namespace relvo7::exporter {

namespace {

struct Family {
    const char* name;
    const char* type;
    const char* help;
};

// Families in the order they are written; each measured row names one.
enum FamilyId {
    Up, Info, Version, Current, Voltage, Temperature, AnalogAmps, AnalogVolts, OperatingTime, Frequency, Duration,
    Insulation, Heating, Apparent, Active, Reactive, PowerFactor, RelayState, RelayMode, StatusWord, AlarmWord,
    AlarmActive, LastSuccess, PollDuration, Polls, PollFailures, RegistersRead, Transactions, LinkFailures,
    LinkExceptions, ReplySeconds, FamilyCount
};

const Family kFamilies[FamilyCount] = {
    {"relvo7_up", "gauge", "1 when the relay was identified and its last poll read every block, else 0."},
    {"relvo7_relay_info", "gauge", "The line and device address each relay is polled on (always 1)."},
    {"relvo7_device_version", "gauge", "Software version of the relay (register 217)."},
    {"relvo7_current_amperes", "gauge", "Currents measured by the relay, by quantity code."},
    {"relvo7_voltage_volts", "gauge", "Phase, line and symmetrical-component voltages, by quantity code."},
    {"relvo7_temperature_celsius", "gauge",
     "Motor temperature sensors (-80 a short-circuited sensor, 200 or 300 an open one, 0 switched off)."},
    {"relvo7_analog_input_amperes", "gauge", "Analogue current input (0-20 mA)."},
    {"relvo7_analog_input_volts", "gauge", "Analogue voltage input (0-10 V)."},
    {"relvo7_operating_time_seconds", "gauge", "Operating-time counter of the relay."},
    {"relvo7_frequency_hertz", "gauge", "Mains frequency."},
    {"relvo7_duration_seconds", "gauge",
     "Relay timers: starting time (tPU), time left until an overload trip (tOP), restart delay left (tAP), "
     "waiting time after an overload trip (ttP); above 600, 899 and 900 s the relay means none pending."},
    {"relvo7_insulation_resistance_ohms", "gauge", "Winding insulation resistance."},
    {"relvo7_heating_ratio", "gauge", "Heating of the motor's thermal model; 1 is the trip level."},
    {"relvo7_apparent_power_voltamperes", "gauge", "Apparent power, total (S) and per phase (S1..S3)."},
    {"relvo7_active_power_watts", "gauge", "Active power, total (P) and per phase (P1..P3)."},
    {"relvo7_reactive_power_vars", "gauge", "Reactive power in var, total (Q) and per phase (Q1..Q3)."},
    {"relvo7_power_factor_ratio", "gauge", "Power factor of each phase (cos1..cos3)."},
    {"relvo7_relay_state", "gauge", "Relay states as the panel's LEDs show them (1 on, 0 off)."},
    {"relvo7_relay_mode", "gauge", "Function relay mode (1 for the selected one)."},
    {"relvo7_status_word", "gauge", "Raw status word (register 240)."},
    {"relvo7_alarm_word", "gauge", "Raw alarm word (registers 241 and 242, bits 0-31)."},
    {"relvo7_alarm_active", "gauge", "One series per alarm the panel would list (always 1)."},
    {"relvo7_last_poll_success_timestamp_seconds", "gauge", "Unix time of the relay's last complete poll."},
    {"relvo7_poll_duration_seconds", "gauge", "How long the relay's last complete poll took."},
    {"relvo7_polls_total", "counter", "Polls of the relay, identification attempts included."},
    {"relvo7_poll_failures_total", "counter", "Polls that failed (the relay was marked down)."},
    {"relvo7_registers_read_total", "counter", "Holding registers read from the relay."},
    {"relvo7_link_transactions_total", "counter", "Modbus transactions with the relay."},
    {"relvo7_link_failures_total", "counter", "Failed Modbus transactions with the relay, by reason."},
    {"relvo7_link_exception_replies_total", "counter", "Exception replies of the relay, by exception code."},
    {"relvo7_link_reply_seconds", "histogram", "Reply times of the transactions the relay answered."},
};

// Where each value of the measurement block goes: value = raw * mul / (nDivider * div).
struct RowMetric {
    FamilyId family;
    const char* code; // nullptr: the table's own code
    double mul = 1, div = 1;
};

RowMetric rowMetric(int row) {
    static const char* const kPowerCodes[15] = {"S",  "P",  "Q",  "S1", "S2", "S3",   "P1",  "P2",
                                                "P3", "Q1", "Q2", "Q3", "cos1", "cos2", "cos3"};
    if (row <= 11 || row == 13) return {Current, nullptr};
    if (row == 12 || (row >= 29 && row <= 31)) return {Duration, nullptr};
    if (row <= 22) return {Voltage, nullptr};
    if (row <= 24) return {Temperature, nullptr};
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

std::string number(double v) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc{} ? std::string(buf, end) : "NaN";
}

class Writer {
public:
    void add(FamilyId f, const std::string& labels, double value) { add(f, "", labels, value); }
    void add(FamilyId f, const char* suffix, const std::string& labels, double value) {
        std::string& out = samples_[f];
        out += kFamilies[f].name;
        out += suffix;
        if (!labels.empty()) out += "{" + labels + "}";
        out += " " + number(value) + "\n";
    }
    std::string text() const {
        std::string out;
        for (int f = 0; f < FamilyCount; ++f) {
            if (samples_[f].empty()) continue;
            out += std::string("# HELP ") + kFamilies[f].name + " " + kFamilies[f].help + "\n";
            out += std::string("# TYPE ") + kFamilies[f].name + " " + kFamilies[f].type + "\n";
            out += samples_[f];
        }
        return out;
    }

private:
    std::string samples_[FamilyCount];
};

std::string label(const char* name, const std::string& value) {
    return std::string(",") + name + "=\"" + escapeLabelValue(value) + "\"";
}

void writeReading(Writer& w, const std::string& relay, const RelayReading& r) {
    for (int row = 0; row < RELVO7_MEASURE_INFO_COUNT; ++row) {
        if (!r.has(row)) continue;
        const RowMetric m = rowMetric(row);
        const double value = r.values[static_cast<size_t>(row)] * m.mul / (dll_nMeasureInfo[row].nDivider * m.div);
        const std::string code = m.code ? m.code : panel::toUtf8(dll_nMeasureInfo[row].pszCode);
        w.add(m.family, relay + (code.empty() ? "" : label("code", code)), value);
    }
    if (r.statusKnown) {
        const uint16_t s = r.statusWord;
        auto bit = [s](int n) { return ((s >> n) & 1u) != 0; };
        const struct { const char* name; bool on; } states[] = {
            {"motor_relay", bit(1)}, {"function_relay", bit(2)}, {"tmlpp", bit(6)},
            {"restart", bit(3)},     {"button_inputs", bit(7)},  {"fault", r.faultLed()},
        };
        for (const auto& st : states) w.add(RelayState, relay + label("state", st.name), st.on ? 1 : 0);
        const unsigned mode = (s >> 4) & 3u;
        const char* modes[3] = {"signalling", "timer", "star_delta"};
        for (unsigned m = 0; m < 3; ++m) w.add(RelayMode, relay + label("mode", modes[m]), mode == m ? 1 : 0);
        w.add(StatusWord, relay, s);
        w.add(AlarmWord, relay, r.alarmWord);
        const uint32_t listed = r.listedAlarms();
        for (int bit = 0; bit < RELVO7_ERR_INFO_COUNT; ++bit) {
            if (!((listed >> bit) & 1u)) continue;
            const auto& info = dll_nErrInfo[bit];
            w.add(AlarmActive,
                  relay + label("bit", std::to_string(bit)) + label("code", panel::toUtf8(info.pszCode)) +
                      label("name", panel::toUtf8(info.pszText)),
                  1);
        }
    }
    if (r.remoteKnown) w.add(RelayState, relay + label("state", "remote_control"), r.remoteControl ? 1 : 0);
}

void writeLink(Writer& w, const std::string& relay, const panel::LinkStatisticsSnapshot& s) {
    using panel::kReplyTimeBoundsMs;
    w.add(Transactions, relay, static_cast<double>(s.transactions));
    uint64_t wrongReply = 0, closed = 0, other = 0, exceptions = 0;
    for (const auto& [code, count] : s.otherErrors) {
        if (code == MODBUS_ERR_ANSWER) wrongReply += count;
        else if (code == MODBUS_ERR_CLOSED) closed += count;
        else other += count;
    }
    for (const auto& [code, count] : s.exceptions) exceptions += count;
    const struct { const char* reason; uint64_t count; } reasons[] = {
        {"timeout", s.timeouts}, {"crc_error", s.crcErrors}, {"exception", exceptions},
        {"wrong_reply", wrongReply}, {"closed", closed}, {"other", other},
    };
    for (const auto& r : reasons) w.add(LinkFailures, relay + label("reason", r.reason), static_cast<double>(r.count));
    for (const auto& [code, count] : s.exceptions)
        w.add(LinkExceptions, relay + label("code", std::to_string(code)), static_cast<double>(count));

    uint64_t cumulative = 0;
    for (size_t i = 0; i < kReplyTimeBoundsMs.size(); ++i) {
        cumulative += i < s.replyCounts.size() ? s.replyCounts[i] : 0;
        w.add(ReplySeconds, "_bucket", relay + label("le", number(kReplyTimeBoundsMs[i] / 1000.0)),
              static_cast<double>(cumulative));
    }
    w.add(ReplySeconds, "_bucket", relay + label("le", "+Inf"), static_cast<double>(s.replies));
    w.add(ReplySeconds, "_sum", relay, std::chrono::duration<double>(s.totalReply).count());
    w.add(ReplySeconds, "_count", relay, static_cast<double>(s.replies));
}

} // namespace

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
    Writer w;
    for (const auto& s : relays) {
        const std::string relay = "relay=\"" + escapeLabelValue(s.name) + "\"";
        w.add(Up, relay, s.up ? 1 : 0);
        w.add(Info, relay + label("line", s.line) + label("address", std::to_string(s.address)), 1);
        if (s.version != 0) w.add(Version, relay, s.version);
        if (s.up) writeReading(w, relay, s.reading);
        if (s.lastSuccessUnix > 0) {
            w.add(LastSuccess, relay, s.lastSuccessUnix);
            w.add(PollDuration, relay, s.lastPollSeconds);
        }
        w.add(Polls, relay, static_cast<double>(s.polls));
        w.add(PollFailures, relay, static_cast<double>(s.failedPolls));
        w.add(RegistersRead, relay, static_cast<double>(s.registersRead));
        writeLink(w, relay, s.link);
    }
    return w.text();
}

} // namespace relvo7::exporter
