/*
 * Turns one relay's Modbus register blocks into a RelayReading. The constructor picks the blocks
 * for the device version. decode is then called once per block, in list order, and each call adds
 * to the one reading_. Block 150 sets the current-transformer factor used by later current blocks,
 * and block 141 reuses the currents and voltages that blocks 100 and 110 stored. listedAlarms and
 * faultLed read only the status and alarm words kept from block 240.
 */
#include "RelayDecoder.h"

#include "Decoding.h"

namespace relvo7::exporter {

using panel::registerAt;

// Gives 0 until block 240 was decoded. Example: status 0, alarm word 0x5 and no rated current
// gives 0x80000005; the same with a rated current gives 0.
uint32_t RelayReading::listedAlarms() const {
    if (!statusKnown) return 0;
    const bool fault = statusWord & 1u;
    if (!fault && !noNominalCurrent) return 0;
    uint32_t listed = alarmWord; // no analogue input is used as a button here
    if (noNominalCurrent) listed |= 1u << 31;
    return listed;
}

// For version 12 the list is 150, 100, 110, 120, 130, 240, which is 42 registers; version 13 adds
// 141 and 221, which makes 49.
RelayDecoder::RelayDecoder(uint32_t deviceVersion) : version_(deviceVersion) {
    // Power factors (141..146) and the remote-control setting (221) exist from version 13.
    blocks_ = {{150, 4}, {100, 10}, {110, 10}, {120, 10}};
    // Block 141 goes after 100 and 110 because its power computation reads rows 0..2 and 14..16,
    // which those blocks store.
    if (deviceVersion >= 13) blocks_.push_back({141, 6});
    blocks_.insert(blocks_.end(), {{130, 5}, {240, 3}});
    if (deviceVersion >= 13) blocks_.push_back({221, 1});
}

uint32_t RelayDecoder::registersPerPoll() const {
    uint32_t n = 0;
    for (const auto& b : blocks_) n += b.count;
    return n;
}

// Sets the row's bit in known, so has() can tell a stored zero from a row never read; rows stay
// below 49, which fits the 64-bit mask.
void RelayDecoder::store(int row, int32_t value) {
    reading_.values[static_cast<size_t>(row)] = value;
    reading_.known |= uint64_t{1} << row;
}

void RelayDecoder::decode(const RegisterBlock& block, const uint8_t* data) {
    auto reg = [data](int i) { return registerAt(data, i); };
    // Read before the switch, so every block uses the factor left by the last block-150 decode;
    // before any block 150 it is 1.
    const int ct = reading_.ctFactor;
    switch (block.first) {
    case 150: // tPt, tnt, ind, tSi
        reading_.ctFactor = panel::ctFactor(version_, reg(0), reg(1));
        reading_.noNominalCurrent = reg(2) == 0;
        reading_.ratingKnown = true;
        break;
    case 100: // currents; the zero-sequence current has no transformer
        // Row 3 is stored unscaled; rows 0..2 and 4..9 are multiplied by the factor, for example
        // 12 × 40 = 480.
        for (int k = 0; k < 10; ++k) store(k, reg(k) * (k == 3 ? 1 : ct));
        break;
    case 110:
        store(10, reg(0) * ct);
        store(11, reg(1) * ct);
        store(12, reg(2));
        store(13, reg(3) * ct);
        for (int k = 0; k < 6; ++k) store(14 + k, reg(4 + k));
        break;
    case 120:
        for (int k = 0; k < 3; ++k) store(20 + k, reg(k));
        store(23, panel::decodeTemperature(reg(3), 1, false).stored);
        store(24, panel::decodeTemperature(reg(4), 2, false).stored);
        for (int k = 5; k < 10; ++k) store(20 + k, reg(k));
        break;
    case 141: { // power factors, low word first; powers from this poll's volts and amps
        std::array<int32_t, 3> cosines{}, volts{}, amps{};
        for (int k = 0; k < 3; ++k) {
            // Example: low word 0xFFFF and high word 0xFFFF give 0xFFFFFFFF, which reads as -1
            // once cast to int32_t.
            cosines[k] = static_cast<int32_t>(static_cast<uint32_t>(reg(2 * k)) + 65536u * reg(2 * k + 1));
            // These take reading_ as it stands, so they are this poll's values only because blocks
            // 100 and 110 come earlier in the list.
            volts[k] = reading_.values[static_cast<size_t>(14 + k)];
            amps[k] = reading_.values[static_cast<size_t>(k)];
        }
        const auto block34 = panel::powerBlock(panel::computePowers(volts, amps, cosines));
        for (int k = 0; k < 15; ++k) store(34 + k, block34[static_cast<size_t>(k)]);
        break;
    }
    case 130:
        for (int k = 0; k < 3; ++k) store(30 + k, reg(k));
        // reg(3) is register 133 and reg(4) is 134, so the pair is joined high-first, the reverse
        // of block 141's order.
        store(33, static_cast<int32_t>(panel::heatingPercent(65536u * reg(3) + reg(4)))); // 133 is the high word
        break;
    case 240:
        reading_.statusWord = reg(0);
        // Register 241 gives bits 0..15 and 242 gives bits 16..31.
        reading_.alarmWord = static_cast<uint32_t>(reg(1)) | (static_cast<uint32_t>(reg(2)) << 16);
        reading_.statusKnown = true;
        break;
    case 221:
        reading_.remoteControl = reg(0) != 0;
        reading_.remoteKnown = true;
        break;
    // Blocks not handled above change nothing in the reading.
    default:
        break;
    }
}

} // namespace relvo7::exporter
