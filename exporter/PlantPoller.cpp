/*
 * Keeps one thread per Modbus line that polls the relays on that line one at a time, each relay on
 * its own due time, and publishes each relay's status for other threads. The constructor groups
 * relays by line key. runLine picks the relay with the earliest due time, sleeps on the shared
 * stop condition variable until then, and calls pollRelay. pollRelay opens the line if needed,
 * identifies the relay, reads and decodes its blocks and sets its next due time. Line and relay
 * bookkeeping is touched only by its line thread; the published status is copied under each
 * relay's own mutex.
 */
#include "PlantPoller.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "Decoding.h"
#include "ModbusLine.h"
#include "relvo7link.h"

namespace relvo7::exporter {

using Clock = std::chrono::steady_clock;

struct PlantPoller::Relay {
    RelaySpec spec;
    // Line thread only.
    uint32_t version = 0;
    std::unique_ptr<RelayDecoder> decoder;
    Clock::time_point nextDue{};
    int failures = 0; // polls failed in a row
    uint64_t polls = 0, failedPolls = 0, registersRead = 0;
    panel::LinkStatistics counters; // never reset: the exported counters only grow
    // Published for the HTTP thread.
    mutable std::mutex mutex;
    RelayStatus published;
};

struct PlantPoller::Line {
    std::unique_ptr<ModbusLine> link;
    std::vector<Relay*> relays;
    std::thread thread;
    // Line thread only: when a line that failed to open may be tried again.
    Clock::time_point reopenAt{};
    int openFailures = 0;
    std::string openError;
};

struct PlantPoller::Stop {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
};

PlantPoller::PlantPoller(std::vector<RelaySpec> relays, PollerOptions options)
    : options_(options), stop_(std::make_unique<Stop>()) {
    std::map<std::string, Line*> byKey;
    for (auto& spec : relays) {
        auto relay = std::make_unique<Relay>();
        relay->published.name = spec.name;
        relay->published.line = spec.line.key();
        relay->published.address = spec.address;
        relay->published.lastError = "not polled yet";
        // The first relay on a line key creates the line and its ModbusLine from that relay's
        // LineSpec; later relays on the same key share it.
        Line*& line = byKey[spec.line.key()];
        if (!line) {
            lines_.push_back(std::make_unique<Line>());
            line = lines_.back().get();
            line->link = std::make_unique<ModbusLine>(spec.line, options_.timeout);
        }
        line->relays.push_back(relay.get());
        // Moved only after spec.line has served as the key and has built the ModbusLine above.
        relay->spec = std::move(spec);
        relays_.push_back(std::move(relay));
    }
}

PlantPoller::~PlantPoller() { stop(); }

void PlantPoller::start() {
    for (auto& line : lines_)
        if (!line->thread.joinable()) line->thread = std::thread([this, l = line.get()] { runLine(*l); });
}

void PlantPoller::stop() {
    {
        std::lock_guard lock(stop_->mutex);
        // Set under the mutex the line threads wait on, so a thread that is about to wait cannot
        // miss the notify.
        stop_->stopping = true;
    }
    stop_->wake.notify_all();
    for (auto& line : lines_)
        if (line->thread.joinable()) line->thread.join();
}

std::vector<RelayStatus> PlantPoller::snapshot() const {
    std::vector<RelayStatus> all;
    all.reserve(relays_.size());
    for (const auto& relay : relays_) {
        std::lock_guard lock(relay->mutex);
        all.push_back(relay->published);
        // published carries no link statistics; they are copied from the relay's counters here.
        all.back().link = relay->counters.snapshot();
    }
    return all;
}

void PlantPoller::runLine(Line& line) {
    std::unique_lock lock(stop_->mutex);
    while (!stop_->stopping) {
        // Every line gets its first relay when it is created, so relays is never empty. Ties go to
        // the earliest relay in the line's list, and the zero initial nextDue makes every relay
        // due at once.
        Relay* due = *std::min_element(line.relays.begin(), line.relays.end(),
                                       [](const Relay* a, const Relay* b) { return a->nextDue < b->nextDue; });
        if (due->nextDue > Clock::now()) {
            stop_->wake.wait_until(lock, due->nextDue, [this] { return stop_->stopping; });
            continue;
        }
        // The stop mutex is released while polling so stop() can set its flag; the flag is only
        // seen after this poll ends.
        lock.unlock();
        pollRelay(line, *due);
        lock.lock();
    }
    lock.unlock();
    line.link->close();
}

void PlantPoller::pollRelay(Line& line, Relay& relay) {
    const auto started = Clock::now();
    // The base has a 200 ms floor, so with interval 0 relays are polled back to back, yet a
    // failing one still backs off. With interval 1000 ms and maxBackoff 30000 ms, failures 1, 2
    // and 3 wait 1, 2 and 4 s; at failure 6 the delay doubles to 32 s, and the min caps it at 30
    // s.
    const auto base = std::max<Clock::duration>(options_.interval, std::chrono::milliseconds(200));
    auto backoff = [&](int failures) {
        Clock::duration delay = base;
        for (int i = 1; i < failures && delay < options_.maxBackoff; ++i) delay *= 2;
        return std::min<Clock::duration>(delay, std::max<Clock::duration>(options_.maxBackoff, base));
    };
    auto publish = [&](bool up, std::string error) {
        std::lock_guard lock(relay.mutex);
        RelayStatus& s = relay.published;
        s.up = up;
        s.version = relay.version;
        s.lastError = std::move(error);
        s.polls = relay.polls;
        s.failedPolls = relay.failedPolls;
        s.registersRead = relay.registersRead;
        if (up) {
            s.reading = relay.decoder->reading();
            s.lastSuccessUnix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            s.lastPollSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        }
    };
    auto fail = [&](std::string reason) {
        ++relay.polls;
        ++relay.failedPolls;
        ++relay.failures;
        relay.version = 0; // identified again when it answers: it may be another relay by then
        relay.decoder.reset();
        relay.nextDue = started + backoff(relay.failures);
        publish(false, std::move(reason));
    };

    ModbusLine& link = *line.link;
    if (!link.isOpen()) {
        // Until reopenAt, each relay on the line fails with the last open error and is not due
        // again before reopenAt.
        if (started < line.reopenAt) {
            fail(line.openError);
            relay.nextDue = std::max(relay.nextDue, line.reopenAt);
            return;
        }
        std::string error;
        if (!link.open(error)) {
            line.openError = error;
            line.reopenAt = started + backoff(++line.openFailures);
            fail(error);
            return;
        }
        line.openFailures = 0;
    }

    // Room for 32 registers at most.
    uint8_t data[64];
    auto read = [&](const RegisterBlock& block) {
        const auto t0 = Clock::now();
        const int result = link.read03(relay.spec.address, block.first, block.count, data, sizeof data);
        relay.counters.record(result, link.lastException(),
                              std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0));
        // A reply of result bytes carries result / 2 registers; fewer than the block asked for
        // counts as a failed poll.
        if (result >= 2 * block.count) {
            relay.registersRead += block.count;
            return true;
        }
        const std::string why = result > 0 ? "short reply" : describeResult(result, link.lastException());
        fail("register " + std::to_string(block.first) + ": " + why);
        return false;
    };

    if (relay.version == 0) {
        if (!read({static_cast<uint16_t>(dll_nVerDevAdr), 1})) return;
        const uint32_t version = panel::registerAt(data, 0);
        if (version < dll_nVerMinor || version > dll_nVerMajor) {
            fail("software version " + std::to_string(version) + " is not one this program knows (" +
                 std::to_string(dll_nVerMinor) + " to " + std::to_string(dll_nVerMajor) + ")");
            return;
        }
        relay.version = version;
        relay.decoder = std::make_unique<RelayDecoder>(version);
    }
    for (const auto& block : relay.decoder->blocks()) {
        if (!read(block)) return;
        relay.decoder->decode(block, data);
    }
    ++relay.polls;
    relay.failures = 0;
    // Due one interval after this poll started, not after it ended.
    relay.nextDue = std::max(started + options_.interval, started);
    publish(true, "");
}

} // namespace relvo7::exporter
