#pragma once
// One relay's live registers turned into numbers, block by block, with the
// panel's decoding (panel/Decoding.h): the 49 values of a measurement block,
// the status and alarm words, and the panel's rule for which alarms are
// listed. One decoder per relay, so many relays can be decoded side by side
// (the panel's PollingCycle keeps one relay in process-wide values).
#include <array>
#include <cstdint>
#include <vector>

namespace relvo7::exporter {

struct RegisterBlock {
    uint16_t first;
    uint16_t count;
};

// What is known of one relay after its blocks were read.
struct RelayReading {
    std::array<int32_t, 49> values{}; // MeasurementBlock units: raw / dll_nMeasureInfo[r].nDivider
    uint64_t known = 0;               // bit r: values[r] was read
    bool statusKnown = false;
    uint16_t statusWord = 0;          // register 240
    uint32_t alarmWord = 0;           // registers 241 (low) and 242 (high)
    bool remoteKnown = false;
    bool remoteControl = false;       // register 221 not 0
    bool ratingKnown = false;
    bool noNominalCurrent = false;    // register 152 reads 0
    int ctFactor = 1;

    bool has(int row) const { return (known >> row) & 1u; }
    // The alarms the panel would list: every alarm bit while the relay is in
    // the fault state, plus "Rozruch nie nastąpi" (bit 31) without a rated current.
    uint32_t listedAlarms() const;
    // The panel's LED "AWARIA": fault state with at least one alarm bit.
    bool faultLed() const { return statusKnown && (statusWord & 1u) && alarmWord != 0; }
};

class RelayDecoder {
public:
    explicit RelayDecoder(uint32_t deviceVersion);

    // The blocks one poll reads, in order. Block 150 comes first, so the
    // current-transformer factor applies to the currents of the same poll.
    const std::vector<RegisterBlock>& blocks() const { return blocks_; }
    uint32_t registersPerPoll() const;

    // Decodes one block of the list from its reply bytes (2 × count).
    void decode(const RegisterBlock& block, const uint8_t* data);
    const RelayReading& reading() const { return reading_; }

private:
    void store(int row, int32_t value);
    uint32_t version_;
    std::vector<RegisterBlock> blocks_;
    RelayReading reading_;
};

} // namespace relvo7::exporter
