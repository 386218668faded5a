/*
 * Wraps a relay model in a Modbus request handler and drives it from a background clock thread.
 * Impl owns the model, its fault-injection state and the TCP and RTU servers. The servers call
 * readRegisters, writeRegister and silent from their own threads, the clock thread advances the
 * model every tick, and the public RelaySimulator methods change it from the caller's thread. One
 * mutex guards all of that shared state, so every path into the model takes it first. Destruction
 * stops both servers before the clock thread is told to end and is joined.
 */
#include "RelaySimulator.h"

#include "Console.h"
#include "DemoScenario.h"
#include "ModbusServer.h"
#include "RelayModel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace relvo7::sim {

namespace {
// The clock thread wakes about this often, so in real time the model advances in slices of roughly
// 0.1 s.
constexpr auto kTick = std::chrono::milliseconds(100);
// How long the relay stays silent after the model reports a restart request caused by a write.
constexpr auto kRestartSilence = std::chrono::milliseconds(2000);
using Clock = std::chrono::steady_clock;
} // namespace

struct RelaySimulator::Impl final : RequestHandler {
    // Commissioned alone both commissions and starts the motor; the demo commissions but
    // startMotor is skipped here whenever demoScenario is set.
    explicit Impl(const SimOptions& o) : options(o), model(o)
    {
        if (o.commissioned || o.demoScenario)
            model.commission();
        if (o.commissioned && !o.demoScenario)
            model.startMotor();
        demoOn = o.demoScenario;
        // The thread starts in the body, after every member including both servers is constructed,
        // so clockLoop never runs against a half-built Impl.
        clockThread = std::thread([this] { clockLoop(); });
    }

    ~Impl() override
    {
        tcp.stop();
        rtu.stop();
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        // Setting stopping under the lock and then notifying makes wait_for return at once instead
        // of after the rest of a tick.
        wake.notify_all();
        clockThread.join();
    }

    // Model clock: steady ticks while not frozen.
    void clockLoop()
    {
        std::unique_lock lock(mutex);
        auto last = Clock::now();
        while (!stopping) {
            // wait_for releases the mutex while waiting, which is what lets requests and setters
            // run between ticks.
            wake.wait_for(lock, kTick);
            const auto now = Clock::now();
            // Elapsed real time since the last wake, normally about 0.1 s; the min below caps it
            // at 1 s, so a long stall advances the model by at most one second per tick.
            const double dt = std::chrono::duration<double>(now - last).count();
            last = now;
            if (!frozen && !stopping)
                advanceLocked(std::min(dt, 1.0));
        }
    }

    // Caller must hold mutex.
    void advanceLocked(double seconds)
    {
        // Step in the model's own steps so that the demo sees every change.
        while (seconds > 1e-9) {
            // Example: 0.25 s runs as steps of 0.1, 0.1 and 0.05. The 1e-9 bound keeps a
            // floating-point remainder from causing an extra near-zero step.
            const double dt = std::min(0.1, seconds);
            model.advance(dt);
            if (demoOn)
                demo.update(model);
            seconds -= dt;
        }
    }

    // Silent while the deadline lies ahead; silentUntil starts at the clock's epoch, so a new
    // simulator answers.
    bool silentLocked() const { return Clock::now() < silentUntil; }

    ReadResult readRegisters(int first, int count) override
    {
        std::lock_guard lock(mutex);
        ReadResult r;
        // A silenced relay gives no reply at all, not an exception.
        if (silentLocked()) {
            r.silent = true;
            return r;
        }
        ++readRequests[first];
        // The whole range is checked before any value is read, so a request gets either all its
        // values or one exception, that of its lowest bad register; for each register an injected
        // failure wins over a missing one.
        for (int i = 0; i < count; ++i) {
            const int reg = first + i;
            if (auto it = failing.find(reg); it != failing.end()) {
                r.exception = it->second;
                return r;
            }
            if (!model.exists(reg)) {
                r.exception = kIllegalAddress;
                return r;
            }
        }
        r.values.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            r.values.push_back(model.value(first + i));
        return r;
    }

    WriteResult writeRegister(int reg, uint16_t value) override
    {
        std::lock_guard lock(mutex);
        WriteResult w;
        if (silentLocked()) {
            w.silent = true;
            return w;
        }
        if (auto it = failing.find(reg); it != failing.end()) {
            w.exception = it->second;
            return w;
        }
        // The write reaches the model before the silence trigger is checked, so a write silenced
        // by silenceAtWriteOf still takes effect.
        w.exception = model.write(reg, value);
        // One-shot: the trigger clears itself, then the deadline moves a day ahead, which holds
        // until silenceFor sets a new one.
        if (reg == silenceAtWrite) {
            silenceAtWrite = -1;
            silentUntil = Clock::now() + std::chrono::hours(24);
            w.silent = true;
            return w;
        }
        // The deadline is set only after the reply is built, so the write that asked for the
        // restart is still answered and later requests meet the silence.
        if (model.takeRestartRequest())
            silentUntil = Clock::now() + kRestartSilence; // this reply still goes out
        return w;
    }

    bool silent() override
    {
        std::lock_guard lock(mutex);
        return silentLocked();
    }

    SimOptions options;
    mutable std::mutex mutex;
    std::condition_variable wake;
    RelayModel model;              // guarded by mutex
    DemoScenario demo;             // guarded by mutex
    bool demoOn = false;           // guarded by mutex
    bool frozen = false;           // guarded by mutex
    bool stopping = false;         // guarded by mutex
    Clock::time_point silentUntil{}; // guarded by mutex
    std::map<int, int> failing;    // guarded by mutex
    std::map<int, uint64_t> readRequests; // answered reads by first register; guarded by mutex
    int silenceAtWrite = -1;       // guarded by mutex
    std::thread clockThread;
    // Declared last, so they are constructed after options and the state they use, and destroyed
    // before it.
    TcpServer tcp{*this};
    RtuServer rtu{*this, options.address, options.baud, options.lineDelay};
};

RelaySimulator::RelaySimulator(SimOptions options) : impl_(std::make_unique<Impl>(options)) {}
RelaySimulator::~RelaySimulator() = default;

int RelaySimulator::startTcp(const std::string& host, int port) { return impl_->tcp.start(host, port); }
std::string RelaySimulator::startRtuPty() { return impl_->rtu.startPty(); }
bool RelaySimulator::startRtu(const std::string& device) { return impl_->rtu.startDevice(device); }
bool RelaySimulator::addToRtuLine(RelaySimulator& other)
{
    // Refuses to add itself; any other refusal comes from addDevice.
    return &other != this && impl_->rtu.addDevice(other.impl_->options.address, *other.impl_);
}

void RelaySimulator::stop()
{
    impl_->tcp.stop();
    impl_->rtu.stop();
}

RtuLineTiming RelaySimulator::rtuLineTiming() const
{
    const auto& t = impl_->rtu.lineTiming();
    return {t.seen.load(), t.lineFree.load(), t.released.load(), t.writing.load(), t.replies.load()};
}

uint16_t RelaySimulator::registerValue(int reg) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->model.value(reg);
}

void RelaySimulator::setRegister(int reg, uint16_t value)
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.setRaw(reg, value);
}

void RelaySimulator::releaseRegister(int reg)
{
    std::lock_guard lock(impl_->mutex);
    // Any negative number releases every register, not only -1.
    if (reg < 0)
        impl_->model.releaseAll();
    else
        impl_->model.release(reg);
}

int RelaySimulator::writeRegister(int reg, uint16_t value)
{
    // Goes through the same handler as a Modbus write, so injected failures and silencing apply; a
    // silenced write still returns the model's exception code.
    return impl_->writeRegister(reg, value).exception;
}

void RelaySimulator::setAlarmBit(int bit, bool on)
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.setAlarmBit(bit, on);
}

void RelaySimulator::trip(Protection protection)
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.trip(protection);
}

void RelaySimulator::setLoadPercent(double percent)
{
    std::lock_guard lock(impl_->mutex);
    // Percent to fraction: 75 becomes 0.75.
    impl_->model.setLoad(percent / 100.0);
}

void RelaySimulator::setLineVoltage(double volts)
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.setLineVoltage(volts);
}

void RelaySimulator::setPhaseLost(bool lost)
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.setPhaseLost(lost);
}

void RelaySimulator::startMotor()
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.startMotor();
}

void RelaySimulator::stopMotor()
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.stopMotor();
}

void RelaySimulator::resetFault()
{
    std::lock_guard lock(impl_->mutex);
    impl_->model.resetFault();
}

void RelaySimulator::freeze(bool frozen)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frozen = frozen;
}

void RelaySimulator::silenceFor(int milliseconds)
{
    std::lock_guard lock(impl_->mutex);
    // Negative durations count as 0, which sets the deadline to now and makes the relay answer
    // again at once.
    impl_->silentUntil = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
}

uint64_t RelaySimulator::readRequestsAt(int firstRegister) const
{
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->readRequests.find(firstRegister);
    return it == impl_->readRequests.end() ? 0 : it->second;
}

void RelaySimulator::silenceAtWriteOf(int reg)
{
    std::lock_guard lock(impl_->mutex);
    impl_->silenceAtWrite = reg;
}

void RelaySimulator::failRegister(int reg, int exceptionCode)
{
    std::lock_guard lock(impl_->mutex);
    // Zero or negative clears the injection; codes above 11 are stored as 11. A read range that
    // contains the register fails as a whole, and writes of it fail too.
    if (exceptionCode <= 0)
        impl_->failing.erase(reg);
    else
        impl_->failing[reg] = std::min(exceptionCode, 11);
}

void RelaySimulator::advanceSeconds(double seconds)
{
    std::lock_guard lock(impl_->mutex);
    // Clamped to between 0 and one week (604800 s). The mutex is held for the whole run, so the
    // servers wait until it ends; a full week runs as 6,048,000 steps of 0.1 s.
    impl_->advanceLocked(std::clamp(seconds, 0.0, 7.0 * 24 * 3600));
}

void RelaySimulator::setDemo(bool on)
{
    std::lock_guard lock(impl_->mutex);
    // A fresh DemoScenario starts only on an off-to-on change; switching on again while already on
    // keeps its progress.
    if (on && !impl_->demoOn)
        impl_->demo = DemoScenario{};
    impl_->demoOn = on;
}

bool RelaySimulator::answering() const
{
    std::lock_guard lock(impl_->mutex);
    return !impl_->silentLocked();
}

SimStatus RelaySimulator::status() const
{
    std::lock_guard lock(impl_->mutex);
    const auto& m = impl_->model;
    SimStatus s;
    s.running = m.running();
    s.fault = m.fault();
    s.alarms = m.alarms();
    // Scaled so that a thermal value of 1100000 reads as 100 percent; 550000, for example, gives
    // 50.
    s.heatingPercent = m.thermal() * 100.0 / 1100000.0;
    s.loadPercent = m.load() * 100.0;
    s.modelSeconds = m.modelSeconds();
    s.frozen = impl_->frozen;
    s.demo = impl_->demoOn;
    // Phase text only while the demo is on, otherwise empty.
    s.demoPhase = impl_->demoOn ? impl_->demo.phase() : "";
    s.answering = !impl_->silentLocked();
    return s;
}

std::string RelaySimulator::execute(const std::string& line) { return runConsoleCommand(*this, line); }

int RelaySimulator::version() const { return impl_->model.version(); }

} // namespace relvo7::sim
