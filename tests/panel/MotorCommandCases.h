#pragma once
// START, STOP and RESET as one table, run through relvo7ctl and through the
// panel's buttons: these writes move a motor, so the code, the remote-control
// gate (register 221), the version gate and the confirmation are all checked
// against what reaches the relay.
#include <cstdint>
#include <string>

namespace relvo7::testing {

struct MotorCommandCase {
    const char* verb;     // relvo7ctl verb; the panel's button of the same name
    int32_t code;         // what register 237 receives
    int version;          // the relay's software version
    uint16_t remote;      // register 221: 0 = remote start and stop switched off
    bool confirmed;       // --yes given / the operator answers Yes (reset asks nothing, takes no --yes)
    bool offered;         // relvo7ctl goes ahead past its checks / the panel shows the button
    bool written;         // the code reaches the relay
    const char* refusal;  // relvo7ctl's reason when not written
};

inline constexpr MotorCommandCase kMotorCommandCases[] = {
    {"start", 2, 55, 1, true, true, true, ""},
    {"stop", 0, 55, 2, true, true, true, ""},
    {"reset", 55, 21, 0, false, true, true, ""}, // asks nothing, needs no remote control
    {"start", 2, 55, 0, true, false, false, "register 221 is 0"},
    {"stop", 0, 55, 0, true, false, false, "register 221 is 0"},
    {"start", 2, 12, 1, true, false, false, "register 221"}, // no remote control before version 13
    {"stop", 0, 12, 1, true, false, false, "register 221"},
    {"reset", 55, 20, 1, false, false, false, "version 21"},
    {"start", 2, 55, 1, false, true, false, "not confirmed"},
    {"stop", 0, 55, 1, false, true, false, "not confirmed"},
};

inline std::string describe(const MotorCommandCase& c) {
    return std::string(c.verb) + " version " + std::to_string(c.version) + " 221=" + std::to_string(c.remote) +
           (c.confirmed ? " confirmed" : " unconfirmed");
}

} // namespace relvo7::testing
