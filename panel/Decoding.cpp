/*
 * Pure conversions from raw register values to the panel's numbers and texts. computePowers works
 * in float per phase, keeps its results in 64 bits and clamps them to 32 bits only when storing,
 * so the totals add unclamped phase values. powerBlock and powerChoiceText then read the Powers it
 * returns.
 */
#include "Decoding.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "PanelTexts.h"
#include "relvo7link.h"

namespace relvo7::panel {

std::string format(const char* fmt, ...) {
    char small[256];
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // vsnprintf consumes args, so the copy made beforehand drives the second pass when the text
    // needs more than 255 characters.
    const int n = std::vsnprintf(small, sizeof small, fmt, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        // The extra byte holds the terminator that vsnprintf writes, and the resize after the call
        // drops it: for n = 300 the buffer is 301 bytes, then trimmed to 300.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, copy);
        out.resize(static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

std::string timeText(const char* fmt, std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    const size_t n = std::strftime(buf, sizeof buf, fmt, &tm);
    return std::string(buf, n);
}

int ctFactor(uint32_t deviceVersion, uint16_t tPt, uint16_t tnt) {
    // Version 15, tPt 1 and tnt 150 give 10; tnt 100 gives 1, because the test is strictly above
    // 100.
    return (deviceVersion >= 15 && tPt != 0 && tnt > 100) ? 10 : 1;
}

Temperature decodeTemperature(uint16_t raw, int sensor, bool usedAsButton) {
    if (usedAsButton) return {0, text::kTextNoDot};
    // Raw values in narrow windows around 1000, 2000 and 5000 are markers with fixed stored
    // values. Any other value is read as signed, so 65526 becomes -10.
    if (raw > 990 && raw < 1010) return {-80, text::kTextShort};
    if (raw > 1990 && raw < 2010) return {sensor == 1 ? 200 : 300, text::kTextOpen};
    if (raw > 4990 && raw < 5010) return {0, text::kTextOff};
    const int32_t celsius = static_cast<int16_t>(raw);
    return {celsius, format(text::kFmtDegrees, celsius)};
}

uint32_t heatingPercent(uint32_t thermalValue) {
    const uint32_t limited = thermalValue > 11000000u ? 11000000u : thermalValue;
    // 1 100 000 gives 100 and the limit 11 000 000 gives 1000; the limit keeps limited * 100
    // within 32 bits.
    return limited * 100u / 1100000u;
}

namespace {

// Truncation toward zero, held inside the 32-bit range (a float outside it
// would be undefined to convert).
int64_t truncToInt(double v) {
    // NaN fails v == v and maps to 0.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int64_t>(v);
}

int32_t clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int64_t hypotenuse(int64_t a, int64_t b) {
    return truncToInt(std::sqrt(static_cast<double>(a) * static_cast<double>(a) +
                                static_cast<double>(b) * static_cast<double>(b)));
}

} // namespace

Powers computePowers(const std::array<int32_t, 3>& volts, const std::array<int32_t, 3>& deciamps,
                     const std::array<int32_t, 3>& cosThousandths) {
    Powers out;
    int64_t sumP = 0, sumQ = 0;
    for (int k = 0; k < 3; ++k) {
        const float u = static_cast<float>(volts[k]);
        const float i = static_cast<float>(deciamps[k]) / 10.0f;
        const int32_t c = cosThousandths[k];
        // 230 V, 105 deciamps and cos 900 give 230 * 10.5 * 0.9 = 2173.5, truncated to 2173 W; a
        // negative product is set to 0.
        int64_t p = truncToInt(u * i * (static_cast<float>(c) / 1000.0f));
        if (p < 0) p = 0;
        // 64-bit, so that a power factor far outside +-1000 cannot overflow.
        const int64_t under = 1000000 - static_cast<int64_t>(c) * c;
        int64_t q = 0;
        // When |c| exceeds 1000, under is negative and Q stays 0. For cos 900, sqrt(190000) / 1000
        // is about 0.436.
        if (under >= 0) {
            q = truncToInt(u * i * (std::sqrt(static_cast<float>(under)) / 1000.0f));
            if (q < 0) q = 0;
        }
        const int64_t s = hypotenuse(p, q);
        out.Pk[k] = clamp32(p);
        out.Qk[k] = clamp32(q);
        out.Sk[k] = clamp32(s);
        out.cosk[k] = c;
        sumP += p;
        sumQ += q;
    }
    out.P = clamp32(sumP);
    out.Q = clamp32(sumQ);
    // Total S comes from the summed P and Q, not from adding the phase S values.
    out.S = clamp32(hypotenuse(sumP, sumQ));
    return out;
}

std::array<int32_t, 15> powerBlock(const Powers& p) {
    // Each value is divided by 10, truncating toward zero; cos 900 thousandths is stored as 90.
    return {p.S / 10,     p.P / 10,     p.Q / 10,     p.Sk[0] / 10,   p.Sk[1] / 10,
            p.Sk[2] / 10, p.Pk[0] / 10, p.Pk[1] / 10, p.Pk[2] / 10,   p.Qk[0] / 10,
            p.Qk[1] / 10, p.Qk[2] / 10, p.cosk[0] / 10, p.cosk[1] / 10, p.cosk[2] / 10};
}

std::string powerChoiceText(const Powers& p, int choice) {
    // Cos is scaled by 1000 too, so 900 thousandths is passed as 0.9.
    auto kilo = [](int32_t w) { return static_cast<double>(w) / 1000.0; };
    switch (choice) {
    case 0: return format(text::kFmtKva, kilo(p.S));
    case 1: return format(text::kFmtKw, kilo(p.P));
    case 2: return format(text::kFmtKvar, kilo(p.Q));
    case 3: case 4: case 5: return format(text::kFmtKva, kilo(p.Sk[choice - 3]));
    case 6: case 7: case 8: return format(text::kFmtKw, kilo(p.Pk[choice - 6]));
    case 9: case 10: case 11: return format(text::kFmtKvar, kilo(p.Qk[choice - 9]));
    case 12: case 13: case 14: return format(text::kFmtCos, kilo(p.cosk[choice - 12]));
    default: return {};
    }
}

bool alarmValueTakesCt(int alarmRow) {
    switch (alarmRow) {
    case 0: case 2: case 4: case 5: case 6: case 7: case 11: return true;
    default: return false;
    }
}

std::string alarmValueText(int alarmRow, uint16_t raw, int ct) {
    if (alarmRow < 0 || alarmRow >= RELVO7_ERR_INFO_COUNT) return {};
    const _tagSTRUCT_ERR_INFO& info = dll_nErrInfo[alarmRow];
    // Only rows that take the CT factor multiply the raw value. A positive nDivider selects the
    // decimal format, so 1234 with divider 10 shows as 123.4.
    const int32_t value = alarmValueTakesCt(alarmRow) ? static_cast<int32_t>(raw) * ct : raw;
    const std::string unit = toUtf8(info.pszUnit);
    if (info.nDivider > 0)
        return format(text::kFmtAlarmDecimal, static_cast<double>(value) / info.nDivider, unit.c_str());
    return format(text::kFmtAlarmInteger, value, unit.c_str());
}

} // namespace relvo7::panel
