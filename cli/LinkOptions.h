#pragma once
// The connection options every link verb shares, and opening/closing the link
// library's transport from them.
#include <cstdint>
#include <string>
#include <vector>

#include "Args.h"

namespace relvo7::cli {

struct LinkTarget {
    bool tcp = false;
    std::string host;          // dotted IPv4 (names are resolved before use)
    uint32_t port = 502;
    std::string device;        // serial device, e.g. ttyUSB0 or /dev/pts/3
    uint32_t baudIndex = 0;    // COM_Setup indexes
    uint32_t dataBitsIndex = 3;
    uint32_t parityIndex = 0;
    uint32_t stopBitsIndex = 2;
    uint32_t address = 1;      // Modbus device address
    uint32_t timeoutMs = 500;
    uint32_t retries = 3;      // attempts per operation (0 still makes one)
    bool rs485 = false;        // the serial port in the kernel's RS-485 mode (RTS on while sending)
};

// Option names the link verbs accept (each takes a value).
const std::vector<std::string>& linkValueOptions();
// Options of the link verbs that take no value ("--rs485").
const std::vector<std::string>& linkFlagOptions();

// Throws UsageError when neither --tcp nor --serial is given or a value is bad.
LinkTarget linkTargetFromArgs(const Args& args);

// Sets the time-out and opens the transport. Returns false with a reason.
bool openLink(const LinkTarget& target, std::string& error);
void closeLink(const LinkTarget& target);

// Opens the link for a verb's lifetime and closes it on every path.
class LinkSession {
public:
    explicit LinkSession(const LinkTarget& t) : target_(t) { open_ = openLink(t, error_); }
    ~LinkSession() {
        if (open_) closeLink(target_);
    }
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;
    bool open() const { return open_; }
    const std::string& error() const { return error_; }

private:
    LinkTarget target_;
    bool open_ = false;
    std::string error_;
};

// "time-out", "exception code 2", "CRC error", ... for a link-library result.
std::string describeLinkResult(int code);

// Attempts of one operation: retries taken as unsigned, 0 still one attempt.
inline uint32_t attemptsFor(uint32_t retries) { return retries == 0 ? 1 : retries; }

} // namespace relvo7::cli
