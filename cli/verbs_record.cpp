// record: the panel's polling cycle and the recorder together, without windows.
// Samples go into day files in --dir, as the program's own recorder writes them.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

#include "LinkKeeper.h"
#include "LinkOptions.h"
#include "RecordSession.h"
#include "SamplePacer.h"
#include "PanelEngine.h"
#include "Recorder.h"
#include "SharedState.h"
#include "PanelSettings.h"
#include "PanelVerbSupport.h"
#include "TextCodec.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

using namespace relvo7::panel;

std::atomic<int> interrupted{0};
extern "C" void onInterrupt(int) { interrupted.store(1); }

// "relay 1 at 192.168.1.50:502 (Modbus TCP)", "relay 3 on ttyUSB0 (Modbus RTU, 19200 bit/s 8E1)".
std::string relayText(const LinkTarget& t) {
    const std::string relay = "relay " + std::to_string(t.address);
    if (t.tcp) return relay + " at " + t.host + ":" + std::to_string(t.port) + " (Modbus TCP)";
    static const char* const kParity = "NOE";
    return relay + " on " + t.device + " (Modbus RTU" + (t.rs485 ? " over RS-485" : "") + ", " +
           (t.baudIndex == 1 ? "19200" : "9600") + " bit/s " + std::to_string(5 + t.dataBitsIndex) +
           kParity[t.parityIndex % 3] + (t.stopBitsIndex == 0 ? "1" : "2") + ")";
}

std::string absoluteFolder(const std::string& dir) {
    std::error_code ec;
    const auto absolute = std::filesystem::canonical(dir, ec);
    return ec ? dir : absolute.string();
}

// The day file a recording started now becomes, or its pN sister.
std::string todaysDayFileNames() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[40];
    std::snprintf(name, sizeof name, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return std::string(name) + ".db (" + name + "pN.db if that name is taken)";
}

// What an administrator reads in the service's journal when recording starts.
std::string startText(const LinkTarget& target, long interval, const std::string& folder) {
    return "relvo7ctl record: recording the measurements and alarms of " + relayText(target) + " every " +
           std::to_string(interval) + " s into " + folder + "/" + kTempDayFileName +
           ", which becomes the day file " + todaysDayFileNames() + " at midnight and when recording stops\n";
}

// The finished day file on standard output (its name, for scripts) and in the
// log on standard error (where, how many samples). A temporary file found at
// the start is an earlier recording's, finished before this one's first sample.
void reportFinished(RecorderConfig& config, const std::string& folder) {
    auto leftover = std::make_shared<std::atomic<bool>>(std::filesystem::exists(folder + "/" + kTempDayFileName));
    config.onFileFinished = [folder, leftover](const std::string& name) {
        std::cout << name << "\n" << std::flush;
        std::error_code ec;
        const auto bytes = std::filesystem::file_size(folder + "/" + name, ec);
        const uint64_t samples = ec || bytes < kDayFileHeaderSize ? 0 : (bytes - kDayFileHeaderSize) / kDayFileRecordSize;
        std::cerr << "relvo7ctl record: finished the day file " + folder + "/" + name + " (" +
                         std::to_string(samples) + " sample" + (samples == 1 ? "" : "s") +
                         (leftover->exchange(false) ? ", left by an earlier recording)" : ")") + "\n";
    };
}

// What the recorder says on standard error about the disk: the first failure
// of an outage, the recovery with the samples lost meanwhile.
void reportWrites(RecorderConfig& config, const std::string& dir) {
    auto failing = std::make_shared<std::atomic<bool>>(false);
    config.onWriteFailed = [failing, dir](int error) {
        if (failing->exchange(true)) return;
        std::cerr << "relvo7ctl record: a sample cannot be written in " + dir + " (" + std::strerror(error) +
                         "); samples are lost until writing works again\n";
    };
    config.onWriteRecovered = [failing](uint64_t lost) {
        failing->store(false);
        std::cerr << "relvo7ctl record: writing works again; " + std::to_string(lost) + " sample" +
                         (lost == 1 ? "" : "s") + " lost\n";
    };
}

int runRecord(const Args& args) {
    if (!args.positional().empty()) throw UsageError("record takes no arguments");
    const long interval = args.integer("--interval", -1, 1, 86400);
    if (interval < 0) throw UsageError("record needs --interval S (1 to 86400 seconds)");
    const long duration = args.integer("--duration", 0, 1, 100L * 86400); // 0: until interrupted
    const std::string dir = args.value("--dir").value_or(".");
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::cerr << "relvo7ctl record: " << dir << " is not a folder\n";
        return ExitFailure;
    }
    const LinkTarget target = linkTargetFromArgs(args);
    const ConnectionSettings settings = connectionSettingsFromTarget(target);
    const std::string folder = absoluteFolder(dir);
    // Ctrl+C and SIGTERM (systemctl stop) end the recording the same way,
    // whenever they come: the day file is finalised.
    struct sigaction sa{};
    sa.sa_handler = onInterrupt;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    RealLink link;
    PanelModel model;
    TerminalPrompt prompt("record");
    // One whole polling cycle for each sample, just before it, on the clock
    // the recorder samples by; the link is left free between.
    SystemRecorderClock pacerClock;
    SamplePacer pacer(pacerClock, static_cast<uint32_t>(interval));
    EngineTimings timings;
    timings.disconnectWait = std::chrono::milliseconds(0);
    timings.pacer = &pacer;
    PanelEngine engine(link, model, prompt, [&] { return settings; }, timings);
    RecordSession session(engine, [&](bool quiet) { prompt.setQuiet(quiet); });
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The first sample waits for a whole first cycle (a bounded wait), so it
    // is not one without link just because it came too early.
    if (session.connect(start)) {
        const auto complete = start + std::chrono::seconds(5);
        while (sampleLinkFlag() != 1 && engine.connected() && Clock::now() < complete)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The recorder runs whether or not the relay answered; a folder that
    // another recording holds ends the run at once.
    RecorderSettings pdb;
    pdb.intervalSeconds = static_cast<uint32_t>(interval);
    const auto pdbBytes = encodeRecorderSettings(pdb);
    std::atomic<int> fatal{0};
    RecorderConfig config;
    config.folder = dir;
    config.dataVersion = dll_nVerDll;
    config.loadSettings = [&] { return std::vector<uint8_t>(pdbBytes.begin(), pdbBytes.end()); };
    config.onFatal = [&](RecorderFatal f) {
        if (f == RecorderFatal::FolderBusy)
            std::cerr << "relvo7ctl record: another recording holds the folder " + dir +
                             " (its temporary file " + kTempDayFileName + " is locked)\n";
        else
            std::cerr << std::string("relvo7ctl record: ") + fatalText(f) + "\n";
        fatal.store(1);
    };
    reportFinished(config, folder);
    std::atomic<bool> sampled{false};
    config.onRecordWritten = [&sampled](uint64_t) { sampled.store(true); };
    reportWrites(config, dir);
    Recorder recorder(config);
    recorder.launch();
    const auto comeUp = Clock::now() + std::chrono::seconds(2);
    while (RecordingThreadRunning.load() != 1 && !recorder.threadEnded() && Clock::now() < comeUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    recorder.record();
    // The first sample decides whether the folder can be recorded in; the
    // start line comes after it, so after an earlier recording's file too.
    while (!sampled.load() && recorder.SamplesLost.load() == 0 && !recorder.threadEnded() && Clock::now() < comeUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (fatal.load()) {
        if (engine.connected()) engine.ToggleConnection();
        return ExitFailure;
    }
    std::cerr << startText(target, interval, folder);

    // The recorder goes on through a link that is down, at the start as after
    // a loss (samples carry link flag 0); the session's keeper brings it back.
    while (!interrupted.load() && !fatal.load()) {
        const auto now = Clock::now();
        if (duration > 0 && now - start >= std::chrono::seconds(duration)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const auto event = session.step(Clock::now(), std::time(nullptr));
        if (event == LinkKeeper::Event::Lost && session.neverConnected())
            std::cerr << "relvo7ctl record: the relay does not answer; recording goes on with link flag 0, "
                         "connecting again with the same back-off as after a lost link\n";
        else
            reportLinkEvent("record", event, session.keeper(), ", recording goes on with link flag 0");
    }
    recorder.shutdown(); // the last file is finished (its name is printed)
    if (engine.connected()) engine.ToggleConnection();
    // Lost samples make the run a failure: a service's status must not say
    // all went well over a gap in the day file.
    const uint64_t lost = recorder.SamplesLost.load();
    if (lost > 0)
        std::cerr << "relvo7ctl record: " + std::to_string(lost) + " sample" + (lost == 1 ? "" : "s") +
                         " could not be written\n";
    return fatal.load() || lost > 0 ? ExitFailure : ExitOk;
}

const VerbRegistrar recordVerb({"record", "record --interval S [--duration S] [--dir DIR]",
                                "poll the relay and record its values into day files (DDMMYYYY.db) every S seconds",
                                {"--interval", "--duration", "--dir"}, {}, true, runRecord});

} // namespace
} // namespace relvo7::cli
