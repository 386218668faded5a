#pragma once
// How the parameters dialog opens when the panel's "Parametry RELVO" button is
// pressed. The decision is taken once: while the panel's polling thread runs
// the dialog opens online, for the connected relay's software version, reads
// the relay by itself once it is visible and offers read, write and restart;
// otherwise the user first picks a version in CFirmwareDlg and the dialog
// opens offline (edit, files, factory values only). Headless; the window
// classes in params/ui only show what this says.
#include <cstdint>
#include <optional>
#include <vector>

namespace relvo7::params {

struct ParametersOpening {
    unsigned version = 0;
    bool online = false;
};

// Online when the polling thread runs (its running flag is 1), with the
// version the panel identified, used as it stands; nullopt: ask for a version.
inline std::optional<ParametersOpening> OnlineOpening(int32_t pollingThreadRunning, int32_t deviceVersion)
{
    if (pollingThreadRunning != 1)
        return std::nullopt;
    return ParametersOpening{static_cast<unsigned>(deviceVersion), true};
}

// The versions CFirmwareDlg lists, ascending, from the link library's
// smallest to its largest accepted version (10 to 55); the last is preselected.
inline std::vector<int> FirmwareChoices(uint32_t smallest, uint32_t largest)
{
    std::vector<int> out;
    for (uint32_t v = smallest; v <= largest && v - smallest < 1000; ++v)
        out.push_back(static_cast<int>(v));
    return out;
}

// Read (1173), write (1174) and restart (1179) work only online; while a
// transfer runs every action of the dialog waits for it, closing included.
struct DialogActions {
    bool transfer = false; // 1173, 1174, 1179
    bool local = true;     // editing, files, factory values, 1175, closing
};
inline DialogActions ActionsFor(bool online, bool transferRunning)
{
    return {online && !transferRunning, !transferRunning};
}

} // namespace relvo7::params
