/*
 * Runs bcrypt checks on worker threads behind one mutex. submit() queues a job under its client's
 * entry. Each worker loop refills a shared token bucket, asks next() which client to serve, and
 * runs PasswordCheck::verify with the lock released. A client entry holds its queue, a running
 * count and a failure tally that steers scheduling, and it lives until nothing is queued, nothing
 * is running and no failure is left to remember. stop() sets the flag, joins the workers and
 * answers every queued job false.
 */
#include "PasswordPool.h"

#include <algorithm>
#include <iterator>

namespace relvo7::exporter {

namespace {
// Failures count for one minute from the first failure of a run, not over a sliding minute: next()
// clears the whole tally once that minute has passed.
constexpr auto kFailureMemory = std::chrono::minutes(1);
}

PasswordPool::PasswordPool(PasswordCheck& check, PasswordPoolLimits limits)
    : check_(check), limits_(limits), tokens_(std::max(1.0, limits.checksPerSecond)), refilled_(Clock::now()) {
    for (unsigned i = 0; i < std::max(1u, limits_.workers); ++i) workers_.emplace_back([this] { work(); });
}

PasswordPool::~PasswordPool() { stop(); }

bool PasswordPool::hasRoomLocked(const std::string& client) const {
    if (stopping_ || total_ >= limits_.waiting) return false;
    const auto it = clients_.find(client);
    return it == clients_.end() || it->second.waiting.size() + it->second.running < limits_.waitingPerClient;
}

bool PasswordPool::hasRoom(const std::string& client) const {
    std::lock_guard lock(mutex_);
    return hasRoomLocked(client);
}

bool PasswordPool::submit(const std::string& client, std::string user, std::string password, Done done) {
    {
        std::lock_guard lock(mutex_);
        if (!hasRoomLocked(client)) return false;
        clients_[client].waiting.push_back({std::move(user), std::move(password), std::move(done)});
        ++total_;
    }
    wake_.notify_one();
    return true;
}

std::map<std::string, PasswordPool::Client>::iterator PasswordPool::next(Clock::time_point now) {
    auto best = clients_.end();
    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& c = it->second;
        if (c.failures && now - c.failuresSince > kFailureMemory) c.failures = 0;
        if (c.waiting.empty()) {
            // Nothing queued, running or to remember: forgotten.
            it = c.running == 0 && c.failures == 0 ? clients_.erase(it) : std::next(it);
            continue;
        }
        // Fewest failures wins; among equals the lowest lastServed wins, which is the client
        // served longest ago, or never (0).
        if (best == clients_.end() || c.failures < best->second.failures ||
            (c.failures == best->second.failures && c.lastServed < best->second.lastServed))
            best = it;
        ++it;
    }
    return best;
}

void PasswordPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) return;
        const Clock::time_point now = Clock::now();
        // The floor keeps the wait below finite when checksPerSecond is 0 or negative.
        const double rate = std::max(0.001, limits_.checksPerSecond);
        tokens_ = std::min(std::max(1.0, rate), tokens_ + std::chrono::duration<double>(now - refilled_).count() * rate);
        refilled_ = now;
        auto chosen = next(now);
        if (chosen == clients_.end()) {
            wake_.wait(lock);
            continue;
        }
        if (tokens_ < 1) { // the guess cap: wait for the next token
            // Example: at 12 a second with 0.4 tokens left, the wait is 0.6 / 12 = 50 ms; a notify
            // can end it earlier, and the loop then recomputes everything.
            wake_.wait_until(lock, now + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>((1 - tokens_) / rate)));
            continue;
        }
        tokens_ -= 1;
        const std::string client = chosen->first;
        Client& c = chosen->second;
        Job job = std::move(c.waiting.front());
        c.waiting.pop_front();
        ++c.running;
        c.lastServed = ++served_;
        lock.unlock();
        const bool accepted = check_.verify(job.user, job.password);
        job.done(accepted);
        lock.lock();
        if (stopping_) return;
        // The entry still exists here: next() never erases a client whose running count is above
        // zero.
        Client& after = clients_[client];
        --after.running;
        --total_;
        if (!accepted) {
            if (after.failures == 0) after.failuresSince = Clock::now();
            ++after.failures;
        } else {
            after.failures = 0;
        }
    }
}

void PasswordPool::stop() {
    std::vector<Job> left;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        for (auto& [name, c] : clients_)
            for (auto& job : c.waiting) left.push_back(std::move(job));
        clients_.clear();
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
    // Answered outside the lock, so a callback may call into the pool without blocking on the
    // mutex.
    for (auto& job : left) job.done(false);
}

} // namespace relvo7::exporter
