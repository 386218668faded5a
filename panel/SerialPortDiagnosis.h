#pragma once
// Why a serial port would not open, as far as Linux can tell, for the message
// after a failed COM_Open (panel, relvo7ctl): the device is missing, the user
// may not open it (not in the group that owns it, `dialout` on Debian), or
// another program holds it. The link library's result stays -1 either way;
// this looks at the device itself, right after the failure. Headless.
#include <string>
#include <sys/types.h>

namespace relvo7::panel {

struct SerialPortProblem {
    enum Kind { None, Missing, NoPermission, Busy, NotSerial } kind = None;
    std::string path;         // the device path tried (UTF-8)
    std::string group;        // NoPermission: the group that owns the device
    std::string user;         // NoPermission: who runs the program
    bool memberOnPaper = false; // NoPermission: listed in the group already; the session predates it
};

// The path COM_Open uses for a port name: as it stands when it starts with
// '/', else "/dev/" + name.
std::string serialDevicePath(const std::u16string& portName);

// Probes the device (stat, a non-blocking open, the lock the link library
// takes). Call it after the link library refused the port.
SerialPortProblem diagnoseSerialPort(const std::u16string& portName);

// The problem from the facts, for tests: the errno of open(), or 0 when the
// device opened; whether it is a terminal; whether its lock is held.
struct SerialPortFacts {
    bool exists = true;
    int openErrno = 0;
    bool terminal = true;
    bool lockHeld = false;
    gid_t ownerGroup = 0;
};
SerialPortProblem classifySerialPort(const std::string& path, const SerialPortFacts& facts);

// Texts: Polish for the panel's message box (lines end in "\r\n"), English
// for relvo7ctl's own messages. Empty for None.
std::string serialProblemTextPl(const SerialPortProblem& problem);
std::string serialProblemTextEn(const SerialPortProblem& problem);

} // namespace relvo7::panel
