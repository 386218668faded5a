/*
 * Builds one RelaySimulator per address and serves them all through the first relay's RTU line.
 * link registers every other relay with the first one once, before the line starts. stop stops
 * only the first relay's servers, which own the line.
 */
#include "SimulatedBus.h"

namespace relvo7::sim {

SimulatedBus::SimulatedBus(const std::vector<int>& addresses, SimOptions options) : addresses_(addresses)
{
    for (size_t i = 0; i < addresses.size(); ++i) {
        SimOptions o = options;
        o.address = addresses[i];
        // Seed plus position: a seed of 1 gives 1, 2 and 3 for three relays.
        o.seed = options.seed + static_cast<uint32_t>(i);
        relays_.push_back(std::make_unique<RelaySimulator>(o));
    }
}

SimulatedBus::~SimulatedBus() { stop(); }

bool SimulatedBus::link()
{
    if (relays_.empty())
        return false;
    // linked_ makes the registration happen once, so a second start does not add the same
    // addresses again.
    if (!linked_) {
        for (size_t i = 1; i < relays_.size(); ++i)
            if (!relays_[0]->addToRtuLine(*relays_[i]))
                return false;
        linked_ = true;
    }
    return true;
}

std::string SimulatedBus::startPty() { return link() ? relays_[0]->startRtuPty() : std::string(); }

bool SimulatedBus::startDevice(const std::string& device) { return link() && relays_[0]->startRtu(device); }

void SimulatedBus::stop()
{
    if (!relays_.empty())
        relays_[0]->stop(); // the line first: no request reaches a relay that is going away
}

RelaySimulator* SimulatedBus::relay(int address)
{
    for (size_t i = 0; i < addresses_.size(); ++i)
        if (addresses_[i] == address)
            return relays_[i].get();
    return nullptr;
}

} // namespace relvo7::sim
