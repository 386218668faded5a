// One table of the 32 alarm rows, read back through the two places that show
// an alarm's value: the panel's alarm list (the polling cycle against the
// simulated relay) and the fault journal's download. Both follow the same rule
// (divider, unit, current-transformer factor on the rows in amperes), so any
// drift between them shows here.
#include <gtest/gtest.h>

#include "Connection.h"
#include "FaultJournal.h"
#include "PanelIds.h"
#include "PanelTexts.h"
#include "panel/PanelTestSupport.h"

namespace relvo7::panel::testing {
namespace {

struct AlarmValueCase {
    int row;
    uint16_t raw;      // distinct in every row
    bool hasRegister;  // the alarm list reads a value register; without one it shows "Nie"
    const char* ct1;   // value text with the current-transformer factor 1
    const char* ct10;  // and with factor 10
};

constexpr AlarmValueCase kAlarmValues[] = {
    {0, 101, true, "10.1 A", "101.0 A"},      {1, 138, true, "138 ", "138 "},
    {2, 175, true, "17.5 A", "175.0 A"},      {3, 212, true, "212 %", "212 %"},
    {4, 249, true, "24.9 A", "249.0 A"},      {5, 286, true, "28.6 A", "286.0 A"},
    {6, 323, true, "32.3 A", "323.0 A"},      {7, 360, true, "36.0 A", "360.0 A"},
    {8, 397, true, "397 *C", "397 *C"},       {9, 434, true, "434 *C", "434 *C"},
    {10, 471, true, "471 ", "471 "},          {11, 508, true, "50.8 A", "508.0 A"},
    {12, 545, true, "545 V", "545 V"},        {13, 582, true, "582 V", "582 V"},
    {14, 619, true, "619 V", "619 V"},        {15, 656, true, "65.6 MΩ", "65.6 MΩ"},
    {16, 693, false, "693 ", "693 "},         {17, 730, false, "730 ", "730 "},
    {18, 767, false, "767 ", "767 "},         {19, 804, false, "804 ", "804 "},
    {20, 841, false, "841 ", "841 "},         {21, 878, false, "878 ", "878 "},
    {22, 915, false, "915 ", "915 "},         {23, 952, false, "952 ", "952 "},
    {24, 989, false, "989 ", "989 "},         {25, 1026, true, "102.6 mA", "102.6 mA"},
    {26, 1063, true, "106.3 V", "106.3 V"},   {27, 1100, false, "1100 ", "1100 "},
    {28, 1137, false, "1137 ", "1137 "},      {29, 1174, false, "1174 ", "1174 "},
    {30, 1211, false, "1211 ", "1211 "},      {31, 1248, false, "1248 ", "1248 "},
};
static_assert(std::size(kAlarmValues) == 32);

// Registers of the alarm values: 300..315 for rows 0..15, 325 and 326 for rows 25 and 26.
int valueRegister(int row) { return row <= 15 ? 300 + row : row == 25 ? 325 : row == 26 ? 326 : 0; }

class AlarmValues : public SimPanelTest, public ::testing::WithParamInterface<int> {
protected:
    // A relay of version 55 with the transformer setting for factor 1 or 10.
    void startRelay(int ct) {
        startSim(55);
        quietRelay();
        sim->setRegister(150, 1);                  // external transformer
        sim->setRegister(151, ct == 10 ? 150 : 100); // above 100 A: factor 10
    }
    static const char* expected(const AlarmValueCase& c, int ct) { return ct == 10 ? c.ct10 : c.ct1; }
};

TEST_P(AlarmValues, AlarmListShowsEachRowsValue) {
    const int ct = GetParam();
    startRelay(ct);
    for (const auto& c : kAlarmValues)
        if (c.hasRegister) sim->setRegister(valueRegister(c.row), c.raw);
    sim->setRegister(240, 1); // fault state with every alarm bit
    sim->setRegister(241, 0xFFFF);
    sim->setRegister(242, 0xFFFF);
    connect();
    ASSERT_TRUE(pumpUntil([&] { return view.rows.size() == 32; })) << view.rows.size();
    for (const auto& c : kAlarmValues) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " factor " + std::to_string(ct));
        const auto it = std::find_if(view.rows.begin(), view.rows.end(),
                                     [&](const AlarmRow& r) { return r.itemData == c.row; });
        ASSERT_NE(it, view.rows.end());
        EXPECT_EQ(it->value, c.hasRegister ? expected(c, ct) : text::kTextNo);
    }
}

TEST_P(AlarmValues, JournalShowsEachRowsValue) {
    const int ct = GetParam();
    startRelay(ct);
    sim->setRegister(147, 4); // the pointer at the last entry: read 243, 247, ... in order
    ASSERT_TRUE(openTransport(link, settings).ok);
    for (size_t first = 0; first < std::size(kAlarmValues); first += kJournalEntryCount) {
        for (size_t k = 0; k < kJournalEntryCount; ++k) {
            const size_t i = std::min(first + k, std::size(kAlarmValues) - 1);
            const std::array<uint16_t, 4> entry = {uint16_t(kAlarmValues[i].row), kAlarmValues[i].raw, 0, 0};
            for (int r = 0; r < 4; ++r) sim->setRegister(int(243 + 4 * k) + r, entry[size_t(r)]);
        }
        const JournalReadResult read = readJournal(link, 1, [](std::chrono::milliseconds) {});
        ASSERT_EQ(read.status, JournalReadResult::Ok);
        EXPECT_EQ(read.data.ctFactor, ct);
        for (size_t k = 0; k < kJournalEntryCount; ++k) {
            const AlarmValueCase& c = kAlarmValues[std::min(first + k, std::size(kAlarmValues) - 1)];
            SCOPED_TRACE("row " + std::to_string(c.row) + " factor " + std::to_string(ct));
            EXPECT_EQ(read.data.entries[k].code, c.row);
            EXPECT_EQ(read.data.entries[k].valueText, expected(c, ct));
        }
    }
    closeTransport(link, settings);
}

INSTANTIATE_TEST_SUITE_P(TransformerFactor, AlarmValues, ::testing::Values(1, 10));

} // namespace
} // namespace relvo7::panel::testing
