#include "ModbusLine.h"

#include <linux/serial.h>
#include <modbus/modbus.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "relvo7link.h"

namespace relvo7::exporter {

namespace {

modbus_t* context(void* p) { return static_cast<modbus_t*>(p); }

// libmodbus's errno after a failed read, as the link library's result code.
int linkCode(int error, uint32_t& exception) {
    exception = 0;
    if (error > MODBUS_ENOBASE && error < MODBUS_ENOBASE + MODBUS_EXCEPTION_MAX) {
        exception = static_cast<uint32_t>(error - MODBUS_ENOBASE);
        return MODBUS_ERR_EXCEPTION;
    }
    switch (error) {
    case ETIMEDOUT: return MODBUS_ERR_TIMEOUT;
    case EMBBADCRC: return MODBUS_ERR_CRC;
    case EMBBADSLAVE:
    case EMBBADDATA:
    case EMBBADEXC:
    case EMBUNKEXC:
    case EMBMDATA: return MODBUS_ERR_ANSWER;
    case ECONNRESET:
    case ECONNREFUSED:
    case EPIPE:
    case ENOTCONN:
    case EBADF: return MODBUS_ERR_CLOSED;
    default: return MODBUS_ERR_IO;
    }
}

// The kernel drives RTS high while sending and low after it, so the line
// driver turns round by itself; the delays the board was set up with stay.
// False when the port refuses, or takes the call but leaves the mode off.
bool enterRs485(int fd) {
    serial_rs485 config{};
    ioctl(fd, TIOCGRS485, &config);
    config.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    config.flags &= ~static_cast<__u32>(SER_RS485_RTS_AFTER_SEND);
    return ioctl(fd, TIOCSRS485, &config) == 0 && (config.flags & SER_RS485_ENABLED) != 0;
}

} // namespace

ModbusLine::ModbusLine(LineSpec spec, std::chrono::milliseconds timeout)
    : spec_(std::move(spec)), timeout_(timeout) {}

ModbusLine::~ModbusLine() { close(); }

bool ModbusLine::open(std::string& error) {
    close();
    modbus_t* ctx = nullptr;
    if (spec_.kind == LineSpec::Kind::Tcp) {
        const std::string port = std::to_string(spec_.port);
        ctx = modbus_new_tcp_pi(spec_.host.c_str(), port.c_str());
    } else {
        ctx = modbus_new_rtu(spec_.device.c_str(), spec_.baud, spec_.parity, 8, spec_.stopBits);
    }
    if (!ctx) {
        error = std::string("cannot set up the connection: ") + modbus_strerror(errno);
        return false;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout_).count();
    // The reply time-out; on TCP also the time allowed for connecting.
    modbus_set_response_timeout(ctx, static_cast<uint32_t>(us / 1000000), static_cast<uint32_t>(us % 1000000));
    // Between the bytes of one reply: generous for a slow line, still short of the time-out.
    modbus_set_byte_timeout(ctx, 0, 100000);
    if (modbus_connect(ctx) != 0) {
        const int e = errno;
        error = spec_.kind == LineSpec::Kind::Tcp ? "cannot connect to " + spec_.host + ":" + std::to_string(spec_.port)
                                                  : "cannot open " + spec_.device;
        // libmodbus leaves the errno of its non-blocking connect when the
        // time allowed runs out ("Operation now in progress"): say what happened.
        if (spec_.kind == LineSpec::Kind::Tcp && (e == EINPROGRESS || e == ETIMEDOUT))
            error += ": the relay did not answer in time (no connection within " +
                     std::to_string(timeout_.count()) + " ms)";
        else
            error += std::string(": ") + modbus_strerror(e);
        modbus_free(ctx);
        return false;
    }
    if (spec_.kind == LineSpec::Kind::Serial && ioctl(modbus_get_socket(ctx), TIOCEXCL) != 0) {
        error = "cannot lock " + spec_.device + ": " + std::strerror(errno);
        modbus_close(ctx);
        modbus_free(ctx);
        return false;
    }
    if (spec_.kind == LineSpec::Kind::Serial && spec_.rs485 && !enterRs485(modbus_get_socket(ctx))) {
        error = spec_.device + " refuses RS-485 mode (RTS on send): only a native RS-485 port (an industrial PC's, "
                "a HAT board's) has it; a USB RS-485 adapter switches by itself, so leave ,rs485 off";
        modbus_close(ctx);
        modbus_free(ctx);
        return false;
    }
    ctx_ = ctx;
    return true;
}

void ModbusLine::close() {
    if (!ctx_) return;
    modbus_close(context(ctx_));
    modbus_free(context(ctx_));
    ctx_ = nullptr;
}

int ModbusLine::read03(uint8_t address, uint16_t first, uint16_t count, uint8_t* buffer, uint32_t bufferSize) {
    lastException_ = 0;
    if (!ctx_) return MODBUS_ERR_CLOSED;
    if (count == 0 || count > MODBUS_MAX_READ_REGISTERS || 2u * count > bufferSize) return LINK_ERR_LENGTH;
    modbus_t* ctx = context(ctx_);
    if (modbus_set_slave(ctx, address) != 0) return MODBUS_ERR_IO;
    // A reply that came after its time-out must not be taken for the next one.
    if (spec_.kind == LineSpec::Kind::Serial) modbus_flush(ctx);

    uint16_t registers[MODBUS_MAX_READ_REGISTERS];
    const int n = modbus_read_registers(ctx, first, count, registers);
    if (n == count) {
        for (int i = 0; i < n; ++i) {
            buffer[2 * i] = static_cast<uint8_t>(registers[i] >> 8);
            buffer[2 * i + 1] = static_cast<uint8_t>(registers[i] & 0xFF);
        }
        return 2 * n;
    }
    const int code = n < 0 ? linkCode(errno, lastException_) : MODBUS_ERR_ANSWER;
    if (code == MODBUS_ERR_CLOSED || code == MODBUS_ERR_IO) {
        close();
        return MODBUS_ERR_CLOSED;
    }
    if (spec_.kind == LineSpec::Kind::Tcp) modbus_flush(ctx); // a late reply of this transaction
    return code;
}

std::string describeResult(int code, uint32_t exception) {
    switch (code) {
    case MODBUS_ERR_TIMEOUT: return "time-out";
    case MODBUS_ERR_EXCEPTION: return "exception code " + std::to_string(exception);
    case MODBUS_ERR_CRC: return "CRC error";
    case MODBUS_ERR_ANSWER: return "reply that does not match the request";
    case MODBUS_ERR_CLOSED: return "connection closed";
    case LINK_ERR_LENGTH: return "reply too long";
    default: return "link failure " + std::to_string(code);
    }
}

} // namespace relvo7::exporter
