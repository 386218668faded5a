/*
 * Gathers, in one place, the measurement test's inputs and its expected results. The inputs are
 * the raw registers, the three block-150 settings and transformerRating, which gives the
 * transformer current for a factor. Each MeasurementRow holds the expected stored value, label
 * text, bar and exporter sample for both factors, and its accessors pick the factor-1 or factor-10
 * column by the ct argument. The static_assert at the end fixes the table at 49 rows, so a row
 * that is dropped or added stops the build instead of leaving a measurement unchecked.
 */
#pragma once
// The relay's measurement registers as one table: a distinct raw value in
// every register 100..134 and 141..146, and for each of the 49 rows of the
// measurement block what it must become with the current-transformer factor
// 1 and 10: the stored value, the panel's label text and bar, and the
// exporter's series in base units. A lost factor or two swapped stores shows
// as a wrong row here.
#include <cstdint>
#include <iterator>

#include "PanelIds.h"

namespace relvo7::testing {

namespace id = relvo7::panel::id;

// One register address and the 16-bit value the simulator is to hold there.
struct RawRegister {
    int reg;
    uint16_t raw;
};

// Registers 100..134 and 141..146 each appear once, and 135..140 are left out. Register 124 holds
// 65486, which read as a signed 16-bit value is 65486 - 65536 = -50, the temperature that row 24
// expects.
inline constexpr RawRegister kMeasurementRegisters[] = {
    {100, 121}, {101, 132}, {102, 143}, {103, 24},  {104, 115}, {105, 126}, {106, 137},  {107, 148}, {108, 159},
    {109, 161}, {110, 572}, {111, 183}, {112, 7},   {113, 19},  {114, 231}, {115, 229},  {116, 227}, {117, 401},
    {118, 399}, {119, 397}, {120, 225}, {121, 3},   {122, 2},   {123, 41},  {124, 65486}, {125, 123}, {126, 57},
    {127, 1234}, {128, 501}, {129, 345}, {130, 456}, {131, 567}, {132, 250}, {133, 5},   {134, 12345},
    {141, 850}, {142, 0},   {143, 800}, {144, 0},   {145, 750}, {146, 0}, // power factors, low word first
};
// 133 high word, 134 low word: the thermal model's value behind the heating graph.
inline constexpr uint32_t kThermalValue = 5u * 65536u + 12345u;

// Block 150: an external transformer (tPt 1) of tnt amperes; factor 10 from
// version 15 above 100 A. Rated current 40 A, averaging period 9 s.
inline constexpr uint16_t kTransformerType = 1, kRatedCurrent = 40, kAveragingPeriod = 9;
// Any argument other than 10 gives 100 A, so a caller that passes 1 gets the factor-1 setup.
inline constexpr uint16_t transformerRating(int ctFactor) { return ctFactor == 10 ? 150 : 100; }

// The expected results for one row of the measurement block. The stored, text and base columns
// come in pairs, one for each factor, while label, bar and series do not depend on the factor.
struct MeasurementRow {
    int row;
    int32_t stored1, stored10; // MeasurementBlock value (units of 1/nDivider) at factor 1 and 10
    int label;                 // panel label (the power rows: a power box showing that quantity); 0 none
    const char* text1;
    const char* text10;
    int bar;                   // panel bar at the stored value; 0 none
    const char* series;        // exporter sample of relay "m1"
    double base1, base10;      // its value in base units
    // These accessors treat any ct other than 10 as factor 1.
    int32_t stored(int ct) const { return ct == 10 ? stored10 : stored1; }
    const char* text(int ct) const { return ct == 10 ? text10 : text1; }
    double base(int ct) const { return ct == 10 ? base10 : base1; }
};

// Each row's number equals its index. The currents scale with the factor, for example row 0: raw
// 121 gives 12.1 A at factor 1 and 1210, or 121.0 A, at factor 10. The zero-sequence current in
// row 3 and all voltages do not scale. Row 27 exports 1234 × 3600 = 4442400 s. Row 25 exports 123
// as 0.0123 A, and row 32 exports 250 as 25000000 Ω. Rows 34..45 export ten times their stored
// value, for example 904 becomes 9040. Rows 46..48 store a tenth of the low words 850, 800 and
// 750.
inline constexpr MeasurementRow kMeasurementRows[] = {
    {0, 121, 1210, id::PhaseCurrent1, "12.1 А", "121.0 А", id::BarPhaseCurrent1, "relvo7_current_amperes{relay=\"m1\",code=\"iF1\"}", 12.1, 121.0},
    {1, 132, 1320, id::PhaseCurrent2, "13.2 А", "132.0 А", id::BarPhaseCurrent2, "relvo7_current_amperes{relay=\"m1\",code=\"iF2\"}", 13.2, 132.0},
    {2, 143, 1430, id::PhaseCurrent3, "14.3 А", "143.0 А", id::BarPhaseCurrent3, "relvo7_current_amperes{relay=\"m1\",code=\"iF3\"}", 14.3, 143.0},
    {3, 24, 24, id::ZeroCurrent, "2.4 А", "2.4 А", id::BarZeroCurrent, "relvo7_current_amperes{relay=\"m1\",code=\"iF0\"}", 2.4, 2.4},
    {4, 115, 1150, id::AvgCurrent1, "11.5 А", "115.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"iS1\"}", 11.5, 115.0},
    {5, 126, 1260, id::AvgCurrent2, "12.6 А", "126.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"iS2\"}", 12.6, 126.0},
    {6, 137, 1370, id::AvgCurrent3, "13.7 А", "137.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"iS3\"}", 13.7, 137.0},
    {7, 148, 1480, id::MaxAvgCurrent1, "14.8 А", "148.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"in1\"}", 14.8, 148.0},
    {8, 159, 1590, id::MaxAvgCurrent2, "15.9 А", "159.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"in2\"}", 15.9, 159.0},
    {9, 161, 1610, id::MaxAvgCurrent3, "16.1 А", "161.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"in3\"}", 16.1, 161.0},
    {10, 572, 5720, id::StartingCurrent, "57.2 А", "572.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"iPU\"}", 57.2, 572.0},
    {11, 183, 1830, id::OverloadCurrent, "18.3 А", "183.0 А", 0, "relvo7_current_amperes{relay=\"m1\",code=\"iPE\"}", 18.3, 183.0},
    {12, 7, 7, id::StartingTime, "7 s", "7 s", 0, "relvo7_duration_seconds{relay=\"m1\",code=\"tPU\"}", 7.0, 7.0},
    {13, 19, 190, id::NegativeCurrent, "1.9 А", "19.0 А", id::BarNegativeCurrent, "relvo7_current_amperes{relay=\"m1\",code=\"ioP\"}", 1.9, 19.0},
    {14, 231, 231, id::PhaseVoltage1, "231 V", "231 V", id::BarPhaseVoltage1, "relvo7_voltage_volts{relay=\"m1\",code=\"UF1\"}", 231.0, 231.0},
    {15, 229, 229, id::PhaseVoltage2, "229 V", "229 V", id::BarPhaseVoltage2, "relvo7_voltage_volts{relay=\"m1\",code=\"UF2\"}", 229.0, 229.0},
    {16, 227, 227, id::PhaseVoltage3, "227 V", "227 V", id::BarPhaseVoltage3, "relvo7_voltage_volts{relay=\"m1\",code=\"UF3\"}", 227.0, 227.0},
    {17, 401, 401, id::LineVoltage1, "401 V", "401 V", id::BarLineVoltage1, "relvo7_voltage_volts{relay=\"m1\",code=\"UL1\"}", 401.0, 401.0},
    {18, 399, 399, id::LineVoltage2, "399 V", "399 V", id::BarLineVoltage2, "relvo7_voltage_volts{relay=\"m1\",code=\"UL2\"}", 399.0, 399.0},
    {19, 397, 397, id::LineVoltage3, "397 V", "397 V", id::BarLineVoltage3, "relvo7_voltage_volts{relay=\"m1\",code=\"UL3\"}", 397.0, 397.0},
    {20, 225, 225, id::PositiveVoltage, "225 V", "225 V", 0, "relvo7_voltage_volts{relay=\"m1\",code=\"UPP\"}", 225.0, 225.0},
    {21, 3, 3, id::NegativeVoltage, "3 V", "3 V", id::BarNegativeVoltage, "relvo7_voltage_volts{relay=\"m1\",code=\"UoP\"}", 3.0, 3.0},
    {22, 2, 2, id::ZeroVoltage, "2 V", "2 V", 0, "relvo7_voltage_volts{relay=\"m1\",code=\"UnP\"}", 2.0, 2.0},
    {23, 41, 41, id::Temperature1, "41 *C", "41 *C", 0, "relvo7_temperature_celsius{relay=\"m1\",code=\"dt1\"}", 41.0, 41.0},
    {24, -50, -50, id::Temperature2, "-50 *C", "-50 *C", 0, "relvo7_temperature_celsius{relay=\"m1\",code=\"dt2\"}", -50.0, -50.0},
    {25, 123, 123, id::AnalogCurrent, "12.3 mА", "12.3 mА", 0, "relvo7_analog_input_amperes{relay=\"m1\",code=\"ini\"}", 0.0123, 0.0123},
    {26, 57, 57, id::AnalogVoltage, "5.7 V", "5.7 V", 0, "relvo7_analog_input_volts{relay=\"m1\",code=\"inU\"}", 5.7, 5.7},
    {27, 1234, 1234, 0, "", "", 0, "relvo7_operating_time_seconds{relay=\"m1\",code=\"Str\"}", 4442400.0, 4442400.0},
    {28, 501, 501, id::Frequency, "50.1 Hz", "50.1 Hz", 0, "relvo7_frequency_hertz{relay=\"m1\",code=\"FFF\"}", 50.1, 50.1},
    {29, 345, 345, id::OverloadTripTime, "345 s", "345 s", 0, "relvo7_duration_seconds{relay=\"m1\",code=\"tOP\"}", 345.0, 345.0},
    {30, 456, 456, id::RestartTime, "456 s", "456 s", id::BarRestart, "relvo7_duration_seconds{relay=\"m1\",code=\"tAP\"}", 456.0, 456.0},
    {31, 567, 567, id::OverloadWaitTime, "567 s", "567 s", 0, "relvo7_duration_seconds{relay=\"m1\",code=\"ttP\"}", 567.0, 567.0},
    {32, 250, 250, id::Insulation, "25.0 MΩ", "25.0 MΩ", 0, "relvo7_insulation_resistance_ohms{relay=\"m1\",code=\"rid\"}", 25000000.0, 25000000.0},
    {33, 30, 30, id::HeatingPercent, "30%", "30%", 0, "relvo7_heating_ratio{relay=\"m1\"}", 0.3, 0.3},
    {34, 904, 9042, id::PowerValue1, "9.04 kVA", "90.43 kVA", 0, "relvo7_apparent_power_voltamperes{relay=\"m1\",code=\"S\"}", 9040.0, 90420.0},
    {35, 722, 7228, id::PowerValue1, "7.23 kW", "72.28 kW", 0, "relvo7_active_power_watts{relay=\"m1\",code=\"P\"}", 7220.0, 72280.0},
    {36, 543, 5433, id::PowerValue1, "5.43 kVAr", "54.33 kVAr", 0, "relvo7_reactive_power_vars{relay=\"m1\",code=\"Q\"}", 5430.0, 54330.0},
    {37, 279, 2795, id::PowerValue1, "2.79 kVA", "27.95 kVA", 0, "relvo7_apparent_power_voltamperes{relay=\"m1\",code=\"S1\"}", 2790.0, 27950.0},
    {38, 302, 3022, id::PowerValue1, "3.02 kVA", "30.23 kVA", 0, "relvo7_apparent_power_voltamperes{relay=\"m1\",code=\"S2\"}", 3020.0, 30220.0},
    {39, 324, 3245, id::PowerValue1, "3.25 kVA", "32.46 kVA", 0, "relvo7_apparent_power_voltamperes{relay=\"m1\",code=\"S3\"}", 3240.0, 32450.0},
    {40, 237, 2375, id::PowerValue1, "2.38 kW", "23.76 kW", 0, "relvo7_active_power_watts{relay=\"m1\",code=\"P1\"}", 2370.0, 23750.0},
    {41, 241, 2418, id::PowerValue1, "2.42 kW", "24.18 kW", 0, "relvo7_active_power_watts{relay=\"m1\",code=\"P2\"}", 2410.0, 24180.0},
    {42, 243, 2434, id::PowerValue1, "2.43 kW", "24.34 kW", 0, "relvo7_active_power_watts{relay=\"m1\",code=\"P3\"}", 2430.0, 24340.0},
    {43, 147, 1472, id::PowerValue1, "1.47 kVAr", "14.72 kVAr", 0, "relvo7_reactive_power_vars{relay=\"m1\",code=\"Q1\"}", 1470.0, 14720.0},
    {44, 181, 1813, id::PowerValue1, "1.81 kVAr", "18.14 kVAr", 0, "relvo7_reactive_power_vars{relay=\"m1\",code=\"Q2\"}", 1810.0, 18130.0},
    {45, 214, 2147, id::PowerValue1, "2.15 kVAr", "21.47 kVAr", 0, "relvo7_reactive_power_vars{relay=\"m1\",code=\"Q3\"}", 2140.0, 21470.0},
    {46, 85, 85, id::PowerValue1, "0.850", "0.850", 0, "relvo7_power_factor_ratio{relay=\"m1\",code=\"cos1\"}", 0.85, 0.85},
    {47, 80, 80, id::PowerValue1, "0.800", "0.800", 0, "relvo7_power_factor_ratio{relay=\"m1\",code=\"cos2\"}", 0.8, 0.8},
    {48, 75, 75, id::PowerValue1, "0.750", "0.750", 0, "relvo7_power_factor_ratio{relay=\"m1\",code=\"cos3\"}", 0.75, 0.75},
};
// The count must match the 49 rows of the measurement block, so the build fails on a row that is
// missing or added.
static_assert(std::size(kMeasurementRows) == 49);

} // namespace relvo7::testing
