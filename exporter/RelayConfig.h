#pragma once
// What `relvo7ctl serve` is told to watch: relays by name, each with the line
// it is reached on and its device address, written "NAME=CONNECTION" on the
// command line or one a line in a configuration file. Pure text handling; the
// poller decides from LineSpec::key() which relays share one connection.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace relvo7::exporter {

struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One Modbus line: a TCP endpoint (a relay or a gateway) or a serial device.
struct LineSpec {
    enum class Kind { Tcp, Serial };
    Kind kind = Kind::Tcp;
    std::string host;      // tcp: IPv4 address or host name
    uint16_t port = 502;   // tcp
    std::string device;    // serial: full path ("ttyUSB0" becomes "/dev/ttyUSB0")
    int baud = 9600;       // serial, 8 data bits always
    char parity = 'N';     // 'N', 'E' or 'O'
    int stopBits = 2;      // 1 or 2
    bool rs485 = false;    // serial: the kernel's RS-485 mode, RTS on while sending
    // Relays with equal keys share one connection: "tcp:HOST:PORT" or "serial:DEVICE".
    std::string key() const;
    // The line settings as text ("9600 8N2", "9600 8N2 RS-485"); for serial lines only.
    std::string lineText() const;
    bool operator==(const LineSpec&) const = default;
};

struct RelaySpec {
    std::string name;        // letters, digits, '_', '-', '.'; unique
    LineSpec line;
    uint8_t address = 1;     // Modbus device address 1..247
    std::string connection;  // as written, for messages
};

// "tcp:HOST[:PORT][@ADDRESS]" or "serial:DEVICE[,baud=N,parity=P,stop=N,rs485][@ADDRESS]".
// Throws ConfigError with the reason.
RelaySpec parseConnection(std::string_view connection);

// "NAME=CONNECTION". Throws ConfigError.
RelaySpec parseRelay(std::string_view nameAndConnection);

// A configuration file's text: one "NAME=CONNECTION" a line; blank lines and
// lines starting with '#' are skipped. Throws ConfigError naming the line.
std::vector<RelaySpec> parseConfigText(std::string_view text);

// Refuses what cannot work together: no relay, a name used twice, two relays
// at one address of one line, one serial device with two line settings.
// Throws ConfigError.
void checkRelays(const std::vector<RelaySpec>& relays);

// "HOST:PORT", "[IPV6]:PORT" or "PORT" for the HTTP listener; loopback when no
// host is given. The host is kept without brackets.
struct ListenAddress {
    std::string host = "127.0.0.1";
    int port = 9727;
};
ListenAddress parseListen(std::string_view text);

} // namespace relvo7::exporter
