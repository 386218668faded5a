/*
 * Runs the polling thread's loop, which reads the relay's register blocks over DeviceLink and
 * decodes each reply into MeasurementBlock slots and PanelModel texts, bars and LEDs. It also
 * keeps the alarm rows in step with AlarmMask. Blocks 100, 110 and 120 (and 141 from version 13)
 * are read every cycle, 130 and 240 every third cycle, and 150, 177, 187 and 221 every twelfth;
 * with a CyclePacer every cycle reads them all. Every block read goes through readBlock, which
 * checks the reply length, counts registers for updateSpeed, records blocksRead and sets
 * MeasurementsComplete. The loop ends when PollingThreadRunning is cleared, the pacer declines a
 * cycle, or neither transport is open.
 */
#include "PollingCycle.h"

#include <ctime>
#include <thread>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "Decoding.h"
#include "PanelIds.h"
#include "PanelTexts.h"
#include "SharedState.h"
#include "relvo7link.h"

namespace relvo7::panel {

namespace {
// Size of buffer_ in bytes, enough for 25 registers; the largest block read here is 10 registers,
// or 20 bytes.
constexpr uint32_t kBufferSize = 50;
constexpr uint32_t kRestartTimeLimit = 900; // tAP at or above: no restart pending
// Overload trip and wait times up to these values are shown in seconds; a larger register value
// shows kTextNo.
constexpr uint32_t kOverloadTripLimit = 600;
constexpr uint32_t kOverloadWaitLimit = 900;
} // namespace

uint32_t allPollBlocks(uint32_t deviceVersion) {
    uint32_t all = Block100 | Block110 | Block120 | Block130 | Block240 | Block150 | Block177 | Block187;
    // Power factors and the remote-control setting (221) exist from version 13;
    // an older relay refuses 221, which the cycle reads all the same.
    if (deviceVersion >= 13) all |= Block141 | Block221;
    return all;
}

uint32_t sampleBlocks(uint32_t deviceVersion) {
    // From version 13 a sample needs blocks 100, 110, 120, 130, 240, 150 and 141. Blocks 177, 187
    // and 221 only set markers, ranges and visibility, so they never hold MeasurementsComplete
    // back.
    return allPollBlocks(deviceVersion) & ~(Block177 | Block187 | Block221);
}

PollingCycle::PollingCycle(DeviceLink& link, PanelModel& model, PollingShared& shared, PollingConfig config)
    : link_(link), model_(model), shared_(shared), config_(std::move(config)) {}

bool PollingCycle::running() const { return PollingThreadRunning.load() == 1; }

// Relaxed atomics make each slot's value atomic on its own, with no ordering against other slots.
void PollingCycle::store(int index, int32_t value) { MeasurementBlock[index].store(value, std::memory_order_relaxed); }

int32_t PollingCycle::measured(int index) const { return MeasurementBlock[index].load(std::memory_order_relaxed); }

// Returns the alarm-word bits of analogue inputs configured as buttons: bits 8, 19 and 20 for
// temperature input 1, bits 9, 21 and 22 for input 2, bit 25 for current and bit 26 for voltage.
// decode240 uses these bits for the button LED, and handleAlarms removes them from the alarm list.
uint32_t PollingCycle::analogButtonBits() const {
    uint32_t bits = 0;
    if (config_.analogTemp1) bits |= (1u << 8) | (1u << 19) | (1u << 20);
    if (config_.analogTemp2) bits |= (1u << 9) | (1u << 21) | (1u << 22);
    if (config_.analogCurrent) bits |= 1u << 25;
    if (config_.analogVoltage) bits |= 1u << 26;
    return bits;
}

void PollingCycle::run() {
#ifdef __linux__
    // The pause between cycles ends within microseconds of its 1 ms, not the
    // default 50 µs late: on a serial line it must fit the line's silence.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    PollingThreadRunning.store(1);
    shared_.cycles.store(0);
    shared_.blocksRead.store(0);
    MeasurementsComplete.store(0);
    // The counters are reset before started is set, so a thread that sees started true also sees
    // zero cycles and an empty blocksRead for this run.
    shared_.started.store(true);
    lastSpeedTick_ = Clock::now();

    CyclePacer* const pacer = config_.pacer;
    // Handed to the pacer so that its wait can end when the thread is asked to stop.
    const auto stopAsked = [this] { return !running(); };
    while (running()) {
        const bool firstCycle = shared_.cycles.load() == 0;
        if (pacer && !pacer->beginCycle(firstCycle, stopAsked)) break;
        // With neither COM nor TCP open, the callback runs on this thread and the loop ends, after
        // which PollingThreadRunning is cleared.
        if (!link_.comIsOpen() && !link_.tcpIsOpen()) {
            if (config_.onLostTransport) config_.onLostTransport();
            break;
        }
        if (!pacer && config_.cyclePause.count() > 0) std::this_thread::sleep_for(config_.cyclePause);
        updateSpeed();
        // Re-read every cycle, so a change in the address field takes effect on the next cycle.
        // Only the low byte is used: 257 addresses device 1.
        address_ = static_cast<uint32_t>(shared_.deviceAddress.load()) & 0xFFu;
        // A paced cycle serves one sample: every pass is due in it.
        if (pacer) slowCounter_ = slowestCounter_ = 0;
        // Cycle 1 (and every paced one) reads block 150 first: the
        // current-transformer factor must be known before the cycle's currents
        // and the values of the alarms already active (block 240), which are
        // read only once and never again.
        const bool factorFirst = firstCycle || pacer;
        // readBlock returns running(), so a failed read does not end the loop; only a stop request
        // does.
        if (factorFirst && !readBlock(150, 4, Block150, &PollingCycle::decode150)) break;

        if (!readBlock(100, 10, Block100, &PollingCycle::decode100)) break;
        if (!readBlock(110, 10, Block110, &PollingCycle::decode110)) break;
        if (!readBlock(120, 10, Block120, &PollingCycle::decode120)) break;
        if (DeviceVersion.load() >= 13 && !readBlock(141, 6, Block141, &PollingCycle::decode141)) break;

        // slowCounter_ starts at 0, so cycle 1 reads 130 and 240 and sets the counter to 2. Cycles
        // 2 and 3 only decrement it, and cycle 4 reads again. slowestCounter_ counts these slow
        // passes: the slowest blocks are due at cycle 1 and then after three skipped passes, so at
        // cycles 1, 13, 25 and so on.
        bool slowestDue = false;
        if (slowCounter_ > 0) {
            --slowCounter_;
        } else {
            slowCounter_ = 2;
            if (!readBlock(130, 5, Block130, &PollingCycle::decode130)) break;
            if (!readBlock(240, 3, Block240, &PollingCycle::decode240)) break;
            if (!running()) break; // an alarm-value read may have seen the stop
            if (slowestCounter_ > 0) {
                --slowestCounter_;
            } else {
                slowestCounter_ = 3;
                slowestDue = true;
            }
        }
        if (slowestDue) {
            // Block 150 is read here only when the top of this cycle has not already read it.
            if (!factorFirst && !readBlock(150, 4, Block150, &PollingCycle::decode150)) break;
            if (!readBlock(177, 4, Block177, &PollingCycle::decode177)) break;
            if (!readBlock(187, 2, Block187, &PollingCycle::decode187)) break;
            // With false, a failure of 221, which an older relay refuses, leaves LastReadOk
            // unchanged.
            if (!readBlock(221, 1, Block221, &PollingCycle::decode221, false)) break;
        }
        // Counted only after a full pass; a break leaves the count unchanged.
        shared_.cycles.fetch_add(1);
        if (pacer) pacer->endCycle();
    }
    PollingThreadRunning.store(0);
}

void PollingCycle::updateSpeed() {
    const auto now = Clock::now();
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastSpeedTick_).count();
    // The speed is recomputed at most once a second, and registers accumulate in between. For
    // example, 500 registers in 1250 ms give 1000 / (1250 / 500) = 400 registers per second. With
    // no registers read in the window, the speed is 0.
    if (elapsed <= 1000) return;
    float speed = 0.0f;
    if (registerCount_ != 0) speed = 1000.0f / (static_cast<float>(elapsed) / static_cast<float>(registerCount_));
    PollingSpeed.store(speed);
    lastSpeedTick_ = now;
    registerCount_ = 0;
}

bool PollingCycle::readBlock(uint32_t first, uint32_t count, PollBlock bit, void (PollingCycle::*decode)(),
                             bool setsLastReadOk) {
    // The reply goes into buffer_, which reg() reads as big-endian 16-bit registers.
    const int result = link_.read03(address_, first, count, buffer_, kBufferSize);
    // A reply shorter than the block asked for would leave registers undecoded:
    // it counts as a failed read.
    const bool ok = result > 0 && static_cast<uint32_t>(result) >= 2 * count;
    if (ok) {
        registerCount_ += count;
        if (setsLastReadOk) LastReadOk.store(1);
        // fetch_or returns the earlier bits; or-ing in bit gives the set that includes this block.
        const uint32_t read = shared_.blocksRead.fetch_or(bit) | bit;
        (this->*decode)();
        // From now on a sample holds only values of this connection.
        const uint32_t needed = sampleBlocks(static_cast<uint32_t>(DeviceVersion.load()));
        // The needed set depends on the version, so a relay before 13 completes without block 141.
        if ((read & needed) == needed) MeasurementsComplete.store(1);
    } else if (setsLastReadOk) {
        LastReadOk.store(0);
    }
    return running();
}

// Registers 100..109: phase, zero-sequence, average and highest average currents.
void PollingCycle::decode100() {
    const int labels[10] = {id::PhaseCurrent1, id::PhaseCurrent2, id::PhaseCurrent3, id::ZeroCurrent,
                            id::AvgCurrent1,   id::AvgCurrent2,   id::AvgCurrent3,   id::MaxAvgCurrent1,
                            id::MaxAvgCurrent2, id::MaxAvgCurrent3};
    const int bars[4] = {id::BarPhaseCurrent1, id::BarPhaseCurrent2, id::BarPhaseCurrent3, id::BarZeroCurrent};
    for (int k = 0; k < 10; ++k) {
        const int32_t ct = k == 3 ? 1 : ctFactor_; // the zero-sequence current has no transformer
        // Registers hold tenths of an ampere before the transformer factor: register 125 with
        // ctFactor_ 4 stores 500 and shows 50.0.
        const int32_t value = reg(k) * ct;
        store(k, value);
        model_.setText(labels[k], format(text::kFmtCurrent, value / 10.0));
        // Only the first four values (three phase currents and the zero-sequence current) have
        // bars.
        if (k < 4) model_.setPos(bars[k], value);
    }
}

// Registers 110..119: starting and overload current, starting time,
// negative-sequence current, phase and line voltages.
void PollingCycle::decode110() {
    // The currents are multiplied by ctFactor_; the starting time and the voltages are stored raw.
    int32_t v = reg(0) * ctFactor_;
    store(10, v);
    model_.setText(id::StartingCurrent, format(text::kFmtCurrent, v / 10.0));
    v = reg(1) * ctFactor_;
    store(11, v);
    model_.setText(id::OverloadCurrent, format(text::kFmtCurrent, v / 10.0));
    v = reg(2);
    store(12, v);
    model_.setText(id::StartingTime, format(text::kFmtSeconds, v));
    v = reg(3) * ctFactor_;
    store(13, v);
    model_.setText(id::NegativeCurrent, format(text::kFmtCurrent, v / 10.0));
    model_.setPos(id::BarNegativeCurrent, v);

    const int voltLabels[6] = {id::PhaseVoltage1, id::PhaseVoltage2, id::PhaseVoltage3,
                               id::LineVoltage1,  id::LineVoltage2,  id::LineVoltage3};
    const int voltBars[6] = {id::BarPhaseVoltage1, id::BarPhaseVoltage2, id::BarPhaseVoltage3,
                             id::BarLineVoltage1,  id::BarLineVoltage2,  id::BarLineVoltage3};
    for (int k = 0; k < 6; ++k) {
        v = reg(4 + k);
        // Voltages fill slots 14..19; decode141 reads 14..16 as the phase voltages.
        store(14 + k, v);
        model_.setText(voltLabels[k], format(text::kFmtVolts, v));
        model_.setPos(voltBars[k], v);
    }
}

// Registers 120..129: sequence voltages, temperatures, analogue inputs,
// operating hours, frequency, time until overload trip.
void PollingCycle::decode120() {
    int32_t v = reg(0);
    store(20, v);
    model_.setText(id::PositiveVoltage, format(text::kFmtVolts, v));
    v = reg(1);
    store(21, v);
    model_.setText(id::NegativeVoltage, format(text::kFmtVolts, v));
    model_.setPos(id::BarNegativeVoltage, v);
    v = reg(2);
    store(22, v);
    model_.setText(id::ZeroVoltage, format(text::kFmtVolts, v));

    Temperature t = decodeTemperature(reg(3), 1, config_.analogTemp1);
    store(23, t.stored);
    model_.setText(id::Temperature1, std::move(t.text));
    t = decodeTemperature(reg(4), 2, config_.analogTemp2);
    store(24, t.stored);
    model_.setText(id::Temperature2, std::move(t.text));

    // An analogue input configured as a button stores 0 and shows kTextNoDot instead of its
    // reading.
    if (config_.analogCurrent) {
        store(25, 0);
        model_.setText(id::AnalogCurrent, text::kTextNoDot);
    } else {
        store(25, reg(5));
        model_.setText(id::AnalogCurrent, format(text::kFmtMilliamps, reg(5) / 10.0));
    }
    if (config_.analogVoltage) {
        store(26, 0);
        model_.setText(id::AnalogVoltage, text::kTextNoDot);
    } else {
        store(26, reg(6));
        model_.setText(id::AnalogVoltage, format(text::kFmtAnalogVolts, reg(6) / 10.0));
    }
    // Slot 27 (register 127) is stored but not shown.
    store(27, reg(7));
    store(28, reg(8));
    model_.setText(id::Frequency, format(text::kFmtHertz, reg(8) / 10.0));
    const uint16_t trip = reg(9);
    store(29, trip);
    model_.setText(id::OverloadTripTime, trip <= kOverloadTripLimit ? format(text::kFmtSeconds, int(trip))
                                                                    : std::string(text::kTextNo));
}

// Registers 141..146: power factors of the three phases (low word first).
void PollingCycle::decode141() {
    std::array<int32_t, 3> cosines{}, volts{}, amps{};
    for (int k = 0; k < 3; ++k) {
        // The low word comes first: low 1000 with high 1 gives 66536. The cast to int32_t makes a
        // high word of 0x8000 or more negative.
        const uint32_t raw = static_cast<uint32_t>(reg(2 * k)) + 65536u * reg(2 * k + 1);
        cosines[k] = static_cast<int32_t>(raw);
        // These slots come from decode110 and decode100 of this same cycle, because block 141 is
        // read after blocks 100 and 110.
        volts[k] = measured(14 + k);
        amps[k] = measured(k);
    }
    const Powers p = computePowers(volts, amps, cosines);
    const auto block = powerBlock(p);
    // The power block fills slots 34..48.
    for (int k = 0; k < 15; ++k) store(34 + k, block[k]);
    const int labels[3] = {id::PowerValue1, id::PowerValue2, id::PowerValue3};
    // powerChoice is read on every decode, so a change in a combo box shows on the next cycle.
    for (int k = 0; k < 3; ++k) model_.setText(labels[k], powerChoiceText(p, shared_.powerChoice[k].load()));
}

// Registers 130..134: restart delay, waiting time, insulation, thermal state.
void PollingCycle::decode130() {
    const uint16_t restart = reg(0);
    store(30, restart);
    // A delay below 900 is shown and moves the bar. At 900 or more the label shows kTextNo and the
    // bar drops to 0.
    if (restart < kRestartTimeLimit) {
        model_.setText(id::RestartTime, format(text::kFmtSeconds, int(restart)));
        model_.setPos(id::BarRestart, restart);
    } else {
        model_.setText(id::RestartTime, text::kTextNo);
        model_.setPos(id::BarRestart, 0);
    }
    const uint16_t wait = reg(1);
    store(31, wait);
    model_.setText(id::OverloadWaitTime, wait <= kOverloadWaitLimit ? format(text::kFmtSeconds, int(wait))
                                                                     : std::string(text::kTextNo));
    store(32, reg(2));
    model_.setText(id::Insulation, format(text::kFmtMegaohms, reg(2) / 10.0));

    // High word 1 and low word 5 give 65541. The graph gets this raw value, and the label and slot
    // 33 get heatingPercent of it.
    const uint32_t thermal = 65536u * reg(3) + reg(4); // register 133 is the high word
    const uint32_t percent = heatingPercent(thermal);
    model_.setGraphLevel(id::HeatingGraph, thermal);
    store(33, static_cast<int32_t>(percent));
    model_.setText(id::HeatingPercent, format(text::kFmtPercent, int(percent)));
}

// Registers 240..242: status word and alarm word.
void PollingCycle::decode240() {
    const uint16_t w = reg(0);
    // The low 16 bits come from register 241, the high 16 from register 242.
    const uint32_t a = static_cast<uint32_t>(reg(1)) | (static_cast<uint32_t>(reg(2)) << 16);
    auto bit = [](uint32_t word, int n) { return (word >> n) & 1u; };

    model_.setState(id::LedTmlpp, bit(w, 6));
    model_.setState(id::LedMotorRelay, bit(w, 1));
    model_.setState(id::LedFunctionRelay, bit(w, 2));
    model_.setState(id::LedRestart, bit(w, 3));

    // The button LED lights when a button-configured input's alarm bit is set, or when status bit
    // 7 is set.
    const bool buttonInput = (config_.analogTemp1 && (bit(a, 8) || bit(a, 19) || bit(a, 20))) ||
                             (config_.analogTemp2 && (bit(a, 9) || bit(a, 21) || bit(a, 22))) ||
                             (config_.analogCurrent && bit(a, 25)) || (config_.analogVoltage && bit(a, 26)) ||
                             bit(w, 7);
    model_.setState(id::LedButtonInputs, buttonInput ? 1 : 0);

    // Status bits 4..5 select the mode; the value 3 lights none of the three mode LEDs.
    const unsigned mode = (w >> 4) & 3u;
    model_.setState(id::ModeSignalling, mode == 0);
    model_.setState(id::ModeTimer, mode == 1);
    model_.setState(id::ModeStarDelta, mode == 2);

    // The return value is not used here; run checks running() right after block 240.
    handleAlarms(w, a);
}

bool PollingCycle::handleAlarms(uint16_t w, uint32_t a) {
    const bool fault = (w & 1u) != 0;
    // With no fault bit and a known rated current, the rows are deleted only when the mask is
    // nonzero, so a quiet relay causes no delete on each pass.
    if (!fault && !noNominalCurrent_) {
        model_.setState(id::LedFault, 0);
        if (AlarmMask.load() != 0) {
            model_.deleteAllAlarmRows();
            AlarmMask.store(0);
        }
        model_.setRange(id::BarRestart, 0, static_cast<int>(restartRangeB_));
        return true;
    }

    uint32_t m = a & ~analogButtonBits(); // inputs used as buttons raise no alarms
    // The fault LED needs both status bit 0 and a remaining alarm bit. Bit 31 is added after this
    // line, so a missing rated current alone leaves the LED off.
    model_.setState(id::LedFault, fault && m != 0 ? 1 : 0);
    if (noNominalCurrent_) m |= 1u << 31; // "Rozruch nie nastąpi"

    for (int i = 0; i < 32; ++i) {
        const uint32_t b = 1u << i;
        // Only bits that differ from AlarmMask are touched, so a lasting alarm keeps its first row
        // and time. With m = 0b101 and a mask of 0b100, only bit 0 gets a row.
        if (((m ^ AlarmMask.load()) & b) == 0) continue;
        if (m & b) {
            const _tagSTRUCT_ERR_INFO& info = dll_nErrInfo[i];
            AlarmRow row;
            row.itemData = i;
            row.name = toUtf8(info.pszText);
            row.code = toUtf8(info.pszCode);
            // A nonzero nValueAdr means one extra register read for the alarm's value, counted
            // toward the speed. A failed read shows kTextErr, and no address shows kTextNo.
            if (info.nValueAdr != 0) {
                uint8_t value[kBufferSize] = {};
                const int r = link_.read03(address_, info.nValueAdr, 1, value, kBufferSize);
                if (r >= 2) {
                    ++registerCount_;
                    row.value = alarmValueText(i, registerAt(value, 0), ctFactor_);
                } else {
                    row.value = text::kTextErr;
                }
            } else {
                row.value = text::kTextNo;
            }
            row.time = timeText(text::kFmtAlarmTime, config_.wallClock());
            model_.insertAlarmRow(std::move(row));
            AlarmMask.fetch_or(b);
            // When a stop is seen after a value read, the loop returns early. Bits not yet handled
            // keep their old AlarmMask state, so a later pass still finds them different.
            if (info.nValueAdr != 0 && !running()) return false;
        } else {
            model_.deleteAlarmRows(i);
            AlarmMask.fetch_and(~b);
        }
    }
    // Both ranges come from decode187: A when alarm bit 5 is set, otherwise B. Both are 0 until
    // block 187 has been read.
    const uint32_t range = (a & (1u << 5)) ? restartRangeA_ : restartRangeB_;
    model_.setRange(id::BarRestart, 0, static_cast<int>(range));
    return true;
}

// Registers 150..153: transformer type and rating, rated current, averaging period.
void PollingCycle::decode150() {
    const uint16_t tPt = reg(0), tnt = reg(1), ind = reg(2), tSi = reg(3);
    // Every current decoded later is multiplied by this factor, which is why block 150 is read
    // first in the first cycle.
    ctFactor_ = ctFactor(static_cast<uint32_t>(DeviceVersion.load()), tPt, tnt);
    if (ind != 0) {
        for (int bar : {id::BarPhaseCurrent1, id::BarPhaseCurrent2, id::BarPhaseCurrent3}) {
            // A rated current of 50 gives a range of 0..750 and a marker at 500, i.e. 1.5 and 1.0
            // times the rated current.
            model_.setRange(bar, 0, ind * 15);
            model_.setMarkers(bar, ind * 10, 0);
        }
        model_.setRange(id::BarNegativeCurrent, 0, ind * 15);
        noNominalCurrent_ = false;
    } else {
        // Bar ranges keep their previous values, and handleAlarms then takes the alarm path and
        // adds bit 31's row even without a fault bit.
        noNominalCurrent_ = true;
    }
    model_.setText(id::AvgPeriod, format(text::kFmtSeconds, int(tSi)));
}

// Registers 177..180: lowest and highest allowed line voltage.
void PollingCycle::decode177() {
    // Register 180 is passed first and register 177 second, the same order as ResetPanel's
    // defaults of 380 and 100.
    for (int bar : {id::BarLineVoltage1, id::BarLineVoltage2, id::BarLineVoltage3})
        model_.setMarkers(bar, reg(3), reg(0));
}

// Registers 187..188: the two restart delays that give the restart bar its range.
void PollingCycle::decode187() {
    // These stay until the next block-187 read; handleAlarms picks one of them as the restart
    // bar's range.
    restartRangeA_ = reg(0);
    restartRangeB_ = reg(1);
}

// Register 221: remote start and stop allowed.
void PollingCycle::decode221() {
    const bool remote = reg(0) != 0;
    // When remote control is allowed, the Start and Stop buttons replace the motor picture.
    model_.setVisible(id::MotorPicture, !remote);
    model_.setVisible(id::Start, remote);
    model_.setVisible(id::Stop, remote);
    model_.setState(id::LedRemote, remote ? 1 : 0);
}

} // namespace relvo7::panel
