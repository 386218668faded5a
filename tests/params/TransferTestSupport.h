/*
 * Wraps the real link library so every register read and write is logged under a mutex. Records
 * what a transfer reports to its observer, and starts a frozen simulator with the library's own
 * link opened to it. The tests build a SimRelay before the objects that use the link, then hand a
 * CountingLink and a RecordingObserver to the transfer code. The transfer thread appends to their
 * logs while the test thread reads copies of them. waitFinished sleeps on the condition variable
 * that finished() signals, and fixedSettings yields the same address and attempts on every call.
 */
#pragma once
// What the transfer tests share: the real link library with a count of its
// traffic, an observer that records progress and answers questions from a
// script, and a relay simulator on loopback TCP or a pseudo-terminal.
#include "ParameterTransfer.h"
#include "RelaySimulator.h"
#include "ScriptedPrompt.h"
#include "relvo7link.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace relvo7::params::testing {

// LibraryLink that remembers every call, from any thread.
class CountingLink final : public RegisterLink {
public:
    // One logged call. For a read, reg is the first register of the block and value stays 0. The
    // result is whatever the library returned, failures included.
    struct Call {
        bool write;
        uint32_t reg;
        int32_t value;
        int result;
    };
    int read03(uint32_t address, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) override
    {
        // The real call runs before the lock is taken, so the log does not serialise the library
        // calls; entries land in the order the calls return.
        const int r = real_.read03(address, first, count, buffer, size);
        std::lock_guard lock(mutex_);
        // Only the first register of a block read is logged, so a multi-register read is counted
        // once, under its first register.
        calls_.push_back({false, first, 0, r});
        return r;
    }
    int write06(uint32_t address, uint32_t reg, int32_t value) override
    {
        const int r = real_.write06(address, reg, value);
        std::lock_guard lock(mutex_);
        calls_.push_back({true, reg, value, r});
        return r;
    }
    // Passed straight through and not logged.
    uint32_t deviceError() override { return real_.deviceError(); }
    // A copy is returned so callers can iterate while the transfer thread keeps appending.
    std::vector<Call> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Call> writes() const
    {
        // Filters one snapshot; a later call may see more writes.
        std::vector<Call> out;
        for (const Call& c : calls())
            if (c.write)
                out.push_back(c);
        return out;
    }
    int callsOf(uint32_t reg) const
    {
        int n = 0;
        // Reads and writes count alike; a register inside a block read but not at its start is not
        // counted.
        for (const Call& c : calls())
            n += c.reg == reg;
        return n;
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    // Each CountingLink owns its own LibraryLink, and every override forwards to it.
    LibraryLink real_;
    // mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

class RecordingObserver final : public TransferObserver {
public:
    explicit RecordingObserver(QList<PromptButton> answers = {}) : prompt(std::move(answers)) {}

    void progress(int position) override
    {
        std::lock_guard lock(mutex_);
        positions_.push_back(position);
    }
    // Forwarded to the public prompt member without taking mutex_; tests script its answers
    // through the constructor or through prompt directly.
    PromptButton ask(const PromptRequest& request) override { return prompt.ask(request); }
    void windowEnabled(bool enabled) override
    {
        std::lock_guard lock(mutex_);
        enabled_.push_back(enabled);
    }
    void finished(TransferJob job, TransferEnd end) override
    {
        std::lock_guard lock(mutex_);
        ends_.push_back({job, end});
        // notify_all runs after the push and still under the lock, so the waiter's predicate sees
        // the new size once it wakes.
        cv_.notify_all();
    }

    std::vector<int> positions() const
    {
        std::lock_guard lock(mutex_);
        return positions_;
    }
    std::vector<bool> enabled() const
    {
        std::lock_guard lock(mutex_);
        return enabled_;
    }
    // Waits (at most 30 s) for the n-th finished() and returns its end.
    TransferEnd waitFinished(size_t n = 1)
    {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups, and a finish that already fired before the wait
        // began.
        cv_.wait_for(lock, std::chrono::seconds(30), [&] { return ends_.size() >= n; });
        // n is 1-based: n = 2 reads ends_[1] if a second finish arrived. If the 30 s pass with
        // fewer ends, Stopped is returned instead.
        return ends_.size() >= n ? ends_[n - 1].second : TransferEnd::Stopped;
    }

    ScriptedPrompt prompt;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> positions_;
    std::vector<bool> enabled_;
    std::vector<std::pair<TransferJob, TransferEnd>> ends_;
};

// The positions a complete pass over n groups reports: 0, i * 100 / n, 0.
inline std::vector<int> fullPass(int groups)
{
    // For 4 groups this gives 0, 0, 25, 50, 75, 0. The division truncates, and group 0 repeats the
    // opening 0.
    std::vector<int> out{0};
    for (int i = 0; i < groups; ++i)
        out.push_back(i * 100 / groups);
    out.push_back(0);
    return out;
}

// A simulated relay of a version served over TCP (or RTU) with the link open.
class SimRelay {
public:
    explicit SimRelay(int version, bool rtu = false, uint32_t timeoutMs = 300)
    {
        sim::SimOptions options;
        options.version = version;
        sim = std::make_unique<sim::RelaySimulator>(options);
        sim->freeze(true);
        DLL_SetIOTimeout(timeoutMs);
        if (rtu) {
            const std::string pty = sim->startRtuPty();
            // The pty path is widened one byte per UTF-16 unit, which keeps ASCII paths intact.
            const std::u16string name(pty.begin(), pty.end());
            // opened needs a non-empty path and both calls returning 0. Short-circuiting skips
            // COM_Setup when COM_Open fails.
            opened = !pty.empty() && COM_Open(name.c_str()) == 0 && COM_Setup(0, 3, 0, 2) == 0;
        } else {
            const int port = sim->startTcp();
            // A port of 0 or less means the TCP server did not start, and TCP_Open is then
            // skipped.
            opened = port > 0 && TCP_Open(u"127.0.0.1", static_cast<uint32_t>(port)) == 0;
        }
    }
    // Both transports are closed whichever one was opened, even when opening failed.
    ~SimRelay()
    {
        TCP_Close();
        COM_Close();
    }
    std::unique_ptr<sim::RelaySimulator> sim;
    bool opened = false;
};

inline TransferSettingsSource fixedSettings(uint32_t attempts, uint32_t address = 1)
{
    // Captured by value, so every call returns the same address and attempts.
    return [=] { return TransferSettings{address, attempts}; };
}

} // namespace relvo7::params::testing
