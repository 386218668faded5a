#pragma once
// One Modbus line of the plant: a TCP connection to a relay or a gateway, or
// an open serial port with every relay of its RS-485 bus behind it. The
// exporter watches many lines at once, and the link library owns one serial
// port and one TCP connection per process, so each line is its own libmodbus
// client context. Used by one polling thread only (not thread-safe); results
// are the link library's codes, so a reader of the panel's traffic and of the
// exporter's speaks one language.
#include <chrono>
#include <cstdint>
#include <string>

#include "RelayConfig.h"

namespace relvo7::exporter {

class ModbusLine {
public:
    ModbusLine(LineSpec spec, std::chrono::milliseconds timeout);
    ~ModbusLine();
    ModbusLine(const ModbusLine&) = delete;
    ModbusLine& operator=(const ModbusLine&) = delete;

    const LineSpec& spec() const { return spec_; }
    bool isOpen() const { return ctx_ != nullptr; }

    // Connects (TCP) or opens and sets up the port (serial, locked against
    // other programs). Returns true, or false with the reason in `error`.
    bool open(std::string& error);
    void close();

    // One read of holding registers (function 03), answered as MODBUS_Read03
    // answers: the number of data bytes (> 0) or a negative link code
    // (MODBUS_ERR_TIMEOUT, ...). A connection that broke is closed, so the
    // caller sees MODBUS_ERR_CLOSED and reopens it later.
    int read03(uint8_t address, uint16_t first, uint16_t count, uint8_t* buffer, uint32_t bufferSize);
    // Exception code of the last exception reply (0 when the last read had none).
    uint32_t lastException() const { return lastException_; }

private:
    LineSpec spec_;
    std::chrono::milliseconds timeout_;
    void* ctx_ = nullptr; // modbus_t*
    uint32_t lastException_ = 0;
};

// "time-out", "exception code 2", "CRC error", ... for a link code.
std::string describeResult(int code, uint32_t exception = 0);

} // namespace relvo7::exporter
