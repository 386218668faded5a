#pragma once
// A DeviceLink that passes every call on to another one and counts the Modbus
// transactions into a LinkStatistics: the panel engine puts it in front of its
// link, so polling, identification and motor commands are all counted. Opening
// a transport starts the figures again (one set per connection).
//
// The exception code is read from the link right after an exception reply;
// a transaction of another thread in between may already have replaced it,
// which can only mislabel the code, never the counts.
#include <chrono>

#include "DeviceLink.h"
#include "LinkStatistics.h"
#include "relvo7link.h"

namespace relvo7::panel {

class StatisticsLink : public DeviceLink {
public:
    StatisticsLink(DeviceLink& inner, LinkStatistics& statistics) : inner_(inner), statistics_(statistics) {}

    void setIoTimeout(uint32_t ms) override { inner_.setIoTimeout(ms); }
    int comOpen(const std::u16string& portName) override {
        statistics_.reset();
        return inner_.comOpen(portName);
    }
    int comSetup(uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits) override {
        return inner_.comSetup(baud, dataBits, parity, stopBits);
    }
    int comClose() override { return inner_.comClose(); }
    bool comIsOpen() override { return inner_.comIsOpen(); }
    int tcpOpen(const std::u16string& address, uint32_t port) override {
        statistics_.reset();
        return inner_.tcpOpen(address, port);
    }
    int tcpClose() override { return inner_.tcpClose(); }
    bool tcpIsOpen() override { return inner_.tcpIsOpen(); }
    int read03(uint32_t address, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) override {
        const auto start = Clock::now();
        const int result = inner_.read03(address, first, count, buffer, size);
        tally(result, start);
        return result;
    }
    int write06(uint32_t address, uint32_t reg, int32_t value) override {
        const auto start = Clock::now();
        const int result = inner_.write06(address, reg, value);
        tally(result, start);
        return result;
    }
    uint32_t deviceError() override { return inner_.deviceError(); }

private:
    using Clock = std::chrono::steady_clock;
    void tally(int result, Clock::time_point start) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        statistics_.record(result, result == MODBUS_ERR_EXCEPTION ? inner_.deviceError() : 0, elapsed);
    }

    DeviceLink& inner_;
    LinkStatistics& statistics_;
};

} // namespace relvo7::panel
