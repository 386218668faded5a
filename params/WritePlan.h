#pragma once
// What a write of the parameters dialog is about to change on the relay, for
// the question asked before anything is sent: every register to be written
// with the relay's own value (read just before) and the new one, and the new
// values that stop the motor or take its protection away (rated current 0, a
// protection or temperature sensor switched off, remote control or
// communication off, factory reset). The transfer worker builds the plan; the
// dialog shows it and, after the write, names what was written. Headless.
#include "ParameterTree.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace relvo7::params {

// Why a new value is dangerous for the motor; None for an ordinary value.
enum class WriteRisk {
    None,
    MotorCannotStart, // rated current 0: the relay never closes its load relay
    ProtectionOff,    // a protection's mode 0, insulation or contactor check off
    SensorOff,        // temperature control of a sensor off
    RemoteControlOff, // remote start / stop off
    LinkOff,          // the relay stops communicating: the panel loses it
    FactoryReset,     // the relay restores its factory values (rated current 0)
    AnalogControl,    // an analog input starts to switch the motor off
};

// The risk of writing newValue into reg, where the relay holds relayValue
// (nullopt: unknown). Only a change into the dangerous value counts.
WriteRisk RiskOf(int reg, std::optional<int32_t> relayValue, int32_t newValue);
// The warning beside a risky value, e.g. "RELVO nie włączy silnika".
QString RiskText(WriteRisk risk);

struct PlannedWrite {
    CValueMinMaxSubProp* item;
    std::optional<int32_t> relayValue; // nullopt: could not be read (Continue)
    int32_t newValue;
    WriteRisk risk = WriteRisk::None;
    bool changes() const { return !relayValue || *relayValue != newValue; }
};

struct WritePlan {
    uint32_t deviceAddress = 1;
    std::vector<PlannedWrite> writes; // every register to be written, in tree order
    int changeCount() const;          // writes that change the relay's value
    int riskCount() const;
};

// A register value as the item shows it: "40", "5.5".
QString ShownValue(const CValueMinMaxSubProp& item, int32_t registerValue);
// "[152] ind : Prąd znamionowy silnika [A]: 40 → 0" ("?" for an unknown value).
QString ChangeLine(const PlannedWrite& write);
// The same with the register and code only: "[152] ind: 40 → 0".
QString ShortChangeLine(const PlannedWrite& write);

// The question's text when it is asked through the prompt (no window of its
// own): the changes, the risky ones marked, the unchanged ones counted.
QString WritePlanText(const WritePlan& plan);
QString WritePlanCaption();

} // namespace relvo7::params
