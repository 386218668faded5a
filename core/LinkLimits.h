#pragma once
// The values a link to a relay can work with, one rule for the settings
// dialog, the stored profile and relvo7ctl's options. Standard library only.
#include <cstdint>

namespace relvo7 {

// Modbus unit addresses a relay answers to: 1 to 247 (0 is the broadcast,
// 248 and above are reserved; the link sends one byte, so a larger number
// would reach another relay).
constexpr std::int64_t kDeviceAddressMin = 1;
constexpr std::int64_t kDeviceAddressMax = 247;
constexpr bool IsDeviceAddress(std::int64_t address)
{
    return address >= kDeviceAddressMin && address <= kDeviceAddressMax;
}

// TCP ports: 0 is no port, and a number above 65 535 does not fit the 16 bits
// of a port (it was once cut to its low 16 bits and reached another port).
constexpr std::int64_t kTcpPortMin = 1;
constexpr std::int64_t kTcpPortMax = 65535;
constexpr bool IsTcpPort(std::int64_t port) { return port >= kTcpPortMin && port <= kTcpPortMax; }

// Reply time-out in milliseconds. Below 50 ms no reply of ten registers can
// arrive at 9600 bit/s (request and reply take about 35 ms on the line), so
// every transaction would fail though the relay answers; above a minute a
// silent relay holds the link (and whoever waits for it) for longer than
// anyone waits for an answer.
constexpr std::int64_t kIoTimeoutMinMs = 50;
constexpr std::int64_t kIoTimeoutMaxMs = 60000;
constexpr bool IsIoTimeout(std::int64_t ms) { return ms >= kIoTimeoutMinMs && ms <= kIoTimeoutMaxMs; }

} // namespace relvo7
