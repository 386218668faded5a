#pragma once
// Password checks (bcrypt, about 0.1 s each) off the HTTP thread: a few
// worker threads take queued checks, so a client sending wrong passwords never
// makes an authorised scrape wait behind its bcrypt. Guessing stays capped:
// checks start at most `checksPerSecond` a second over all clients (a token
// bucket), as fast as one thread running bcrypt back to back would allow.
// Each client (an IPv4 address, an IPv6 /64) gets a share: a few checks
// waiting at most, and the next check is taken from the client with the
// fewest wrong passwords in the last minute (round robin among equals), so a
// client that has not failed goes ahead of every guesser.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PasswordCheck.h"

namespace relvo7::exporter {

struct PasswordPoolLimits {
    unsigned workers = 2;
    double checksPerSecond = 12;    // over all clients; also the burst allowed after a quiet second
    size_t waitingPerClient = 4;    // checks one client may have queued or running
    size_t waiting = 256;           // over all clients
};

class PasswordPool {
public:
    using Clock = std::chrono::steady_clock;
    // `done(accepted)` runs on a worker thread (or in stop(), with false).
    using Done = std::function<void(bool accepted)>;

    PasswordPool(PasswordCheck& check, PasswordPoolLimits limits = {});
    ~PasswordPool(); // stop()
    PasswordPool(const PasswordPool&) = delete;
    PasswordPool& operator=(const PasswordPool&) = delete;

    // Whether `client` may queue one more check now.
    bool hasRoom(const std::string& client) const;
    // Queues a check; false (and `done` never called) when there is no room.
    bool submit(const std::string& client, std::string user, std::string password, Done done);
    // Joins the workers; checks not started are answered false.
    void stop();

private:
    struct Job {
        std::string user, password;
        Done done;
    };
    struct Client {
        std::deque<Job> waiting;
        size_t running = 0;
        unsigned failures = 0;         // in the minute from failuresSince
        Clock::time_point failuresSince;
        unsigned long long lastServed = 0;
    };
    void work();
    // The client whose check goes next, or end(): under the lock.
    std::map<std::string, Client>::iterator next(Clock::time_point now);
    bool hasRoomLocked(const std::string& client) const;

    PasswordCheck& check_;
    const PasswordPoolLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<std::string, Client> clients_;
    size_t total_ = 0; // queued and running
    double tokens_;
    Clock::time_point refilled_;
    unsigned long long served_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace relvo7::exporter
