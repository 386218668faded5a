/*
 * Parses and checks the exporter's settings: relay connections written as
 * tcp:HOST[:PORT][@ADDRESS] or serial:DEVICE[,OPTION...][@ADDRESS], NAME=CONNECTION lines from a
 * config file, and the listen address. Every malformed value throws ConfigError with a message
 * that quotes the value, and parseConfigText adds the file's line number. checkRelays then checks
 * the list as a whole: relay names and line-plus-address places are unique, and every relay on one
 * line key gives an equal LineSpec.
 */
#include "RelayConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

namespace relvo7::exporter {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

long number(std::string_view text, const char* what, long min, long max) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text; from_chars alone would accept '502x' as 502. Empty
    // text, overflow of long and values outside min..max all throw.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value < min || value > max)
        throw ConfigError(std::string(what) + " must be a number from " + std::to_string(min) + " to " +
                          std::to_string(max) + ", not '" + std::string(text) + "'");
    return value;
}

bool printable(std::string_view s) {
    // Each byte must be above space and not DEL, so spaces and control characters are refused;
    // bytes of 0x80 and up pass here and are left to validUtf8.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > ' ' && c != 0x7F; });
}

// Host and device names end up in label values, which Prometheus takes only
// as UTF-8: one stray byte would make the whole page unreadable to it.
bool validUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
        // 11110xxx is 4; a continuation byte, or 0xF8 and up, as lead gives 0.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        // The lead byte's payload bits: 0x3F >> 1 = 0x1F keeps five bits for a two-byte sequence,
        // 0x0F keeps four for three bytes, and 0x07 keeps three for four bytes.
        uint32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        for (size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms (C0 80 decodes to 0, below the two-byte minimum of 0x80), values
        // past U+10FFFF and UTF-16 surrogates.
        if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// The serial speeds termios knows that an RS-485 line is run at.
bool knownBaud(long baud) {
    static const long kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds);
}

void parseSerialOption(std::string_view option, LineSpec& line) {
    if (option == "rs485") {
        line.rs485 = true;
        return;
    }
    const auto eq = option.find('=');
    // Any option other than rs485 is NAME=VALUE; an empty option, as from a doubled comma, has no
    // '=' and throws here.
    if (eq == std::string_view::npos) throw ConfigError("serial option '" + std::string(option) + "' needs NAME=VALUE");
    const std::string_view name = option.substr(0, eq), value = option.substr(eq + 1);
    if (name == "baud") {
        // The range check runs first, so a value that is not a number gets the number message
        // rather than the list of known speeds.
        const long baud = number(value, "baud", 1, 4000000);
        if (!knownBaud(baud)) throw ConfigError("baud must be 1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200");
        line.baud = static_cast<int>(baud);
    } else if (name == "parity") {
        if (value == "none" || value == "N" || value == "n") line.parity = 'N';
        else if (value == "even" || value == "E" || value == "e") line.parity = 'E';
        else if (value == "odd" || value == "O" || value == "o") line.parity = 'O';
        else throw ConfigError("parity must be none, even or odd, not '" + std::string(value) + "'");
    } else if (name == "stop") {
        line.stopBits = static_cast<int>(number(value, "stop", 1, 2));
    } else {
        throw ConfigError("unknown serial option '" + std::string(name) + "' (baud, parity, stop, rs485)");
    }
}

} // namespace

std::string LineSpec::key() const {
    if (kind == Kind::Tcp) return "tcp:" + host + ":" + std::to_string(port);
    return "serial:" + device;
}

std::string LineSpec::lineText() const {
    return std::to_string(baud) + " 8" + std::string(1, parity) + std::to_string(stopBits) + (rs485 ? " RS-485" : "");
}

RelaySpec parseConnection(std::string_view connection) {
    RelaySpec relay;
    relay.connection = std::string(connection);
    if (!printable(connection)) throw ConfigError("a connection has no spaces or control characters");
    if (!validUtf8(connection)) throw ConfigError("a connection is UTF-8 text; this one has a byte that is not");

    std::string_view rest = connection;
    // The last '@' splits off the device address; without an '@' the RelaySpec default address
    // stays.
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        relay.address = static_cast<uint8_t>(number(rest.substr(at + 1), "device address", 1, 247));
        rest = rest.substr(0, at);
    }
    LineSpec& line = relay.line;
    if (rest.starts_with("tcp:")) {
        line.kind = LineSpec::Kind::Tcp;
        std::string_view host = rest.substr(4);
        // The last colon splits off the port, so 'tcp:host:502' gives host 'host' and port 502;
        // without a colon the LineSpec default port stays.
        if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
            line.port = static_cast<uint16_t>(number(host.substr(colon + 1), "port", 1, 65535));
            host = host.substr(0, colon);
        }
        if (host.empty()) throw ConfigError("tcp: needs a host, as in tcp:192.168.1.50:502@1");
        line.host = std::string(host);
    } else if (rest.starts_with("serial:")) {
        line.kind = LineSpec::Kind::Serial;
        std::string_view device = rest.substr(7);
        // Options follow the first comma: 'serial:ttyUSB0,baud=9600,parity=even@3' gives device
        // ttyUSB0 and two options, since '@3' was already split off.
        if (const auto comma = device.find(','); comma != std::string_view::npos) {
            std::string_view options = device.substr(comma + 1);
            device = device.substr(0, comma);
            while (!options.empty()) {
                const auto next = options.find(',');
                parseSerialOption(options.substr(0, next), line);
                options = next == std::string_view::npos ? std::string_view{} : options.substr(next + 1);
            }
        }
        if (device.empty()) throw ConfigError("serial: needs a device, as in serial:ttyUSB0@3");
        // A bare name is taken as under /dev: ttyUSB0 becomes /dev/ttyUSB0.
        line.device = device.front() == '/' ? std::string(device) : "/dev/" + std::string(device);
    } else {
        throw ConfigError("a connection starts with tcp: or serial:, not '" + std::string(connection) + "'");
    }
    return relay;
}

RelaySpec parseRelay(std::string_view nameAndConnection) {
    const auto eq = nameAndConnection.find('=');
    if (eq == std::string_view::npos)
        throw ConfigError("a relay is given as NAME=CONNECTION, not '" + std::string(nameAndConnection) + "'");
    // Only the first '=' splits, so the connection itself may hold '=', as serial options do.
    const std::string_view name = trim(nameAndConnection.substr(0, eq));
    if (name.empty() || name.size() > 64 ||
        !std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_' || c == '-' || c == '.';
        }))
        throw ConfigError("a relay name is 1 to 64 letters, digits, '_', '-' or '.', not '" + std::string(name) + "'");
    RelaySpec relay = parseConnection(trim(nameAndConnection.substr(eq + 1)));
    relay.name = std::string(name);
    return relay;
}

std::vector<RelaySpec> parseConfigText(std::string_view text) {
    std::vector<RelaySpec> relays;
    int lineNumber = 0;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        const std::string_view raw = text.substr(0, nl);
        // A last line with no newline is still read. An empty text gives an empty list, which
        // checkRelays refuses.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNumber;
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        try {
            relays.push_back(parseRelay(line));
        } catch (const ConfigError& e) {
            // Rethrown with the 1-based line number, counted over every line, blank and comment
            // lines included.
            throw ConfigError("line " + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    return relays;
}

void checkRelays(const std::vector<RelaySpec>& relays) {
    if (relays.empty()) throw ConfigError("no relay to watch: give --relay NAME=CONNECTION or --config FILE");
    std::set<std::string> names;
    std::set<std::pair<std::string, int>> places;
    std::map<std::string, LineSpec> lines;
    for (const auto& r : relays) {
        if (!names.insert(r.name).second) throw ConfigError("relay name '" + r.name + "' is used twice");
        // A place is a line key plus an address, so one address may appear once on each line.
        if (!places.insert({r.line.key(), r.address}).second)
            throw ConfigError("relay '" + r.name + "': address " + std::to_string(r.address) + " on " + r.line.key() +
                              " is taken by another relay");
        const auto [it, fresh] = lines.emplace(r.line.key(), r.line);
        // The first relay seen on a key sets that line's settings; a later relay whose LineSpec
        // differs throws.
        if (!fresh && !(it->second == r.line))
            throw ConfigError("relay '" + r.name + "': " + r.line.device + " is given as " + r.line.lineText() +
                              " and as " + it->second.lineText() + "; one line has one speed");
    }
}

ListenAddress parseListen(std::string_view text) {
    ListenAddress listen;
    std::string_view port = text;
    if (text.starts_with('[')) { // [IPv6]:PORT
        // close == 1 means empty brackets, as in '[]:9727'.
        const auto close = text.find("]:");
        if (close == std::string_view::npos || close == 1)
            throw ConfigError("--listen takes an IPv6 address as [ADDRESS]:PORT, not '" + std::string(text) + "'");
        listen.host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        listen.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (listen.host.empty()) throw ConfigError("--listen HOST:PORT needs a host before the colon");
        if (listen.host.find(':') != std::string::npos)
            throw ConfigError("--listen takes an IPv6 address in brackets, as [::1]:9727, not '" + std::string(text) + "'");
    }
    // Port 0 is accepted here.
    listen.port = static_cast<int>(number(port, "listen port", 0, 65535));
    return listen;
}

} // namespace relvo7::exporter
