#include "DemoDay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>

#include "DiscardView.h"
#include "PanelEngine.h"
#include "Recorder.h"
#include "RecorderClock.h"
#include "RelaySimulator.h"
#include "SharedState.h"
#include "relvo7link.h"

namespace relvo7::panel {
namespace {

using namespace std::chrono_literals;

// Polling cycles between a step of the model and its sample: the fast blocks
// are read every cycle, the slow ones every third and the slowest every
// twelfth, so the slowest lag a little, as they do in the panel.
constexpr int kCyclesPerStep = 4;
// No single wait of the generator may take longer than this.
constexpr auto kWaitLimit = 20s;

// Stands still until the generator hands out seconds; a completed wait of the
// recorder takes the seconds it waited for.
class SteppedClock final : public RecorderClock {
public:
    explicit SteppedClock(DayDate date) : midnight_(civilToSeconds({date.year, date.month, date.day, 0, 0, 0})) {}
    int64_t localMillis() override { return (midnight_ + taken_.load()) * 1000; }
    void waitFor(std::chrono::milliseconds span, const std::function<bool()>& done) override {
        const int64_t seconds = std::max<int64_t>(1, (span.count() + 999) / 1000);
        waitReal(kWaitLimit, [&] { return done() || given_.load() >= taken_.load() + seconds; });
        if (given_.load() >= taken_.load() + seconds) taken_.fetch_add(seconds);
    }
    void waitUntil(const std::function<bool()>& done) override { waitReal(kWaitLimit, done); }
    void give(int64_t seconds) {
        given_.fetch_add(seconds);
        wake();
    }

private:
    int64_t midnight_;
    std::atomic<int64_t> given_{0}, taken_{0};
};

// The day's conductor, run by the polling thread at the start of every cycle.
// The model moves only here, between cycles, and the polling thread reads it
// kCyclesPerStep times after every move before the recorder's clock moves on,
// so each sample holds a block decoded from one settled state. Two threads
// meet once per sample (clock given, record written): a day takes seconds.
class Stepper {
public:
    Stepper(sim::RelaySimulator& relay, SteppedClock& clock, int interval, int samples)
        : relay_(relay), clock_(clock), interval_(interval), samples_(samples) {}

    // Polling thread.
    void cycleStarts() {
        if (phase_ == Phase::Done || ++cycles_ <= kCyclesPerStep) return;
        cycles_ = 1; // this cycle reads what the step below makes
        switch (phase_) {
        case Phase::Settle: // a settled relay before the first sample
            relay_.advanceSeconds(60);
            phase_ = Phase::FirstSample;
            return;
        case Phase::FirstSample: // the generator starts the recorder now
            setPhase(Phase::AwaitFirst);
            if (!waitWritten(1)) return;
            break;
        case Phase::Run: {
            const uint64_t next = written_.load() + 1; // before the give: the record may come at once
            clock_.give(interval_);
            if (!waitWritten(next)) return;
            break;
        }
        default:
            return;
        }
        if (written_.load() >= static_cast<uint64_t>(samples_)) {
            setPhase(Phase::Done);
            return;
        }
        relay_.advanceSeconds(interval_);
        phase_ = Phase::Run;
    }

    // Recorder thread: a record reached the file.
    void written(uint64_t n) {
        std::lock_guard lock(mutex_);
        written_.store(n);
        cv_.notify_all();
    }
    // Generator: until the first sample is due.
    bool waitFirstDue() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, kWaitLimit, [&] { return phase_ != Phase::Settle && phase_ != Phase::FirstSample; });
    }
    // Generator: true once the day is complete or the stepper has given up;
    // waits up to `limit`.
    bool waitEnd(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return phase_.load() == Phase::Done; });
    }
    // Generator, at the end: the polling thread never waits here again.
    void release() { setPhase(Phase::Done); }
    uint64_t samplesWritten() const { return written_.load(); }

private:
    enum class Phase { Settle, FirstSample, AwaitFirst, Run, Done };
    void setPhase(Phase p) {
        std::lock_guard lock(mutex_);
        phase_.store(p);
        cv_.notify_all();
    }
    bool waitWritten(uint64_t n) {
        std::unique_lock lock(mutex_);
        if (cv_.wait_for(lock, kWaitLimit, [&] { return written_.load() >= n || phase_.load() == Phase::Done; }) &&
            written_.load() >= n)
            return true;
        phase_.store(Phase::Done);
        cv_.notify_all();
        return false;
    }

    sim::RelaySimulator& relay_;
    SteppedClock& clock_;
    const int interval_;
    const int samples_;
    int cycles_ = 0; // polling thread only
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<Phase> phase_{Phase::Settle};
    std::atomic<uint64_t> written_{0};
};

// The panel's link straight to the simulated relay's registers: the same
// values its Modbus server answers with, without the wire.
class SimulatorLink final : public DeviceLink {
public:
    SimulatorLink(sim::RelaySimulator& relay, Stepper& stepper) : relay_(relay), stepper_(stepper) {}
    void setIoTimeout(uint32_t) override {}
    int comOpen(const std::u16string&) override { return -1; }
    int comSetup(uint32_t, uint32_t, uint32_t, uint32_t) override { return -1; }
    int comClose() override { return 0; }
    bool comIsOpen() override { return false; }
    int tcpOpen(const std::u16string&, uint32_t) override {
        open_.store(true);
        return 0;
    }
    int tcpClose() override {
        open_.store(false);
        return 0;
    }
    bool tcpIsOpen() override { return open_.load(); }
    int read03(uint32_t, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) override {
        if (first == 100) stepper_.cycleStarts(); // every polling cycle begins with block 100
        if (count == 0 || size < 2 * count) return -1;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t v = relay_.registerValue(static_cast<int>(first + i));
            buffer[2 * i] = static_cast<uint8_t>(v >> 8);
            buffer[2 * i + 1] = static_cast<uint8_t>(v & 0xFF);
        }
        return static_cast<int>(2 * count);
    }
    int write06(uint32_t, uint32_t reg, int32_t value) override {
        return relay_.writeRegister(static_cast<int>(reg), static_cast<uint16_t>(value)) == 0 ? 1 : -1;
    }

private:
    sim::RelaySimulator& relay_;
    Stepper& stepper_;
    std::atomic<bool> open_{false};
};

class SilentPrompt final : public Prompt {
public:
    PromptButton ask(const PromptRequest& r) override {
        last = r.text.toStdString();
        return r.defaultButton;
    }
    std::string last;
};

bool isFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void removeFolder(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ::unlink((path + "/" + e->d_name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

DemoDayResult failed(std::string why) {
    DemoDayResult r;
    r.error = std::move(why);
    return r;
}

// Everything that runs while the private folder exists.
DemoDayResult record(const DemoDayOptions& o, const std::string& work) {
    sim::SimOptions simOptions;
    simOptions.demoScenario = true;
    sim::RelaySimulator relay(simOptions);
    relay.freeze(true); // the model moves only when stepped below

    const int samples = 86400 / o.intervalSeconds;
    SteppedClock clock(o.date);
    Stepper stepper(relay, clock, o.intervalSeconds, samples);
    SimulatorLink link(relay, stepper);
    PanelModel model;
    DiscardView noView;
    SilentPrompt prompt;
    ConnectionSettings connection;
    connection.szPortName = u"Modbus TCP";
    EngineTimings timings;
    timings.disconnectWait = 0ms;
    timings.cyclePause = 0us;
    PanelEngine engine(link, model, prompt, [&] { return connection; }, timings);
    engine.ToggleConnection();
    if (!engine.connected()) return failed("the demo relay did not connect: " + prompt.last);

    RecorderSettings pdb;
    pdb.intervalSeconds = static_cast<uint32_t>(o.intervalSeconds);
    const auto pdbBytes = encodeRecorderSettings(pdb);
    std::string finished, fatal;
    RecorderConfig config;
    config.folder = work;
    config.dataVersion = dll_nVerDll;
    config.clock = &clock;
    config.loadSettings = [&] { return std::vector<uint8_t>(pdbBytes.begin(), pdbBytes.end()); };
    config.onFatal = [&](RecorderFatal f) { fatal = fatalText(f); };
    config.onRecordWritten = [&](uint64_t n) { stepper.written(n); };
    config.onFileFinished = [&](const std::string& name) { finished = name; };

    std::string error;
    {
        Recorder recorder(config);
        if (stepper.waitFirstDue()) {
            recorder.launch();
            recorder.record();
            uint64_t reported = 0;
            while (!stepper.waitEnd(200ms)) {
                engine.pump(noView); // the display queue does not grow over the day
                const uint64_t n = stepper.samplesWritten();
                if (o.progress && n / 1000 > reported / 1000) o.progress(static_cast<int>(n), samples);
                reported = n;
            }
        }
        stepper.release();
        const uint64_t n = stepper.samplesWritten();
        if (n < static_cast<uint64_t>(samples))
            error = !fatal.empty() ? fatal
                    : n == 0       ? std::string("the polling cycle did not come round")
                                   : "the recorder stopped at sample " + std::to_string(n + 1);
        else if (o.progress)
            o.progress(samples, samples);
        recorder.shutdown();
    }
    engine.ToggleConnection();
    if (error.empty() && finished.empty()) error = fatal.empty() ? "the day file was not finished" : fatal;
    if (!error.empty()) return failed(error);

    // link() refuses to replace an existing file; the move is then one unlink.
    const std::string target = o.folder + "/" + finished;
    if (::link((work + "/" + finished).c_str(), target.c_str()) != 0)
        return failed(target + ": " + std::strerror(errno));
    DemoDayResult r;
    r.ok = true;
    r.fileName = finished;
    return r;
}

} // namespace

DemoDayResult RecordDemoDay(const DemoDayOptions& o) {
    if (!isFolder(o.folder)) return failed(o.folder + " is not a folder");
    if (o.intervalSeconds < 1 || o.intervalSeconds > 3600) return failed("the interval must be 1 to 3600 s");
    const std::string work = o.folder + "/.demo-day-" + std::to_string(::getpid());
    if (::access((o.folder + "/" + dayFileName(o.date, 0)).c_str(), F_OK) == 0)
        return failed(o.folder + "/" + dayFileName(o.date, 0) + " exists already");
    if (::mkdir(work.c_str(), 0700) != 0) return failed(work + ": " + std::strerror(errno));
    DemoDayResult r = record(o, work);
    removeFolder(work);
    return r;
}

} // namespace relvo7::panel
