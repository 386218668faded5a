// The polling cycle against the relay simulator: schedule, register map,
// decoding on the way to the displays, alarms.
#include "PanelIds.h"
#include "PanelTestSupport.h"
#include "PanelTexts.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;

namespace {

using Polling = SimPanelTest;

// The first register of each read in order, leaving out every read starting at register 217 so
// only the polling blocks remain.
std::vector<uint32_t> pollingReads(const CountingLink& link) {
    std::vector<uint32_t> firsts;
    for (const auto& r : link.reads())
        if (r.first != 217) firsts.push_back(r.first);
    return firsts;
}

// Cycle 1 reads all ten blocks, cycles 2 and 3 only 100, 110, 120 and 141, cycle 4 adds 130 and
// 240. Disconnecting stops the reads before the log is taken; more cycles may have run by then, so
// only the prefix is compared.
TEST_F(Polling, CycleOneReadsEveryBlockInScheduleOrder) {
    startSim(55);
    quietRelay();
    connect();
    ASSERT_TRUE(waitCycles(4));
    engine().ToggleConnection();
    const std::vector<uint32_t> reads = pollingReads(link);
    const std::vector<uint32_t> expected = {
        150, 100, 110, 120, 141, 130, 240, 177, 187, 221, // cycle 1: the transformer first
        100, 110, 120, 141,                               // cycle 2
        100, 110, 120, 141,                               // cycle 3
        100, 110, 120, 141, 130, 240,                     // cycle 4: slow only
    };
    ASSERT_GE(reads.size(), expected.size());
    EXPECT_EQ(std::vector<uint32_t>(reads.begin(), reads.begin() + expected.size()), expected);
    // Every logged read is checked, later cycles and 217 included; blocks not named, such as 217
    // and 221, read one register. Block 141 reads 6: three power factors of two words each.
    for (const auto& r : link.reads()) {
        const uint32_t want = r.first == 100 || r.first == 110 || r.first == 120 ? 10
                              : r.first == 141                                     ? 6
                              : r.first == 130                                     ? 5
                              : r.first == 240                                     ? 3
                              : r.first == 150 || r.first == 177                   ? 4
                              : r.first == 187                                     ? 2
                                                                                   : 1;
        EXPECT_EQ(r.count, want) << "block " << r.first;
    }
}

// Fifteen cycles give the power-factor block every chance; on version 12 it is never read, rows 34
// to 48 stay 0 and the first power box shows the no-value text instead of a zero.
TEST_F(Polling, Version12NeverReadsThePowerFactors) {
    startSim(12);
    quietRelay();
    connect();
    ASSERT_TRUE(waitCycles(15));
    engine().pump(view);
    EXPECT_EQ(link.readsOf(141), 0u);
    for (int i = 34; i <= 48; ++i) EXPECT_EQ(MeasurementBlock[i].load(), 0) << "MB " << i;
    EXPECT_EQ(view.text(id::PowerValue1), text::kNoValue) << "never read: no value, not a zero";
}

TEST_F(Polling, PowersFollowTheChosenQuantity) {
    startSim(55);
    quietRelay();
    // Each phase gets 10.0 A, 230 V and cos 0.8. P over three phases is 3 × 230 × 10 × 0.8 = 5520
    // W, shown as 5.52 kW and stored as 552; Q1 with sin 0.6 is 230 × 10 × 0.6 = 1380, shown as
    // 1.38 kVAr.
    for (int k = 0; k < 3; ++k) {
        sim->setRegister(100 + k, 100); // 10.0 A
        sim->setRegister(114 + k, 230);
        sim->setRegister(141 + 2 * k, 800); // cos 0.8, low word
        sim->setRegister(142 + 2 * k, 0);
    }
    sim->setRegister(150, 0);
    connect();
    // Power choice c shows row 34 + c: choice 1 is row 35, choice 12 is row 46, where cos 0.8 is
    // stored as 80.
    engine().setPowerChoice(0, 1);  // P
    engine().setPowerChoice(1, 9);  // Q1
    engine().setPowerChoice(2, 12); // cos1
    ASSERT_TRUE(waitText(id::PowerValue1, "5.52 kW"));
    EXPECT_TRUE(waitText(id::PowerValue2, "1.38 kVAr"));
    EXPECT_TRUE(waitText(id::PowerValue3, "0.800"));
    EXPECT_EQ(MeasurementBlock[35].load(), 552);
    EXPECT_EQ(MeasurementBlock[34].load(), 690);
    EXPECT_EQ(MeasurementBlock[46].load(), 80);
    // A choice of -1 empties the box rather than showing the no-value text.
    engine().setPowerChoice(0, -1);
    EXPECT_TRUE(waitText(id::PowerValue1, ""));
}

// tPt and tnt go to registers 150 and 151; phase and stored are the expected label text and row 0.
struct CtCase {
    int version;
    uint16_t tPt, tnt;
    const char* phase;
    int32_t stored;
};
class CurrentTransformer : public SimPanelTest, public ::testing::WithParamInterface<CtCase> {};

// Registers 100 and 103 both hold 57; only row 0 takes the factor, while row 3 and the
// zero-sequence label keep 57 and "5.7 А" in every case.
TEST_P(CurrentTransformer, MultipliesPhaseCurrentsButNeverTheZeroSequence) {
    const CtCase c = GetParam();
    startSim(c.version);
    quietRelay();
    sim->setRegister(100, 57);
    sim->setRegister(103, 57);
    sim->setRegister(150, c.tPt);
    sim->setRegister(151, c.tnt);
    connect();
    ASSERT_TRUE(waitCycles(14)); // block 150 is read in cycle 13 and applies from the next
    engine().pump(view);
    EXPECT_EQ(view.text(id::PhaseCurrent1), c.phase);
    EXPECT_EQ(view.positions[id::BarPhaseCurrent1], c.stored);
    EXPECT_EQ(MeasurementBlock[0].load(), c.stored);
    EXPECT_EQ(view.text(id::ZeroCurrent), "5.7 А");
    EXPECT_EQ(MeasurementBlock[3].load(), 57);
}

// Version 15 with tnt 150 multiplies by 10 (57 becomes 570); tnt 100 keeps factor 1; version 14
// with tnt 150 also keeps factor 1.
INSTANTIATE_TEST_SUITE_P(Rule, CurrentTransformer,
                         ::testing::Values(CtCase{15, 1, 150, "57.0 А", 570}, CtCase{15, 1, 100, "5.7 А", 57},
                                           CtCase{14, 1, 150, "5.7 А", 57}));

// An alarm already active at connect is listed in cycle 1 with its value read
// once: with an external current transformer that value needs the factor 10.
TEST_F(Polling, AlarmActiveAtConnectShowsItsValueWithTheTransformerFactor) {
    startSim(15);
    quietRelay();
    // Block 150 comes first in cycle 1, so the factor is known before the alarm value is read
    // once: 57 tenths shows as 57.0 A, not 5.7 A. The row's time is the fixed wall clock.
    sim->setRegister(150, 1);   // tPt: external transformer
    sim->setRegister(151, 150); // tnt above 100: factor 10
    sim->setRegister(152, 50);
    sim->setRegister(100, 57);
    sim->setRegister(300, 57);  // over-current value, tenths of an ampere at the relay
    sim->setRegister(240, 1);   // fault
    sim->setRegister(241, 1);   // alarm bit 0: over-current
    connect();
    ASSERT_TRUE(waitCycles(1));
    ASSERT_TRUE(pumpUntil([&] { return !view.rows.empty(); }));
    // itemData is the alarm bit, here bit 0.
    EXPECT_EQ(view.rows[0].itemData, 0);
    EXPECT_EQ(view.rows[0].value, "57.0 A");
    EXPECT_EQ(view.rows[0].time, "09:05:03");
    EXPECT_EQ(view.text(id::PhaseCurrent1), "57.0 А") << "cycle 1's currents too";
}

// Register values through the whole path to the labels, bars and markers.
TEST_F(Polling, RegisterMapReachesTheDisplays) {
    startSim(55);
    quietRelay();
    // 124=65486 is -50 as a signed 16-bit value (65536 − 50); 133 and 134 form one number, 16 ×
    // 65536 + 51424 = 1 100 000, which shows as 100%.
    const std::pair<int, uint16_t> regs[] = {
        {114, 231}, {117, 400}, {123, 1000}, {124, 65486}, {125, 123}, {128, 500}, {129, 600},
        {130, 899}, {131, 900}, {132, 55},   {133, 16},    {134, 51424}, // 1 100 000
        {150, 0},   {152, 50},  {153, 30},   {177, 320},   {180, 440},  {187, 20}, {188, 40}, {221, 1},
    };
    for (auto [r, v] : regs) sim->setRegister(r, v);
    connect();
    ASSERT_TRUE(waitCycles(14));
    engine().pump(view);
    EXPECT_EQ(view.text(id::PhaseVoltage1), "231 V");
    EXPECT_EQ(view.positions[id::BarPhaseVoltage1], 231);
    EXPECT_EQ(view.text(id::LineVoltage1), "400 V");
    // At register 123 = 1000 the label shows a fixed word and the row stores -80; 990 later shows
    // as a temperature.
    EXPECT_EQ(view.text(id::Temperature1), "Zwarcie");
    EXPECT_EQ(MeasurementBlock[23].load(), -80);
    EXPECT_EQ(view.text(id::Temperature2), "-50 *C");
    EXPECT_EQ(MeasurementBlock[24].load(), -50);
    EXPECT_EQ(view.text(id::AnalogCurrent), "12.3 mА");
    EXPECT_EQ(view.text(id::Frequency), "50.0 Hz");
    EXPECT_EQ(view.text(id::OverloadTripTime), "600 s");
    EXPECT_EQ(view.text(id::RestartTime), "899 s");
    EXPECT_EQ(view.positions[id::BarRestart], 899);
    EXPECT_EQ(view.text(id::OverloadWaitTime), "900 s");
    EXPECT_EQ(view.text(id::Insulation), "5.5 MΩ");
    EXPECT_EQ(view.text(id::HeatingPercent), "100%");
    EXPECT_EQ(MeasurementBlock[33].load(), 100);
    EXPECT_EQ(view.graphLevel[id::HeatingGraph], 1100000u);
    // With register 152 at 50 the phase-current bars span 0 to 750; the marker 500 matches
    // register 128, and the line-voltage markers match registers 180 and 177.
    EXPECT_EQ(view.ranges[id::BarPhaseCurrent1], std::make_pair(0, 750));
    EXPECT_EQ(view.markers[id::BarPhaseCurrent1], std::make_pair(500, 0));
    EXPECT_EQ(view.ranges[id::BarNegativeCurrent], std::make_pair(0, 750));
    EXPECT_EQ(view.markers[id::BarLineVoltage2], std::make_pair(440, 320));
    EXPECT_EQ(view.text(id::AvgPeriod), "30 s");
    // The restart range takes register 188 (40) while alarm bit 5 is clear, and register 187 when
    // it is set, as the button-input test shows.
    EXPECT_EQ(view.ranges[id::BarRestart], std::make_pair(0, 40)) << "restart range B without A bit 5";
    EXPECT_TRUE(view.visible[id::Start]);
    EXPECT_TRUE(view.visible[id::Stop]);
    EXPECT_FALSE(view.visible[id::MotorPicture]);
    EXPECT_EQ(view.state(id::LedRemote), 1);

    // Past each limit.
    const std::pair<int, uint16_t> over[] = {{123, 990}, {124, 1010}, {129, 601}, {130, 900},
                                             {131, 901}, {133, 167}, {134, 55488}, {221, 0}};
    for (auto [r, v] : over) sim->setRegister(r, v);
    EXPECT_TRUE(waitText(id::Temperature1, "990 *C"));
    EXPECT_TRUE(waitText(id::Temperature2, "1010 *C"));
    EXPECT_TRUE(waitText(id::OverloadTripTime, "Nie"));
    EXPECT_TRUE(waitText(id::RestartTime, "Nie"));
    EXPECT_EQ(view.positions[id::BarRestart], 0);
    EXPECT_TRUE(waitText(id::OverloadWaitTime, "Nie"));
    EXPECT_TRUE(waitText(id::HeatingPercent, "1000%"));
    // Register 221 is not read in cycles 2 to 4, hence the longer wait; visibilityChanges of 2
    // shows the button was never toggled in between.
    EXPECT_TRUE(pumpUntil([&] { return !view.visible[id::Start]; }, 15000));
    EXPECT_FALSE(view.visible[id::Stop]);
    EXPECT_TRUE(view.visible[id::MotorPicture]);
    EXPECT_EQ(view.state(id::LedRemote), 0);
    EXPECT_EQ(view.visibilityChanges[id::Start], 2) << "shown once, hidden once";
}

TEST_F(Polling, InputsUsedAsButtonsShowNie) {
    startSim(55);
    quietRelay();
    // With these inputs used as buttons the labels show "Nie." and rows 24 and 26 stay 0, although
    // registers 124 and 126 hold values.
    settings.bAnalogTemp2 = true;
    settings.bAnalogVoltage = true;
    sim->setRegister(124, 25);
    sim->setRegister(126, 77);
    connect();
    ASSERT_TRUE(waitCycles(2));
    engine().pump(view);
    EXPECT_EQ(view.text(id::Temperature2), "Nie.");
    EXPECT_EQ(view.text(id::AnalogVoltage), "Nie.");
    EXPECT_EQ(MeasurementBlock[24].load(), 0);
    EXPECT_EQ(MeasurementBlock[26].load(), 0);
}

TEST_F(Polling, NoRatedCurrentListsExactlyTheNoStartRow) {
    startSim(55);
    quietRelay();
    // Rated current 0 gives exactly one row, the "ind" row, which sets only bit 31 of AlarmMask
    // and leaves the fault LED off.
    sim->setRegister(152, 0);
    connect();
    ASSERT_TRUE(waitCycles(8));
    engine().pump(view);
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].name, "Rozruch nie nastąpi");
    EXPECT_EQ(view.rows[0].code, "ind");
    EXPECT_EQ(view.rows[0].value, "Nie");
    EXPECT_EQ(view.state(id::LedFault), 0);
    EXPECT_EQ(AlarmMask.load(), 0x80000000u);
}

TEST_F(Polling, AlarmRowsComeNewestFirstAndLeaveWhenTheirBitClears) {
    startSim(55);
    quietRelay();
    sim->setRegister(150, 0);
    sim->setRegister(300, 245);
    // Register 300 holds bit 0's value (245 shows as 24.5 A); failing register 302 makes bit 2's
    // row show "err".
    sim->failRegister(302, 2);
    sim->setRegister(240, 1); // fault state
    sim->setRegister(241, 1u << 0);
    connect();
    ASSERT_TRUE(pumpUntil([&] { return view.rows.size() == 1; }));
    EXPECT_EQ(view.rows[0].name, "Zabezpieczenie nadprądowe fazowe");
    EXPECT_EQ(view.rows[0].code, "Ai^");
    EXPECT_EQ(view.rows[0].value, "24.5 A");
    EXPECT_EQ(view.state(id::LedFault), 1);

    // Bits 2 and 8 appear in the same cycle, after bit 0, and are listed above it, 8 first.
    sim->setRegister(241, (1u << 0) | (1u << 2) | (1u << 8));
    ASSERT_TRUE(pumpUntil([&] { return view.rows.size() == 3; }));
    EXPECT_EQ(view.rowItems(), (std::vector<int>{8, 2, 0}));
    EXPECT_EQ(view.rows[1].value, "err") << "the value register could not be read";
    EXPECT_EQ(view.rows[0].value, model.alarmRows()[0].value);

    sim->setRegister(241, (1u << 2) | (1u << 8));
    ASSERT_TRUE(pumpUntil([&] { return view.rows.size() == 2; }));
    EXPECT_EQ(view.rowItems(), (std::vector<int>{8, 2}));
    EXPECT_EQ(AlarmMask.load(), (1u << 2) | (1u << 8));

    // With register 240 back to 0 every row goes and the mask clears, although register 241 still
    // has bits 2 and 8 set.
    sim->setRegister(240, 0);
    ASSERT_TRUE(pumpUntil([&] { return view.rows.empty(); }));
    EXPECT_EQ(AlarmMask.load(), 0u);
    EXPECT_EQ(view.state(id::LedFault), 0);
}

TEST_F(Polling, AlarmsOfButtonInputsAreNotListed) {
    startSim(55);
    quietRelay();
    // bAnalogTemp1 keeps bit 8's alarm out of the list; bit 5 is listed and lights the
    // button-input LED.
    settings.bAnalogTemp1 = true;
    sim->setRegister(240, 1);
    sim->setRegister(241, (1u << 8) | (1u << 5));
    sim->setRegister(187, 11);
    sim->setRegister(188, 22);
    connect();
    ASSERT_TRUE(pumpUntil([&] { return view.rows.size() == 1; }));
    ASSERT_TRUE(waitCycles(14));
    engine().pump(view);
    EXPECT_EQ(view.rowItems(), (std::vector<int>{5}));
    EXPECT_EQ(view.state(id::LedButtonInputs), 1);
    EXPECT_EQ(view.ranges[id::BarRestart], std::make_pair(0, 11)) << "restart range A with bit 5";
}

TEST_F(Polling, RelayStatusDrivesLedsAndMode) {
    startSim(55);
    quietRelay();
    // Bit 1 lights the motor-relay LED, bit 6 the Tmlpp LED, and the field from bit 4 with value 2
    // selects star-delta; value 3 selects none of star-delta, signalling or timer.
    sim->setRegister(240, (1u << 1) | (1u << 6) | (2u << 4));
    connect();
    ASSERT_TRUE(pumpUntil([&] { return view.state(id::ModeStarDelta) == 1; }));
    EXPECT_EQ(view.state(id::LedMotorRelay), 1);
    EXPECT_EQ(view.state(id::LedTmlpp), 1);
    EXPECT_EQ(view.state(id::LedFunctionRelay), 0);
    EXPECT_EQ(view.state(id::ModeSignalling), 0);
    sim->setRegister(240, 3u << 4);
    ASSERT_TRUE(pumpUntil([&] { return view.state(id::ModeStarDelta) == 0; }));
    EXPECT_EQ(view.state(id::ModeSignalling), 0);
    EXPECT_EQ(view.state(id::ModeTimer), 0);
}

} // namespace
