/*
 * Picks the tray icon and tooltip on each tick from the recorder thread's state, its record and
 * pause bits and write failures, blinking by a phase flag that the caller keeps between ticks.
 */
#include "TrayStatus.h"

#include <cstdio>

#include "Recorder.h"
#include "RecorderTexts.h"

namespace relvo7 {

TrayStatus initialTrayStatus() { return {TrayIcon::Idle, kTextTrayInitial}; }

TrayStatus nextTrayStatus(int32_t threadRunning, int32_t flags, int32_t writeFailing, bool& blinkPhase) {
    // A stopped thread returns before the phase toggles.
    if (threadRunning == 0) return {TrayIcon::PausedOrUnavailable, kTextTrayImpossible};
    TrayStatus s;
    const bool record = (flags & RecordBit) != 0, pause = (flags & PauseBit) != 0;
    // Pause alternates between the paused icon and Off; a write failure while recording shows
    // steadily; recording alternates with Off.
    if (pause && blinkPhase)
        s = {TrayIcon::PausedOrUnavailable, kTextTrayPaused};
    else if (record && !pause && writeFailing != 0)
        s = {TrayIcon::PausedOrUnavailable, kTextTrayWriteFailing};
    else if (record && blinkPhase)
        s = {TrayIcon::Recording, kTextTrayRecording};
    else
        s = {TrayIcon::Idle, kTextTrayOff};
    blinkPhase = !blinkPhase;
    return s;
}

std::string trayTooltip(const TrayStatus& status, uint64_t samplesLost) {
    std::string text = status.tooltip ? status.tooltip : "";
    if (samplesLost > 0) {
        char count[64];
        std::snprintf(count, sizeof count, kTextTrayLostSamples, static_cast<unsigned long long>(samplesLost));
        text += count;
    }
    return text;
}

} // namespace relvo7
