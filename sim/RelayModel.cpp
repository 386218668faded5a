/*
 * Simulates a motor protection relay behind a register image that a Modbus server can read and
 * write. advance() splits elapsed time into steps of at most 0.1 s, and step() updates the motor
 * currents, running averages, thermal value, voltages and insulation. It then runs the protection
 * timers and the automatic restart, and publish() rewrites every derived register from that state.
 * write() takes register writes: commands act on the motor, and configuration values are checked
 * against the version's catalogue. setRaw, setAlarmBit and trip force states directly. Reads go
 * through value(), where a pinned override wins over the published register.
 */
#include "RelayModel.h"

#include "ParamCatalogue.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

namespace relvo7::sim {

namespace {

// At exactly rated current the thermal value settles 10 % below the trip level, so a thermal trip
// needs a current ratio above sqrt(1.1), about 1.049.
constexpr double kTripLevel = 1100000.0;     // thermal value of 100 % heating
constexpr double kSteadyAtRated = 1000000.0; // thermal value the rated current settles at
// A thermal trip may restart once the thermal value has cooled to 0.7 × 1100000 = 770000.
constexpr double kRestartLevel = 0.7;        // an overload trip may restart below 70 %
constexpr double kStartMultiple = 5.5;       // starting current relative to the rated one
constexpr std::array<double, 3> kCurrentAsymmetry{1.0, 0.985, 1.012};
constexpr std::array<double, 3> kVoltageAsymmetry{1.0, 1.003, 0.996};
constexpr double kSqrt3 = 1.7320508075688772;

// Zero, positive and negative sequence magnitudes of three phasors whose
// magnitudes are given at 0, -120 and +120 degrees.
struct Sequences { double zero, positive, negative; };
// Uses a = 1∠120°. Example: equal magnitudes m give zero = 0, positive = m, negative = 0, because
// 1 + a + a² = 0 and a³ = 1.
Sequences sequences(const std::array<double, 3>& m)
{
    const std::complex<double> a = std::polar(1.0, 2.0 * M_PI / 3.0);
    const std::complex<double> va = m[0], vb = m[1] * a * a, vc = m[2] * a;
    return {std::abs(va + vb + vc) / 3.0, std::abs(va + a * vb + a * a * vc) / 3.0,
            std::abs(va + a * a * vb + a * vc) / 3.0};
}

int clampU16(double v)
{
    return static_cast<int>(std::clamp(std::lround(v), 0L, 65535L));
}

} // namespace

// Fills each of the five journal entries (four registers each) with empty markers and sets the
// pointer to 0. publish() then fills the measurement registers before the first read.
RelayModel::RelayModel(const SimOptions& options)
    : version_(std::clamp(options.version, 1, 99)), address_(options.address), rng_(options.seed)
{
    restoreFactoryValues();
    for (int j = 0; j < 5; ++j) {
        const int base = reg::JournalFirst + 4 * j;
        put(base, 0xFFFF);
        put(base + 1, reg::NoJournalValue);
        put(base + 2, 0xFFFF);
        put(base + 3, 0xFFFF);
    }
    put(reg::JournalPointer, 0);
    publish();
}

// The version's factory catalogue is written first, so register 212 must be set afterwards or the
// factory address would overwrite the configured one.
void RelayModel::restoreFactoryValues()
{
    for (const auto& rv : params::factoryValues(static_cast<unsigned>(version_)))
        put(rv.reg, rv.value);
    put(212, std::clamp(address_, 1, 247)); // the relay's own address stays
}

// Decides which registers are addressable. In the configuration range, only entries that the
// version's catalogue knows exist, so write() answers every other configuration register with an
// illegal-address code.
bool RelayModel::exists(int r) const
{
    if (r == reg::OperatingMinutesHigh || r == reg::OperatingMinutesLow)
        return true;
    if (r >= reg::PhaseCurrent1 && r <= reg::JournalPointer)
        return true;
    if (r >= reg::FirstConfig && r <= reg::LastConfig)
        return params::findEntry(static_cast<unsigned>(version_), r).has_value();
    if (r == reg::Command || (r >= reg::StatusWord && r <= reg::JournalLast))
        return true;
    if (r >= reg::AlarmValueFirst && r <= reg::AlarmValueLast)
        return true;
    return r == reg::AnalogCurrentAlarmValue || r == reg::AnalogVoltageAlarmValue;
}

// Out-of-range registers read as 0. A value pinned by setRaw is returned in place of the model's
// own value.
uint16_t RelayModel::value(int r) const
{
    if (r < 0 || r >= reg::Count)
        return 0;
    if (auto it = pinned_.find(r); it != pinned_.end())
        return it->second;
    return regs_[r];
}

// Returns the flag and clears it, so one restart command is reported exactly once.
bool RelayModel::takeRestartRequest()
{
    return std::exchange(restartRequested_, false);
}

// Returns 0 on success or the exception code for the reply. The Command register keeps the last
// accepted command; a refused command leaves it unchanged.
int RelayModel::write(int r, uint16_t raw)
{
    if (!exists(r))
        return kIllegalAddress;
    if (r == reg::Command) {
        switch (raw) {
        case reg::CmdStart:
            // Start needs version 13 or later and a nonzero register 221. startMotor() refuses
            // during a fault or without a rated current.
            if (version_ < 13 || cfg(221) == 0 || !startMotor())
                return kIllegalValue; // no remote control, fault state or no rated current
            break;
        case reg::CmdStop:
            stopMotor();
            break;
        case reg::CmdReset:
            if (version_ < 21)
                return kIllegalValue;
            resetFault();
            break;
        case reg::CmdRestart:
            restartDevice();
            restartRequested_ = true;
            break;
        default:
            return kIllegalValue;
        }
        put(reg::Command, raw);
        return 0;
    }
    if (r < reg::FirstConfig || r > reg::LastConfig)
        return kIllegalAddress; // measurements, states and the journal are read-only
    // The catalogue check takes the value as converted by registerToSigned, not the raw 16-bit
    // word.
    const int value = params::registerToSigned(raw);
    switch (params::checkWrite(static_cast<unsigned>(version_), r, value)) {
    case params::WriteCheck::Ok:
        break;
    case params::WriteCheck::NotInCatalogue:
        return kIllegalAddress;
    default:
        return kIllegalValue;
    }
    if (r == 211 && value == 1) {
        restoreFactoryValues(); // also puts 211 back to 0
        publish();
        return 0;
    }
    put(r, raw);
    publish();
    return 0;
}

// Configuration registers other than Version are stored directly, skipping the catalogue check.
// Every other register is pinned, because publish() overwrites measurements on each step and would
// erase a plain store. A pinned Version changes only what is read; the model keeps using version_.
void RelayModel::setRaw(int r, uint16_t v)
{
    if (r < 0 || r >= reg::Count)
        return;
    if (r >= reg::FirstConfig && r <= reg::LastConfig && r != reg::Version) {
        regs_[r] = v;
        publish();
    } else {
        pinned_[r] = v;
    }
}

// Dropping a pin makes reads return the model's published value again.
void RelayModel::release(int r) { pinned_.erase(r); }
void RelayModel::releaseAll() { pinned_.clear(); }

// The factor is 10 only for version 15 or later with 150 nonzero and 151 above 100; current
// registers are divided by it. Example: 123.4 A with factor 10 publishes 123.4 × 10 / 10 = 123.
int RelayModel::ctFactor() const
{
    return (version_ >= 15 && cfg(150) != 0 && cfg(151) > 100) ? 10 : 1;
}

// Derivation: at twice the rated current the steady value is 4e6, so from cold the value is 4e6(1
// − e^(−t/τ)). It reaches 1.1e6 when 1 − e^(−t/τ) = 0.275. Setting t = dtt gives τ = dtt /
// −ln(0.725) ≈ 3.11 × dtt; for example, dtt = 10 gives τ ≈ 31.1 s.
double RelayModel::thermalTau() const
{
    // Chosen so that from cold, twice the rated current trips after dtt (168) seconds.
    const double dtt = std::max(cfg(168), 1);
    const double reach = kTripLevel / (4.0 * kSteadyAtRated);
    return dtt / -std::log(1.0 - reach);
}

// Draws uniformly from [−amplitude, amplitude] using the seeded generator, so equal seeds and
// equal call sequences repeat a run.
double RelayModel::noise(double amplitude)
{
    std::uniform_real_distribution<double> d(-amplitude, amplitude);
    return d(rng_);
}

double RelayModel::maxCurrent() const { return *std::max_element(current_.begin(), current_.end()); }
double RelayModel::minLineVoltage() const { return *std::min_element(lineVolts_.begin(), lineVolts_.end()); }
double RelayModel::maxLineVoltage() const { return *std::max_element(lineVolts_.begin(), lineVolts_.end()); }

// Time is clamped to between 0 and one week. Example: 0.25 s runs as steps of 0.1, 0.1 and 0.05.
// The 1e-9 bound keeps floating-point leftovers from producing extra tiny steps.
void RelayModel::advance(double seconds)
{
    seconds = std::clamp(seconds, 0.0, 7.0 * 24 * 3600);
    while (seconds > 1e-9) {
        const double dt = std::min(0.1, seconds);
        step(dt);
        seconds -= dt;
    }
}

void RelayModel::step(double dt)
{
    time_ += dt;
    operatingMinutes_ += dt / 60.0;
    const double rated = ratedCurrent();

    double base = 0.0;
    if (running_) {
        motorSeconds_ += dt;
        runSeconds_ += dt;
        base = load_ * rated;
        // During a start the current falls linearly from 5.5 × rated to load × rated. Example:
        // load 1 with a 3 s start, at 1.5 s left = 0.5 and the current is rated × (1 + 4.5 × 0.5)
        // = 3.25 × rated.
        if (starting_) {
            startElapsed_ += dt;
            const double left = 1.0 - startElapsed_ / startDuration_;
            if (left <= 0.0) {
                starting_ = false;
                lastStartSeconds_ = startElapsed_;
            } else {
                base = rated * (load_ + (kStartMultiple - load_) * left);
            }
        }
    }
    for (int k = 0; k < 3; ++k)
        current_[k] = std::max(0.0, base * kCurrentAsymmetry[k] * (1.0 + noise(0.004)));
    // With a lost phase, the third phase reads zero and the other two carry 15 % more.
    if (running_ && phaseLost_) {
        current_[2] = 0.0;
        current_[0] *= 1.15;
        current_[1] *= 1.15;
    }
    if (starting_)
        startPeak_ = std::max(startPeak_, maxCurrent());

    // First-order lag with time constant cfg(153) seconds (at least 1). The factor is capped at 1,
    // so a step longer than the period simply copies the current.
    const double period = std::max(cfg(153), 1);
    for (int k = 0; k < 3; ++k) {
        average_[k] += (current_[k] - average_[k]) * std::min(1.0, dt / period);
        highestAverage_[k] = std::max(highestAverage_[k], average_[k]);
    }

    // While running, the thermal value approaches 1e6 × ratio². Stopped, it decays with τ ×
    // max(169, 10) / 10, so 169 = 30 cools three times slower and anything below 10 counts as 10.
    const double tau = thermalTau();
    if (running_ && rated > 0) {
        const double ratio = maxCurrent() / rated;
        const double steady = kSteadyAtRated * ratio * ratio;
        thermal_ += (steady - thermal_) * (1.0 - std::exp(-dt / tau));
    } else {
        const double slower = std::max(cfg(169), 10) / 10.0;
        thermal_ *= std::exp(-dt / (tau * slower));
    }

    for (int k = 0; k < 3; ++k)
        phaseVolts_[k] = lineVoltage_ / kSqrt3 * kVoltageAsymmetry[k] + noise(0.6);
    // Phases are 120° apart, so the line voltage between two phases is sqrt(a² + b² + ab).
    // Example: 230.9 V on both phases gives about 400 V.
    for (int k = 0; k < 3; ++k) {
        const double a = phaseVolts_[k], b = phaseVolts_[(k + 1) % 3];
        lineVolts_[k] = std::sqrt(a * a + b * b + a * b);
    }
    // Insulation drifts 5 % of the remaining gap toward 250 per step, not per second.
    if (!running_)
        insulation_ += (250.0 - insulation_) * 0.05 + noise(0.5);

    // Protections run only while running without a fault; the restart logic runs on every step.
    if (running_ && !fault_)
        runProtections(dt);
    runRestart(dt);
    publish();
}

// Checks run in a fixed order, and the first trip returns, so overcurrent pre-empts the others.
// Each timer grows while its condition holds and resets to 0 when the condition clears.
void RelayModel::runProtections(double dt)
{
    const double rated = ratedCurrent();
    const double imax = maxCurrent();
    const int ct = ctFactor();

    const int ocMode = cfg(157);
    // Example: 155 = 30 and a rated current of 10 A trip above 30 A once the condition has lasted
    // 156/10 seconds. The check is skipped during a start.
    if (ocMode != 0 && rated > 0 && !starting_ && imax > cfg(155) / 10.0 * rated) {
        overCurrentTimer_ += dt;
        if (overCurrentTimer_ >= cfg(156) / 10.0)
            return doTrip(reg::AlarmOverCurrent, ocMode, false, clampU16(imax * 10.0 / ct));
    } else {
        overCurrentTimer_ = 0.0;
    }

    const int thermalMode = cfg(167);
    if (thermalMode != 0 && thermal_ >= kTripLevel)
        return doTrip(reg::AlarmThermal, thermalMode, false, clampU16(thermal_ * 100.0 / kTripLevel));

    // Before version 13, phase loss is always on with a 0.5 s delay. It triggers when the weakest
    // phase is under 10 % of the strongest while the strongest exceeds 10 % of rated.
    const int plMode = version_ >= 13 ? cfg(220) : 1;
    const double plDelay = version_ >= 13 ? cfg(219) / 10.0 : 0.5;
    const double imin = *std::min_element(current_.begin(), current_.end());
    if (plMode != 0 && !starting_ && imax > 0.1 * rated && imin < 0.1 * imax) {
        phaseLossTimer_ += dt;
        if (phaseLossTimer_ >= plDelay)
            return doTrip(reg::AlarmPhaseLoss, plMode, false, reg::NoJournalValue);
    } else {
        phaseLossTimer_ = 0.0;
    }

    // The voltage thresholds are compared in volts, and delays 178 and 181 are whole seconds,
    // unlike the tenths used for current.
    const int uvMode = cfg(179);
    if (uvMode != 0 && minLineVoltage() < cfg(177)) {
        underVoltageTimer_ += dt;
        if (underVoltageTimer_ >= cfg(178))
            return doTrip(reg::AlarmUnderVoltage, uvMode, true, clampU16(minLineVoltage()));
    } else {
        underVoltageTimer_ = 0.0;
    }

    const int ovMode = cfg(182);
    if (ovMode != 0 && maxLineVoltage() > cfg(180)) {
        overVoltageTimer_ += dt;
        if (overVoltageTimer_ >= cfg(181))
            return doTrip(reg::AlarmOverVoltage, ovMode, true, clampU16(maxLineVoltage()));
    } else {
        overVoltageTimer_ = 0.0;
    }
}

// Bits 0 to 15 store their value in their own alarm-value register; bits 25 and 26 use the analog
// ones. Every timer is reset so that a later run starts its timing from zero.
void RelayModel::doTrip(int bit, int protectionMode, bool voltageProtection, int alarmValue)
{
    fault_ = true;
    running_ = false;
    starting_ = false;
    alarms_ |= 1u << bit;
    if (alarmValue != reg::NoJournalValue) {
        if (bit <= 15)
            put(reg::AlarmValueFirst + bit, alarmValue);
        else if (bit == 25)
            put(reg::AnalogCurrentAlarmValue, alarmValue);
        else if (bit == 26)
            put(reg::AnalogVoltageAlarmValue, alarmValue);
    }
    appendJournal(bit, alarmValue);
    overCurrentTimer_ = phaseLossTimer_ = underVoltageTimer_ = overVoltageTimer_ = 0.0;

    // Mode 2 restarts by itself; the other protections also need Arr (189) on.
    restartPending_ = protectionMode == 2 && (voltageProtection || cfg(189) == 1);
    restartNeedsVoltage_ = voltageProtection;
    // The restart delay is cfg(188) seconds, and a negative setting counts as 0.
    restartLeft_ = std::max(cfg(188), 0);
    if (bit == reg::AlarmThermal) {
        const double cooling = thermalTau() * std::max(cfg(169), 10) / 10.0;
        const double level = kRestartLevel * kTripLevel;
        // The wait is the time to cool to 770000 using e^(−t/c) = level / thermal, so t = c ×
        // ln(thermal / level). Example: a thermal value of 1.1e6 waits c × ln(1.4286) ≈ 0.357 × c.
        coolingWait_ = thermal_ > level ? cooling * std::log(thermal_ / level) : 0.0;
    }
    publish();
}

void RelayModel::appendJournal(int code, int value)
{
    // The newest entry sits right after the pointer: a new entry replaces the
    // oldest one (at the pointer) and the pointer moves back by one.
    int p = regs_[reg::JournalPointer];
    // A pointer outside 0 to 4 is treated as 0.
    if (p > 4)
        p = 0;
    const auto stamp = static_cast<uint32_t>(operatingMinutes_);
    const int base = reg::JournalFirst + 4 * p;
    put(base, code);
    put(base + 1, value);
    put(base + 2, static_cast<int>(stamp >> 16));
    put(base + 3, static_cast<int>(stamp & 0xFFFF));
    // (p + 4) % 5 is p − 1 modulo 5. Example: writing at 0 moves the pointer to 4, so the newest
    // entry is at pointer + 1 = 0.
    put(reg::JournalPointer, (p + 4) % 5);
}

// The cooling wait runs down first, and the restart delay only counts once it is over. After a
// voltage trip, the delay starts over for as long as any line voltage is outside 177 to 180. When
// the delay ends, the fault and alarms clear, but the motor starts again only if there is a rated
// current.
void RelayModel::runRestart(double dt)
{
    if (coolingWait_ > 0.0)
        coolingWait_ = std::max(0.0, coolingWait_ - dt);
    if (!fault_ || !restartPending_ || coolingWait_ > 0.0)
        return;
    if (restartNeedsVoltage_) {
        const double lo = minLineVoltage(), hi = maxLineVoltage();
        if (lo < cfg(177) || hi > cfg(180)) {
            restartLeft_ = std::max(cfg(188), 0); // wait for the mains to come back
            return;
        }
    }
    restartLeft_ -= dt;
    if (restartLeft_ > 0.0)
        return;
    restartPending_ = false;
    fault_ = false;
    alarms_ = 0;
    if (ratedCurrent() > 0)
        beginStart();
}

// Example: load 1 gives a 3 s start, and any load from 2 upward gives 4.5 s. runSeconds_ restarts,
// which also restarts the function-relay delay.
void RelayModel::beginStart()
{
    running_ = true;
    starting_ = true;
    startElapsed_ = 0.0;
    startDuration_ = 1.5 + 1.5 * std::min(load_, 2.0);
    startPeak_ = 0.0;
    runSeconds_ = 0.0;
}

// Returns true without a new start when the motor is already running.
bool RelayModel::startMotor()
{
    if (fault_ || ratedCurrent() <= 0)
        return false;
    if (!running_)
        beginStart();
    publish();
    return true;
}

// Also cancels a pending automatic restart; the fault and alarms stay set.
void RelayModel::stopMotor()
{
    running_ = false;
    starting_ = false;
    restartPending_ = false;
    publish();
}

// The motor stays stopped, and the protection timers keep their values.
void RelayModel::resetFault()
{
    fault_ = false;
    alarms_ = 0;
    restartPending_ = false;
    coolingWait_ = 0.0;
    publish();
}

void RelayModel::restartDevice()
{
    running_ = false;
    starting_ = false;
    fault_ = false;
    alarms_ = 0;
    restartPending_ = false;
    coolingWait_ = 0.0;
    overCurrentTimer_ = phaseLossTimer_ = underVoltageTimer_ = overVoltageTimer_ = 0.0;
    publish();
}

// Sets 152 to 40 only when it is 0, turns on 221 for version 13 and later, and sets 195, which
// publish() needs before it reports the second temperature.
void RelayModel::commission()
{
    if (cfg(152) == 0)
        put(152, 40);
    if (version_ >= 13)
        put(221, 1);
    put(195, 1);
    publish();
}

// These setters only store the value; the registers change at the next step.
void RelayModel::setLoad(double fraction) { load_ = std::clamp(fraction, 0.0, 10.0); }
void RelayModel::setLineVoltage(double volts) { lineVoltage_ = std::clamp(volts, 0.0, 1000.0); }
void RelayModel::setPhaseLost(bool lost) { phaseLost_ = lost; }

// Bits without a quantity, such as 3, 10 and 16 to 24, return NoJournalValue and so leave their
// alarm-value registers unchanged.
int RelayModel::alarmValueFor(int bit) const
{
    const int ct = ctFactor();
    switch (bit) {
    // Each protection's own quantity, in the relay's current encoding (divided by the CT factor).
    case 0: case 6: case 7: case 11:
        return clampU16(maxCurrent() * 10.0 / ct);
    case 2: return clampU16(sequences(current_).zero * 10.0 / ct);     // earth fault: zero sequence
    case 4: return clampU16(sequences(current_).negative * 10.0 / ct); // negative sequence
    case 5: return clampU16(*std::min_element(current_.begin(), current_.end()) * 10.0 / ct); // lowest phase
    case 1: return clampU16(thermal_ * 100.0 / kTripLevel);
    case 8: return regs_[reg::Temperature1];
    case 9: return regs_[reg::Temperature2];
    case 12: return clampU16(minLineVoltage());
    case 13: return clampU16(maxLineVoltage());
    case 14: return clampU16(sequences(phaseVolts_).negative); // asymmetry: negative-sequence voltage
    case 15: return clampU16(insulation_);
    case 25: return regs_[reg::AnalogCurrent];
    case 26: return regs_[reg::AnalogVoltage];
    default: return reg::NoJournalValue;
    }
}

// Bits outside 0 to 31 are ignored. Setting a bit stops the motor without a journal entry or a
// pending restart. Clearing the last bit clears the fault, but the motor stays stopped.
void RelayModel::setAlarmBit(int bit, bool on)
{
    if (bit < 0 || bit > 31)
        return;
    if (on) {
        const int v = alarmValueFor(bit);
        if (v != reg::NoJournalValue && bit <= 15)
            put(reg::AlarmValueFirst + bit, v);
        else if (v != reg::NoJournalValue && (bit == 25 || bit == 26))
            put(bit == 25 ? reg::AnalogCurrentAlarmValue : reg::AnalogVoltageAlarmValue, v);
        alarms_ |= 1u << bit;
        fault_ = true;
        running_ = false;
        starting_ = false;
    } else {
        alarms_ &= ~(1u << bit);
        if (alarms_ == 0)
            fault_ = false;
    }
    publish();
}

// Forces a trip even when the measurements are within limits, so the reported value is pushed past
// the threshold. Example: 155 = 30 and a rated current of 10 A report at least 31.5 A, which is
// 315 with CT factor 1.
void RelayModel::trip(Protection protection)
{
    const int ct = ctFactor();
    const double rated = ratedCurrent();
    switch (protection) {
    case Protection::OverCurrent: {
        const double atTrip = std::max(maxCurrent(), cfg(155) / 10.0 * rated * 1.05);
        return doTrip(reg::AlarmOverCurrent, cfg(157), false, clampU16(atTrip * 10.0 / ct));
    }
    case Protection::ThermalOverload:
        thermal_ = std::max(thermal_, kTripLevel);
        return doTrip(reg::AlarmThermal, cfg(167), false, clampU16(thermal_ * 100.0 / kTripLevel));
    case Protection::PhaseLoss:
        return doTrip(reg::AlarmPhaseLoss, version_ >= 13 ? cfg(220) : 1, false, reg::NoJournalValue);
    case Protection::UnderVoltage:
        return doTrip(reg::AlarmUnderVoltage, cfg(179), true,
                      clampU16(std::min(minLineVoltage(), cfg(177) - 10.0)));
    case Protection::OverVoltage:
        return doTrip(reg::AlarmOverVoltage, cfg(182), true,
                      clampU16(std::max(maxLineVoltage(), cfg(180) + 10.0)));
    }
}

void RelayModel::setCurrentRegister(int r, double amps)
{
    put(r, clampU16(amps * 10.0 / ctFactor()));
}

// The value is cast to 16 bits, so −1 is stored as 0xFFFF.
void RelayModel::put(int r, int value)
{
    regs_[r] = static_cast<uint16_t>(value);
}

// Recomputes every derived register from the model state. Pinned values are kept apart in pinned_,
// so publishing never overwrites them.
void RelayModel::publish()
{
    const double rated = ratedCurrent();
    const auto minutes = static_cast<uint32_t>(operatingMinutes_);
    put(reg::OperatingMinutesHigh, static_cast<int>(minutes >> 16));
    put(reg::OperatingMinutesLow, static_cast<int>(minutes & 0xFFFF));

    for (int k = 0; k < 3; ++k) {
        setCurrentRegister(reg::PhaseCurrent1 + k, current_[k]);
        setCurrentRegister(reg::AverageCurrent1 + k, average_[k]);
        setCurrentRegister(reg::HighestAverage1 + k, highestAverage_[k]);
    }
    const Sequences is = sequences(current_);
    put(reg::ZeroSeqCurrent, clampU16(is.zero * 10.0)); // never scaled by the CT factor
    setCurrentRegister(reg::StartingCurrent, startPeak_);
    const double mean = (current_[0] + current_[1] + current_[2]) / 3.0;
    setCurrentRegister(reg::OverloadCurrent, running_ && rated > 0 && mean > rated ? mean : 0.0);
    put(reg::StartingTime, clampU16(lastStartSeconds_));
    setCurrentRegister(reg::NegSeqCurrent, is.negative);

    for (int k = 0; k < 3; ++k) {
        put(reg::PhaseVoltage1 + k, clampU16(phaseVolts_[k]));
        put(reg::LineVoltageAB + k, clampU16(lineVolts_[k]));
    }
    const Sequences vs = sequences(phaseVolts_);
    put(reg::PosSeqVoltage, clampU16(vs.positive));
    put(reg::NegSeqVoltage, clampU16(vs.negative));
    put(reg::ZeroSeqVoltage, clampU16(vs.zero));

    const double heat = thermal_ / kTripLevel;
    put(reg::Temperature1, cfg(192) == 0 ? reg::SensorOff : clampU16(25.0 + 60.0 * heat));
    put(reg::Temperature2, cfg(195) == 0 ? reg::SensorOff : clampU16(25.0 + 70.0 * heat));
    put(reg::AnalogCurrent, clampU16(120.0 + noise(2.0)));
    put(reg::AnalogVoltage, clampU16(50.0 + noise(1.0)));
    put(reg::DeviceHours, clampU16(minutes / 60));
    put(reg::Frequency, clampU16(500.0 + noise(1.2)));

    // Solves steady − (steady − thermal)e^(−t/τ) = trip for t. Example: twice the rated current
    // from cold gives τ × ln(4 / 2.9), which equals dtt.
    int countdown = reg::NotCounting;
    if (running_ && rated > 0) {
        const double ratio = maxCurrent() / rated;
        const double steady = kSteadyAtRated * ratio * ratio;
        if (steady > kTripLevel && thermal_ < kTripLevel)
            countdown = clampU16(std::ceil(thermalTau() * std::log((steady - thermal_) / (steady - kTripLevel))));
    }
    put(reg::OverloadCountdown, std::min(countdown, static_cast<int>(reg::NotCounting)));
    // The restart countdown appears only after the cooling wait has ended; until then the register
    // reads NotCounting.
    const bool counting = fault_ && restartPending_ && coolingWait_ <= 0.0;
    put(reg::RestartCountdown, counting ? clampU16(std::ceil(restartLeft_)) : reg::NotCounting);
    put(reg::OverloadWait, coolingWait_ > 0.0 ? clampU16(std::ceil(coolingWait_)) : reg::NotCounting);
    put(reg::Insulation, clampU16(insulation_));
    // A negative thermal value is published as 0, and the value is split high word first.
    const auto thermal = static_cast<uint32_t>(std::max(thermal_, 0.0));
    put(reg::ThermalHigh, static_cast<int>(thermal >> 16));
    put(reg::ThermalLow, static_cast<int>(thermal & 0xFFFF));
    for (int r = 135; r <= 140; ++r)
        put(r, 0);

    // Example: load 1 gives 0.88 on phase 1 and 0.87 on phase 2, stored as 880 and 870.
    for (int k = 0; k < 3; ++k) {
        int32_t pf = 0;
        if (running_ && current_[k] > 0.0) {
            const double base = 0.70 + 0.18 * std::min(load_, 1.0) - 0.01 * k;
            pf = static_cast<int32_t>(std::lround(std::clamp(base + noise(0.004), 0.0, 1.0) * 1000.0));
        }
        const auto u = static_cast<uint32_t>(pf);
        put(reg::PowerFactor1 + 2 * k, static_cast<int>(u & 0xFFFF)); // low word first
        put(reg::PowerFactor1 + 2 * k + 1, static_cast<int>(u >> 16));
    }

    // Operating hours kept in the configuration block (read-only entries).
    put(207, clampU16(std::min<uint32_t>(minutes / 60, 23976)));
    put(208, clampU16(std::min(motorSeconds_ / 3600.0, 23976.0)));

    unsigned status = 0;
    if (fault_)
        status |= reg::StatusFault;
    if (running_)
        status |= reg::StatusMotorRelay;
    // Mode 0 follows the fault. Mode 1 switches on after cfg(206) seconds of running, and mode 2
    // after a further cfg(218)/10 seconds. Mode 3 never switches on.
    const int relayMode = cfg(205) & 3;
    bool functionRelay = false;
    if (relayMode == 0)
        functionRelay = fault_;
    else if (relayMode == 1)
        functionRelay = running_ && runSeconds_ >= cfg(206);
    else if (relayMode == 2)
        functionRelay = running_ && runSeconds_ >= cfg(206) + cfg(218) / 10.0;
    if (functionRelay)
        status |= reg::StatusFunctionRelay;
    if (fault_ && restartPending_)
        status |= reg::StatusRestartPending;
    status |= static_cast<unsigned>(relayMode) << reg::StatusRelayModeShift;
    if (cfg(202) == 1)
        status |= reg::StatusMinimalParams;
    put(reg::StatusWord, static_cast<int>(status));
    put(reg::AlarmWordLow, static_cast<int>(alarms_ & 0xFFFF));
    put(reg::AlarmWordHigh, static_cast<int>(alarms_ >> 16));
}

} // namespace relvo7::sim
