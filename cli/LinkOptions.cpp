/*
 * Builds a LinkTarget from the link options of a command line and opens or closes the relay link
 * it describes through the link library's TCP_ and COM_ calls. linkTargetFromArgs checks option
 * combinations and ranges first, so openLink works only with checked values. openLink sets the I/O
 * time-out before opening, and on each failure closes the transport it tried and leaves a message
 * in error. closeLink picks the transport from the same target, and describeLinkResult turns the
 * library's result codes into the text of these messages.
 */
#include "LinkOptions.h"

#include <arpa/inet.h>
#include <netdb.h>

#include "SerialPortDiagnosis.h"
#include "core/LinkLimits.h"
#include "TextCodec.h"
#include "relvo7link.h"

namespace relvo7::cli {

// Options that take a value; a verb's option sets include these together with linkFlagOptions.
const std::vector<std::string>& linkValueOptions() {
    static const std::vector<std::string> names = {"--tcp",  "--serial",  "--baud",    "--data", "--parity",
                                                   "--stop", "--address", "--timeout", "--retries"};
    return names;
}

const std::vector<std::string>& linkFlagOptions() {
    static const std::vector<std::string> names = {"--rs485"};
    return names;
}

namespace {

// A dotted IPv4 literal is returned as given; otherwise the first IPv4 address found by
// getaddrinfo is returned as text, so a name that has only IPv6 addresses fails.
std::string resolveIpv4(const std::string& host) {
    in_addr probe{};
    if (inet_pton(AF_INET, host.c_str(), &probe) == 1) return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        throw UsageError("cannot resolve host '" + host + "' to an IPv4 address");
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return text;
}

// names and indexes pair by position, so "--stop 1" gives 0 and "--stop 2" gives 2. A wrong value
// lists the choices, e.g. "--parity must be none|odd|even, not 'x'".
uint32_t choice(const Args& args, const std::string& option, const std::vector<std::string>& names,
                uint32_t fallback, const std::vector<uint32_t>& indexes) {
    auto v = args.value(option);
    if (!v) return fallback;
    for (size_t i = 0; i < names.size(); ++i)
        if (*v == names[i]) return indexes[i];
    std::string allowed;
    for (const auto& n : names) allowed += (allowed.empty() ? "" : "|") + n;
    throw UsageError(option + " must be " + allowed + ", not '" + *v + "'");
}

} // namespace

LinkTarget linkTargetFromArgs(const Args& args) {
    LinkTarget t;
    auto tcp = args.value("--tcp");
    auto serial = args.value("--serial");
    if (tcp && serial) throw UsageError("give either --tcp or --serial, not both");
    if (tcp && args.flag("--rs485")) throw UsageError("--rs485 is a mode of a serial port: give it with --serial");
    if (!tcp && !serial) throw UsageError("say how to reach the relay: --tcp HOST[:PORT] or --serial DEVICE");
    if (tcp) {
        t.tcp = true;
        std::string host = *tcp;
        // The link opens IPv4 connections only (the panel keeps the address as four numbers).
        if ((!host.empty() && host.front() == '[') || host.find(':') != host.rfind(':'))
            throw UsageError("'" + host + "' is an IPv6 address; the relay link needs IPv4 "
                             "(an address such as 192.168.1.50[:502] or a host name that has one)");
        if (auto colon = host.rfind(':'); colon != std::string::npos) {
            t.port = static_cast<uint32_t>(
                Args::parseInteger(host.substr(colon + 1), "the TCP port of --tcp", kTcpPortMin, kTcpPortMax));
            host = host.substr(0, colon);
        }
        if (host.empty()) throw UsageError("--tcp needs a host");
        t.host = resolveIpv4(host);
    } else {
        t.device = *serial;
        if (t.device.empty()) throw UsageError("--serial needs a device");
        // Without --baud, --data or --parity the indexes stand for 9600, 8 and none; without
        // --stop the index is 2, the same as for --stop 2.
        t.baudIndex = choice(args, "--baud", {"9600", "19200"}, 0, {0, 1});
        t.dataBitsIndex = choice(args, "--data", {"5", "6", "7", "8"}, 3, {0, 1, 2, 3});
        t.parityIndex = choice(args, "--parity", {"none", "odd", "even"}, 0, {0, 1, 2});
        t.stopBitsIndex = choice(args, "--stop", {"1", "2"}, 2, {0, 2});
        t.rs485 = args.flag("--rs485");
    }
    // The same ranges as the panel's settings (core/LinkLimits.h).
    t.address = static_cast<uint32_t>(
        args.integer("--address", 1, kDeviceAddressMin, kDeviceAddressMax,
                     "--address (the relay's Modbus address; 0 is the broadcast, which no relay answers)"));
    t.timeoutMs = static_cast<uint32_t>(
        args.integer("--timeout", 500, kIoTimeoutMinMs, kIoTimeoutMaxMs,
                     "--timeout (the reply time-out in milliseconds; a shorter one fails though the relay answers)"));
    // The what text is empty here, so a bad value is reported under the option's own name,
    // --retries.
    t.retries = static_cast<uint32_t>(args.integer("--retries", 3, 0, 1000));
    return t;
}

bool openLink(const LinkTarget& t, std::string& error) {
    DLL_SetIOTimeout(t.timeoutMs);
    if (t.tcp) {
        int rc = TCP_Open(toUtf16(t.host).c_str(), t.port);
        if (rc != LINK_OK) {
            error = "cannot connect to " + t.host + ":" + std::to_string(t.port) + " (" + describeLinkResult(rc) + ")";
            TCP_Close();
            return false;
        }
        return true;
    }
    // RS-485 mode is requested by appending ",rs485" to the device name given to COM_Open.
    int rc = COM_Open(toUtf16(t.rs485 ? t.device + ",rs485" : t.device).c_str());
    // This code is checked before the general failure so that the user gets advice about adapters
    // instead of the bare result text.
    if (rc == COM_ERR_RS485) {
        error = "serial port " + t.device + " refuses RS-485 mode (RTS on send): only a native RS-485 port "
                "(an industrial PC's, a HAT board's) has it; a USB RS-485 adapter switches by itself, so leave --rs485 off";
        COM_Close();
        return false;
    }
    if (rc != LINK_OK) {
        error = "cannot open serial port " + t.device + " (" + describeLinkResult(rc) + ")";
        // The port diagnosis is appended only when it yields text.
        const std::string why = panel::serialProblemTextEn(panel::diagnoseSerialPort(toUtf16(t.device)));
        if (!why.empty()) error += ": " + why;
        COM_Close();
        return false;
    }
    // The indexes chosen in linkTargetFromArgs go to COM_Setup unchanged.
    rc = COM_Setup(t.baudIndex, t.dataBitsIndex, t.parityIndex, t.stopBitsIndex);
    if (rc != LINK_OK) {
        error = "cannot configure serial port " + t.device + " (" + describeLinkResult(rc) + ")";
        COM_Close();
        return false;
    }
    return true;
}

void closeLink(const LinkTarget& t) {
    if (t.tcp)
        TCP_Close();
    else
        COM_Close();
}

// Codes not listed here come back as "result N"; for a Modbus exception the device's own code is
// read through MODBUS_GetDeviceError.
std::string describeLinkResult(int code) {
    switch (code) {
    case LINK_OK: return "ok";
    case COM_ERR_OPEN: return "port cannot be opened";
    case COM_ERR_SETUP: return "line settings refused";
    case TCP_ERR_SOCKET: return "no socket";
    case TCP_ERR_CONNECT: return "connection refused or failed";
    case LINK_ERR_LENGTH: return "length error";
    case TCP_ERR_STARTUP: return "network start-up failed";
    case COM_ERR_RS485: return "port refuses RS-485 mode";
    case MODBUS_ERR_IO: return "no transport open or I/O error";
    case MODBUS_ERR_TIMEOUT: return "time-out";
    case MODBUS_ERR_EXCEPTION: return "exception code " + std::to_string(MODBUS_GetDeviceError());
    case MODBUS_ERR_CRC: return "CRC error";
    case MODBUS_ERR_ANSWER: return "answer from another device or function";
    case MODBUS_ERR_CLOSED: return "connection closed";
    case MODBUS_ERR_ECHO: return "write not echoed";
    case MODBUS_ERR_OVERFLOW: return "receive overflow";
    default: return "result " + std::to_string(code);
    }
}

} // namespace relvo7::cli
