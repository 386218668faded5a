/*
 * Returns the panel model to its disconnected look and builds the window title. ResetPanel clears
 * the shared measurements and shows the no-value text on every reading label. It also empties the
 * bars, LEDs and alarm list and restores default bar ranges and markers, which later block reads
 * replace. UpdateTitle passes the shared DeviceVersion and PollingSpeed to panelTitle.
 */
#include "PanelReset.h"

#include "Decoding.h"
#include "PanelIds.h"
#include "PanelTexts.h"
#include "SharedState.h"

namespace relvo7::panel {

void ResetPanel(PanelModel& m) {
    using namespace id;
    clearMeasurements(); // MeasurementBlock and AlarmMask

    // No value is shown as none, never as a zero that reads like a measurement.
    for (int l : {PhaseCurrent1, PhaseCurrent2, PhaseCurrent3, ZeroCurrent, AvgCurrent1, AvgCurrent2, AvgCurrent3,
                  MaxAvgCurrent1, MaxAvgCurrent2, MaxAvgCurrent3, StartingCurrent, OverloadCurrent, NegativeCurrent,
                  LineVoltage1, LineVoltage2, LineVoltage3, ZeroVoltage, PhaseVoltage1, PhaseVoltage2, PhaseVoltage3,
                  PositiveVoltage, NegativeVoltage, RestartTime, StartingTime, OverloadTripTime, OverloadWaitTime,
                  Temperature1, Temperature2, AnalogCurrent, AnalogVoltage, Frequency, Insulation})
        m.setText(l, text::kNoValue);
    for (int b : {BarPhaseCurrent1, BarPhaseCurrent2, BarPhaseCurrent3, BarZeroCurrent, BarNegativeCurrent,
                  BarLineVoltage1, BarLineVoltage2, BarLineVoltage3, BarNegativeVoltage, BarPhaseVoltage1,
                  BarPhaseVoltage2, BarPhaseVoltage3, BarRestart})
        m.setPos(b, 0);

    m.setGraphLevel(HeatingGraph, 0);
    m.setText(HeatingPercent, text::kNoValue);

    for (int led : {LedTmlpp, LedMotorRelay, LedFunctionRelay, ModeSignalling, ModeTimer, ModeStarDelta, LedFault})
        m.setState(led, 0);
    m.deleteAllAlarmRows();
    // The rows and AlarmMask are cleared together because the polling cycle adds or removes a row
    // only where its alarm word differs from AlarmMask. A stale bit would keep that alarm's row
    // from being added on the next connection.
    AlarmMask.store(0);
    for (int led : {LedRestart, LedButtonInputs, LedRemote}) m.setState(led, 0);

    // The restart bar spans 0..900, the restart delay at or above which the cycle shows no restart
    // pending. The current bars get 0..6300 with no markers until block 150 supplies the rated
    // current.
    m.setRange(BarRestart, 0, 900);
    for (int b : {BarPhaseCurrent1, BarPhaseCurrent2, BarPhaseCurrent3}) {
        m.setRange(b, 0, 6300);
        m.setMarkers(b, 0, 0);
    }
    m.setRange(BarNegativeCurrent, 0, 6300);
    m.setText(AvgPeriod, text::kNoValue);
    for (int l : {PowerValue1, PowerValue2, PowerValue3}) m.setText(l, text::kNoValue);
    for (int b : {BarLineVoltage1, BarLineVoltage2, BarLineVoltage3}) m.setMarkers(b, 380, 100);
}

std::string panelTitle(bool connected, int deviceVersion, float pollingSpeed) {
    // Only a connected title carries the firmware number and the speed, the speed with two
    // decimals (412.5 shows as 412.50), followed by kMakerWebAddress.
    if (!connected) return text::kTitleBase;
    return format(text::kFmtTitleConnected, text::kTitleBase, deviceVersion, static_cast<double>(pollingSpeed)) +
           kMakerWebAddress;
}

void UpdateTitle(PanelModel& model, bool connected) {
    model.setText(id::WindowTitle, panelTitle(connected, DeviceVersion.load(), PollingSpeed.load()));
}

} // namespace relvo7::panel
