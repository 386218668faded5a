// The mutex and condition variable of the library: the standard ones on Linux;
// on Windows the system's own SRWLOCK and CONDITION_VARIABLE. Those hold no
// kernel object and need no clean-up, whereas the threading runtime linked into
// the DLL made handles for its mutexes and condition variables that nothing
// frees when the DLL is unloaded.
#pragma once
#include <chrono>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <condition_variable>
#endif

namespace relvo7link {

using Clock = std::chrono::steady_clock;

#ifdef _WIN32

// Lockable like std::mutex (std::lock_guard, std::unique_lock); not recursive.
// Constant-initialized, so a library-wide one needs no start-up code.
class Mutex {
public:
    constexpr Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock() { AcquireSRWLockExclusive(&lock_); }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

// The waits std::condition_variable offers, for a Mutex held in a std::unique_lock.
class ConditionVariable {
public:
    constexpr ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;
    void notify_all() { WakeAllConditionVariable(&variable_); }

    template <class Predicate>
    void wait(std::unique_lock<Mutex>& lock, Predicate ready)
    {
        while (!ready())
            SleepConditionVariableSRW(&variable_, lock.mutex()->native(), INFINITE, 0);
    }

    template <class Predicate>
    bool wait_until(std::unique_lock<Mutex>& lock, Clock::time_point deadline, Predicate ready)
    {
        while (!ready()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return ready();
            // Below INFINITE; a longer wait is simply taken again.
            const DWORD wait = left >= 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(left);
            SleepConditionVariableSRW(&variable_, lock.mutex()->native(), wait, 0);
        }
        return true;
    }

private:
    CONDITION_VARIABLE variable_ = CONDITION_VARIABLE_INIT;
};

#else

using Mutex = std::mutex;
using ConditionVariable = std::condition_variable;

#endif

}  // namespace relvo7link
