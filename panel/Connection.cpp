/*
 * Opens the transport the settings name, closes it, and identifies the relay by reading its
 * version register through a DeviceLink. openTransport builds the dotted address for TCP, or for a
 * serial port opens and then sets up the line, and returns a message text on the first failure.
 * identifyRelay retries reads with pauses and checks the version range, and IdentifyDevice stores
 * the outcome in the shared DeviceVersion and PollingSpeed.
 */
#include "Connection.h"

#include <chrono>
#include <thread>

#include "Decoding.h"
#include "PanelTexts.h"
#include "SerialPortDiagnosis.h"
#include "SharedState.h"
#include "TextCodec.h"
#include "relvo7link.h"

namespace relvo7::panel {

std::string ipAddressText(uint32_t ip) {
    return format("%d.%d.%d.%d", int(ip >> 24 & 0xFF), int(ip >> 16 & 0xFF), int(ip >> 8 & 0xFF), int(ip & 0xFF));
}

namespace {
// The port a serial message is about: " ttyUSB0" (an unplugged adapter or a
// second relay's port is told apart at a glance).
std::string portNameSuffix(const ConnectionSettings& s) {
    return " " + toUtf8(s.szPortName.c_str());
}
} // namespace

OpenResult openTransport(DeviceLink& link, const ConnectionSettings& s) {
    link.setIoTimeout(s.nTimeout);
    OpenResult r;
    if (usesModbusTcp(s)) {
        const std::string ip = ipAddressText(s.nIpAddress);
        // The ASCII text is widened char by char to UTF-16, which is enough because ipAddressText
        // yields only digits and dots.
        r.linkResult = link.tcpOpen(std::u16string(ip.begin(), ip.end()), s.nTcpPort);
        if (r.linkResult != 0) {
            const uint32_t a = s.nIpAddress;
            r.message = format(text::kMsgTcpOpen, int(a >> 24 & 0xFF), int(a >> 16 & 0xFF), int(a >> 8 & 0xFF),
                               int(a & 0xFF)) +
                        format(text::kFmtTcpPortSuffix, unsigned(s.nTcpPort));
            return r;
        }
    } else {
        r.linkResult = link.comOpen(serialPortArgument(s));
        // The RS-485 refusal gets its own message and no port diagnosis.
        if (r.linkResult == COM_ERR_RS485) {
            r.message = text::kMsgComRs485;
            return r;
        }
        if (r.linkResult != 0) {
            r.message = text::kMsgComOpen + portNameSuffix(s);
            // The reason and the fix, when Linux can tell (permissions, a busy port).
            const std::string why = serialProblemTextPl(diagnoseSerialPort(s.szPortName));
            if (!why.empty()) r.message += "\r\n\r\n" + why;
            return r;
        }
        // Setup runs only after a successful open, so a setup failure leaves the port open for
        // closeTransport to close.
        r.linkResult = link.comSetup(s.nBaudIndex, s.nDataBitsIndex, s.nParityIndex, s.nStopBitsIndex);
        if (r.linkResult != 0) {
            r.message = text::kMsgComSetup + portNameSuffix(s);
            return r;
        }
    }
    r.ok = true;
    return r;
}

void closeTransport(DeviceLink& link, const ConnectionSettings& s) {
    if (usesModbusTcp(s)) link.tcpClose();
    else link.comClose();
}

IdentifyResult identifyRelay(DeviceLink& link, uint32_t deviceAddress, uint32_t retries, int passes,
                             const std::atomic<bool>* cancel) {
    IdentifyResult r;
    // With retries 0 each pass still makes one attempt; retries 3 and passes 5 make at most 15
    // reads.
    const uint32_t attempts = retries == 0 ? 1 : retries;
    for (int pass = 0; pass < passes; ++pass) {
        for (uint32_t attempt = 0; attempt < attempts; ++attempt) {
            if (cancel && cancel->load()) return r;
            uint8_t buffer[10] = {};
            ++r.reads;
            r.lastResult = link.read03(deviceAddress, dll_nVerDevAdr, 1, buffer, sizeof buffer);
            // A result of at least 2 means the reply held both bytes of the one register asked
            // for.
            if (r.lastResult >= 2) {
                r.answered = true;
                r.version = registerAt(buffer, 0);
                // Both bounds are inclusive.
                if (r.version >= dll_nVerMinor && r.version <= dll_nVerMajor) {
                    r.accepted = true;
                    return r;
                }
                break; // a version we do not serve: next pass at once
            }
            // A reply too short to hold the register counts as a failed read.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    return r;
}

bool IdentifyDevice(DeviceLink& link, uint32_t deviceAddress, uint32_t retries, int passes,
                    const std::atomic<bool>* cancel) {
    const IdentifyResult r = identifyRelay(link, deviceAddress, retries, passes, cancel);
    if (r.accepted) {
        DeviceVersion.store(static_cast<int32_t>(r.version));
        return true;
    }
    DeviceVersion.store(0);
    PollingSpeed.store(0.0f);
    return false;
}

} // namespace relvo7::panel
