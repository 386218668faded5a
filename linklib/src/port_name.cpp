/*
 * Splits a caller's port name into a device and an RS-485 flag.
 */
#include "port_name.h"

namespace relvo7link {

namespace {
constexpr std::u16string_view kRs485 = u",rs485";
}

PortName parsePortName(const char16_t* name)
{
    PortName port{name, false};
    const std::u16string_view text = port.device;
    // The name must be longer than the suffix, so ",rs485" alone stays the device name, while
    // "ttyS1,rs485" gives ttyS1 with the flag set. The match is case-sensitive.
    if (text.size() > kRs485.size() && text.substr(text.size() - kRs485.size()) == kRs485) {
        port.device.resize(text.size() - kRs485.size());
        port.rs485 = true;
    }
    return port;
}

}  // namespace relvo7link
