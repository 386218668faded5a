// From register blocks to the Prometheus text: the panel's decoding per relay,
// base units, alarms, relays that are down, link figures; and promtool's
// verdict on the whole text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "Decoding.h"
#include "MeasurementMapTable.h"
#include "MetricsText.h"
#include "RelayDecoder.h"
#include "relvo7link.h"

using namespace relvo7::exporter;
using relvo7::panel::kReplyTimeBoundsMs;

namespace {

// Register values of one relay by address; missing ones read 0.
using Registers = std::map<int, uint16_t>;

// For each block the decoder asks for, the register values are packed big-endian into a buffer,
// with missing registers left at 0. For example, 1000 becomes the bytes 0x03 0xE8. The 64-byte
// buffer holds up to 32 registers per block.
RelayReading decodeAll(uint32_t version, const Registers& regs) {
    RelayDecoder decoder(version);
    for (const auto& block : decoder.blocks()) {
        uint8_t data[64] = {};
        for (int i = 0; i < block.count; ++i) {
            auto it = regs.find(block.first + i);
            const uint16_t v = it == regs.end() ? 0 : it->second;
            data[2 * i] = static_cast<uint8_t>(v >> 8);
            data[2 * i + 1] = static_cast<uint8_t>(v & 0xFF);
        }
        decoder.decode(block, data);
    }
    return decoder.reading();
}

// The value of the one sample line that starts with `series`, or NaN.
double sample(const std::string& text, const std::string& series) {
    // Putting "\n" before both the text and the pattern lets the first line match too. The
    // trailing space keeps "a" from matching "ab". Trace for text "a 1\n" and series "a": the
    // padded text is "\na 1\n" and at is 0. The value then starts at text offset 0+3-1=2, which is
    // "1".
    const std::string head = "\n" + series + " ";
    const auto at = ("\n" + text).find(head);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + head.size() - 1, nullptr);
}

// This matches at the start of any line, so a bare family name finds its samples whatever their
// labels.
bool hasSeries(const std::string& text, const std::string& prefix) {
    return ("\n" + text).find("\n" + prefix) != std::string::npos;
}

// Each reading here is decoded from the given registers with the given version, as a relay that
// answered its last poll.
RelayStatus upRelay(const std::string& name, uint32_t version, const Registers& regs) {
    RelayStatus s;
    s.name = name;
    s.line = "tcp:127.0.0.1:1502";
    s.up = true;
    s.version = version;
    s.reading = decodeAll(version, regs);
    s.lastSuccessUnix = 1.7e9;
    return s;
}

// A running motor behind an external 150 A transformer (factor 10 from version 15).
Registers runningMotor() {
    // Registers 241 and 242 are absent, so both read 0 and no alarm bit is set. 65486 is -50 when
    // read as a signed 16-bit word.
    return {{150, 1}, {151, 150}, {152, 40}, {100, 57}, {101, 58}, {102, 56}, {103, 3},
            {114, 230}, {115, 231}, {116, 229}, {117, 400}, {123, 65486}, {124, 1000},
            {125, 123}, {126, 50}, {127, 2}, {128, 501}, {132, 25}, {133, 0}, {134, 55000},
            {141, 850}, {142, 0}, {143, 850}, {144, 0}, {145, 850}, {146, 0},
            {240, 0b0100'0010}, {221, 1}};
}

TEST(RelayDecoder, BlocksFollowTheVersion) {
    auto firsts = [](uint32_t v) {
        std::vector<int> f;
        const RelayDecoder decoder(v);
        for (const auto& b : decoder.blocks()) f.push_back(b.first);
        return f;
    };
    // Block start addresses in polling order. Version 13 adds the blocks at 141 and 221 to the six
    // of version 12.
    EXPECT_EQ(firsts(12), (std::vector<int>{150, 100, 110, 120, 130, 240}));
    EXPECT_EQ(firsts(13), (std::vector<int>{150, 100, 110, 120, 141, 130, 240, 221}));
    // At version 55 the blocks add up to 49 registers per poll.
    EXPECT_EQ(RelayDecoder(55).registersPerPoll(), 4u + 30u + 6u + 5u + 3u + 1u);
}

TEST(RelayDecoder, TransformerFactorAppliesInTheSamePollExceptToZeroSequence) {
    // Register 100 holds 57. At version 15 the factor of 10 makes it 570, while values[3], from
    // register 103, stays 3. At version 14 no factor applies.
    const RelayReading r15 = decodeAll(15, runningMotor());
    EXPECT_EQ(r15.values[0], 570);
    EXPECT_EQ(r15.values[3], 3);
    const RelayReading r14 = decodeAll(14, runningMotor());
    EXPECT_EQ(r14.values[0], 57);
}

TEST(RelayDecoder, ListedAlarmsFollowThePanelsRule) {
    struct Case {
        uint16_t status;
        uint16_t alarmsLow, alarmsHigh;
        uint16_t ratedCurrent;
        uint32_t listed;
        bool faultLed;
    };
    // Register 242 is the high alarm word: its bit 8 (0x0100) is listed as bit 16+8=24. A rated
    // current of 0 lists bit 31 whatever the status, but lights the LED only together with the
    // fault state.
    const Case cases[] = {
        {0, 0x0002, 0, 40, 0, false},                    // alarm bits without the fault state: nothing listed
        {1, 0x0002, 0, 40, 0x0002, true},                // fault state: the alarm word as it stands
        {1, 0x0000, 0x0100, 40, 1u << 24, true},         // bit 24 from register 242
        {0, 0x0000, 0, 0, 1u << 31, false},              // no rated current: "Rozruch nie nastąpi" only, LED off
        {1, 0x0001, 0, 0, (1u << 31) | 1u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        Registers regs = runningMotor();
        regs[240] = c.status;
        regs[241] = c.alarmsLow;
        regs[242] = c.alarmsHigh;
        regs[152] = c.ratedCurrent;
        const RelayReading r = decodeAll(55, regs);
        EXPECT_EQ(r.listedAlarms(), c.listed);
        EXPECT_EQ(r.faultLed(), c.faultLed);
    }
}

TEST(MetricsText, QuantitiesAreInBaseUnitsWithRelayAndCode) {
    const std::string text = metricsText({upRelay("m1", 55, runningMotor())});
    const std::pair<const char*, double> expected[] = {
        {"relvo7_up{relay=\"m1\"}", 1},
        {"relvo7_device_version{relay=\"m1\"}", 55},
        {"relvo7_current_amperes{relay=\"m1\",code=\"iF1\"}", 57.0},
        {"relvo7_current_amperes{relay=\"m1\",code=\"iF0\"}", 0.3},
        {"relvo7_voltage_volts{relay=\"m1\",code=\"UL1\"}", 400},
        {"relvo7_temperature_celsius{relay=\"m1\",code=\"dt1\"}", -50},
        {"relvo7_temperature_celsius{relay=\"m1\",code=\"dt2\"}", -80}, // short-circuited sensor
        {"relvo7_analog_input_amperes{relay=\"m1\",code=\"ini\"}", 0.0123},
        {"relvo7_analog_input_volts{relay=\"m1\",code=\"inU\"}", 5},
        {"relvo7_operating_time_seconds{relay=\"m1\",code=\"Str\"}", 7200},
        {"relvo7_frequency_hertz{relay=\"m1\",code=\"FFF\"}", 50.1},
        {"relvo7_insulation_resistance_ohms{relay=\"m1\",code=\"rid\"}", 2.5e6},
        {"relvo7_heating_ratio{relay=\"m1\"}", 0.05},
        {"relvo7_power_factor_ratio{relay=\"m1\",code=\"cos1\"}", 0.85},
        {"relvo7_relay_state{relay=\"m1\",state=\"motor_relay\"}", 1},
        {"relvo7_relay_state{relay=\"m1\",state=\"tmlpp\"}", 1},
        {"relvo7_relay_state{relay=\"m1\",state=\"fault\"}", 0},
        {"relvo7_relay_state{relay=\"m1\",state=\"remote_control\"}", 1},
        {"relvo7_relay_mode{relay=\"m1\",mode=\"signalling\"}", 1},
        {"relvo7_relay_mode{relay=\"m1\",mode=\"timer\"}", 0},
    };
    for (const auto& [series, value] : expected) EXPECT_DOUBLE_EQ(sample(text, series), value) << series;

    // Powers: the panel's calculation, published in units of 10 W, exported in watts.
    const auto powers = relvo7::panel::powerBlock(
        relvo7::panel::computePowers({230, 231, 229}, {570, 580, 560}, {850, 850, 850}));
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_active_power_watts{relay=\"m1\",code=\"P\"}"), powers[1] * 10.0);
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_apparent_power_voltamperes{relay=\"m1\",code=\"S2\"}"), powers[4] * 10.0);
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_reactive_power_vars{relay=\"m1\",code=\"Q3\"}"), powers[11] * 10.0);
    // With no alarm words and a rated current of 40, the alarm family is absent altogether, not
    // present at 0.
    EXPECT_FALSE(hasSeries(text, "relvo7_alarm_active"));
}

// The panel's table of all 49 rows through the exporter's decoder: the same
// stored values, and each row's series in base units.
class MeasurementMap : public ::testing::TestWithParam<int> {};

TEST_P(MeasurementMap, EveryRowInBaseUnits) {
    // ct is the transformer factor, 1 or 10. Each row's stored value and base-unit value depend on
    // it.
    const int ct = GetParam();
    Registers regs;
    for (const auto& r : relvo7::testing::kMeasurementRegisters) regs[r.reg] = r.raw;
    // Written after the table's registers, so these four settings win over any value the table
    // gives the same addresses.
    regs[150] = relvo7::testing::kTransformerType;
    regs[151] = relvo7::testing::transformerRating(ct);
    regs[152] = relvo7::testing::kRatedCurrent;
    regs[153] = relvo7::testing::kAveragingPeriod;
    const RelayStatus relay = upRelay("m1", 55, regs);
    const std::string text = metricsText({relay});
    for (const auto& r : relvo7::testing::kMeasurementRows) {
        SCOPED_TRACE("row " + std::to_string(r.row) + " factor " + std::to_string(ct));
        EXPECT_TRUE(relay.reading.has(r.row));
        EXPECT_EQ(relay.reading.values[size_t(r.row)], r.stored(ct));
        EXPECT_DOUBLE_EQ(sample(text, r.series), r.base(ct)) << r.series;
    }
}

INSTANTIATE_TEST_SUITE_P(TransformerFactor, MeasurementMap, ::testing::Values(1, 10));

TEST(MetricsText, VersionTwelveHasNoPowersAndNoRemoteControl) {
    const std::string text = metricsText({upRelay("old", 12, runningMotor())});
    EXPECT_FALSE(hasSeries(text, "relvo7_active_power_watts"));
    EXPECT_FALSE(hasSeries(text, "relvo7_power_factor_ratio"));
    EXPECT_FALSE(hasSeries(text, "relvo7_relay_state{relay=\"old\",state=\"remote_control\"}"));
    // Without the factor, version 12 keeps 57 and exports it as 5.7 A.
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_current_amperes{relay=\"old\",code=\"iF1\"}"), 5.7);
}

TEST(MetricsText, EveryListedAlarmIsOneSeriesWithCodeAndName) {
    Registers regs = runningMotor();
    regs[240] = 1;               // fault state
    // Bits 1 and 10 give the alarm word 2+1024=1026. The rated current of 0 then adds listed bit
    // 31, which is not part of that word.
    regs[241] = (1u << 1) | (1u << 10);
    regs[152] = 0;               // and no rated current
    const std::string text = metricsText({upRelay("m1", 55, regs)});
    // Each series label carries the bit number and the code and name from dll_nErrInfo, converted
    // to UTF-8.
    for (int bit : {1, 10, 31}) {
        const auto& info = dll_nErrInfo[bit];
        const std::string series = "relvo7_alarm_active{relay=\"m1\",bit=\"" + std::to_string(bit) + "\",code=\"" +
                                   relvo7::toUtf8(info.pszCode) + "\",name=\"" +
                                   relvo7::toUtf8(info.pszText) + "\"}";
        EXPECT_DOUBLE_EQ(sample(text, series), 1) << series;
    }
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_relay_state{relay=\"m1\",state=\"fault\"}"), 1);
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_alarm_word{relay=\"m1\"}"), 1026);
}

TEST(MetricsText, ARelayThatIsDownShowsNoStaleValues) {
    // The reading still holds decoded values. The text must hide them once up is false.
    RelayStatus down = upRelay("gone", 55, runningMotor());
    down.up = false;
    down.version = 0;
    down.lastError = "register 100: time-out";
    const std::string text = metricsText({down});
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_up{relay=\"gone\"}"), 0);
    EXPECT_DOUBLE_EQ(sample(text, "relvo7_relay_info{relay=\"gone\",line=\"tcp:127.0.0.1:1502\",address=\"1\"}"), 1);
    for (const char* family : {"relvo7_current_amperes", "relvo7_relay_state", "relvo7_heating_ratio",
                               "relvo7_device_version", "relvo7_alarm_active"})
        EXPECT_FALSE(hasSeries(text, family)) << family;
    EXPECT_TRUE(hasSeries(text, "relvo7_last_poll_success_timestamp_seconds{relay=\"gone\"}"));
}

TEST(MetricsText, LinkFiguresAreCountersAndACumulativeHistogram) {
    RelayStatus s = upRelay("m1", 55, runningMotor());
    s.link.transactions = 10;
    s.link.successes = 6;
    s.link.timeouts = 2;
    s.link.exceptions = {{2, 1}};
    s.link.otherErrors = {{MODBUS_ERR_CLOSED, 1}};
    s.link.replies = 7;
    s.link.totalReply = std::chrono::microseconds(21000);
    // One slot per bound plus a last slot for replies beyond every bound.
    s.link.replyCounts.assign(kReplyTimeBoundsMs.size() + 1, 0);
    s.link.replyCounts[0] = 2; // <= 1 ms
    s.link.replyCounts[3] = 4; // <= 10 ms
    s.link.replyCounts[kReplyTimeBoundsMs.size()] = 1; // beyond every bound
    const std::string text = metricsText({s});
    // Buckets are cumulative. le 0.001 holds 2; le 0.005 holds 2, since slot 1 is empty; le 0.01
    // adds slot 3's 4 to make 6; every higher bound stays 6; +Inf adds the last slot to make 7.
    // The sum is 21000 µs, or 0.021 s. A reason with no failures, crc_error, is still exported at
    // 0.
    const std::pair<const char*, double> expected[] = {
        {"relvo7_link_transactions_total{relay=\"m1\"}", 10},
        {"relvo7_link_failures_total{relay=\"m1\",reason=\"timeout\"}", 2},
        {"relvo7_link_failures_total{relay=\"m1\",reason=\"exception\"}", 1},
        {"relvo7_link_failures_total{relay=\"m1\",reason=\"closed\"}", 1},
        {"relvo7_link_failures_total{relay=\"m1\",reason=\"crc_error\"}", 0},
        {"relvo7_link_exception_replies_total{relay=\"m1\",code=\"2\"}", 1},
        {"relvo7_link_reply_seconds_bucket{relay=\"m1\",le=\"0.001\"}", 2},
        {"relvo7_link_reply_seconds_bucket{relay=\"m1\",le=\"0.005\"}", 2},
        {"relvo7_link_reply_seconds_bucket{relay=\"m1\",le=\"0.01\"}", 6},
        {"relvo7_link_reply_seconds_bucket{relay=\"m1\",le=\"10\"}", 6},
        {"relvo7_link_reply_seconds_bucket{relay=\"m1\",le=\"+Inf\"}", 7},
        {"relvo7_link_reply_seconds_sum{relay=\"m1\"}", 0.021},
        {"relvo7_link_reply_seconds_count{relay=\"m1\"}", 7},
    };
    for (const auto& [series, value] : expected) EXPECT_DOUBLE_EQ(sample(text, series), value) << series;
}

TEST(MetricsText, LabelValuesAreEscaped) {
    // Backslash, double quote and newline are escaped. Other UTF-8 text passes through unchanged.
    EXPECT_EQ(escapeLabelValue("a\\b\"c\nd"), "a\\\\b\\\"c\\nd");
    EXPECT_EQ(escapeLabelValue("Zanik fazy ąę MΩ"), "Zanik fazy ąę MΩ");
}

// Each family once, HELP and TYPE before its samples, as promtool demands.
TEST(MetricsText, PromtoolAcceptsTheText) {
    // RELVO7_PROMTOOL can name another command, and command -v checks that it exists before
    // running it.
    const char* promtool = std::getenv("RELVO7_PROMTOOL");
    const std::string tool = promtool ? promtool : "promtool";
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus); scripts/deps.sh installs it";

    // All 32 alarm bits are set, so every alarm series is in the text. Together with a relay that
    // is down and a version-12 relay with two exception codes, the families come in their many
    // shapes.
    Registers alarmed = runningMotor();
    alarmed[240] = 1;
    alarmed[241] = 0xFFFF;
    alarmed[242] = 0xFFFF;
    RelayStatus down;
    down.name = "down";
    down.line = "serial:/dev/ttyUSB0";
    down.address = 9;
    down.lastError = "register 217: time-out";
    RelayStatus withLink = upRelay("m2", 12, runningMotor());
    withLink.link.transactions = 3;
    withLink.link.exceptions = {{2, 1}, {4, 2}};
    const std::string text = metricsText({upRelay("m1", 55, alarmed), down, withLink});

    // mkstemp replaces the X's and opens the file, whose contents are then fed to promtool on
    // standard input.
    char path[] = "/tmp/relvo7_metrics_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    const std::string command = tool + " check metrics < " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string verdict;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) verdict.append(chunk, n);
    const int status = pclose(pipe);
    unlink(path);
    // The test demands both a zero exit status and no output at all. Standard error is merged into
    // the output, so warnings also fail it.
    EXPECT_EQ(status, 0) << verdict;
    EXPECT_EQ(verdict, "") << verdict;
}

} // namespace
