#pragma once
// Several simulated relays on one Modbus RTU line, each at its own address and
// with its own motor model: the RS-485 multi-drop bus of a plant. The first
// relay owns the line (serial device or pseudo-terminal) and answers for the
// others; the bus stops the line before any relay goes away.
#include <memory>
#include <string>
#include <vector>

#include "RelaySimulator.h"

namespace relvo7::sim {

class SimulatedBus {
public:
    // One relay per address (distinct, 1..247); each takes `options` with its
    // own address and the seed plus its position, so their values differ.
    SimulatedBus(const std::vector<int>& addresses, SimOptions options);
    ~SimulatedBus();
    SimulatedBus(const SimulatedBus&) = delete;
    SimulatedBus& operator=(const SimulatedBus&) = delete;

    std::string startPty();                      // the path a client opens, or ""
    bool startDevice(const std::string& device);
    void stop();

    // The relay at this address, or nullptr.
    RelaySimulator* relay(int address);
    const std::vector<int>& addresses() const { return addresses_; }

private:
    std::vector<int> addresses_;
    std::vector<std::unique_ptr<RelaySimulator>> relays_;
    bool linked_ = false;
    bool link();
};

} // namespace relvo7::sim
