#pragma once
// The polling side of `relvo7ctl serve`: one thread per Modbus line (a TCP
// endpoint or a serial device), each polling the relays behind its line in
// turn, one transaction at a time. A relay is identified first (register 217:
// its version decides which blocks exist), then all its live blocks are read
// once an interval and decoded with the panel's decoding. A relay that fails
// is marked down at once and tried again after a back-off that doubles from
// one interval up to maxBackoff; a line that broke is reopened the same way.
// A dead relay costs its line one time-out per attempt, never more.
//
// The HTTP thread takes snapshot() at any time; each relay's published state
// is replaced whole under a mutex after every poll. stop() (and the
// destructor) ends and joins every line thread; a transaction under way ends
// within its time-out.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LinkStatistics.h"
#include "RelayConfig.h"
#include "RelayDecoder.h"

namespace relvo7::exporter {

struct PollerOptions {
    std::chrono::milliseconds interval{1000};   // one poll of every relay per interval (0: back to back)
    std::chrono::milliseconds timeout{500};     // reply time-out of every transaction
    std::chrono::milliseconds maxBackoff{30000};
};

// What the exporter knows of one relay at one moment.
struct RelayStatus {
    std::string name;
    std::string line;          // LineSpec::key()
    uint8_t address = 1;
    bool up = false;           // identified and its last poll read every block
    uint32_t version = 0;      // software version (0 until identified)
    RelayReading reading;      // from the last complete poll (meaningful while up)
    std::string lastError;     // why it is down ("" while up)
    double lastSuccessUnix = 0;   // wall-clock time of the last complete poll (0: never)
    double lastPollSeconds = 0;   // how long that poll took
    uint64_t polls = 0, failedPolls = 0;
    uint64_t registersRead = 0;
    panel::LinkStatisticsSnapshot link; // every transaction with this relay since the start
};

class PlantPoller {
public:
    PlantPoller(std::vector<RelaySpec> relays, PollerOptions options);
    ~PlantPoller();
    PlantPoller(const PlantPoller&) = delete;
    PlantPoller& operator=(const PlantPoller&) = delete;

    void start();
    void stop();
    // Every relay, in the order given.
    std::vector<RelayStatus> snapshot() const;

private:
    struct Relay;
    struct Line;
    void runLine(Line& line);
    void pollRelay(Line& line, Relay& relay);

    PollerOptions options_;
    std::vector<std::unique_ptr<Relay>> relays_;
    std::vector<std::unique_ptr<Line>> lines_;
    struct Stop;
    std::unique_ptr<Stop> stop_;
};

} // namespace relvo7::exporter
