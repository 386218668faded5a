// A serial port name as the caller gives it: the device, then options after a
// comma (",rs485": the kernel's RS-485 mode, RTS on while sending).
#pragma once
#include <string>

namespace relvo7link {

struct PortName {
    std::u16string device;
    bool rs485 = false;
};

PortName parsePortName(const char16_t* name);

}  // namespace relvo7link
