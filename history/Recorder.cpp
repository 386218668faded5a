#include "Recorder.h"

#include "RecorderTexts.h"
#include "SharedState.h"
#include "TempDayFile.h"

namespace relvo7 {

const char* fatalText(RecorderFatal f) {
    switch (f) {
    case RecorderFatal::CannotCreate: return kTextCannotCreateTemp;
    case RecorderFatal::CannotSave: return kTextCannotSaveTemp;
    case RecorderFatal::FolderBusy: return kTextFolderBusy;
    }
    return kTextCannotCreateTemp;
}

Recorder::Recorder(RecorderConfig config)
    : config_(std::move(config)), clock_(config_.clock ? config_.clock : &systemClock_) {}

Recorder::~Recorder() { shutdown(); }

void Recorder::launch() {
    if (RecordingThreadRunning.load() != 0) return;
    if (thread_.joinable()) {
        if (!ended_.load()) return; // started, not yet up: let it come up
        thread_.join();
    }
    ended_.store(false);
    thread_ = std::thread([this] { run(); });
}

void Recorder::record() {
    RecordingFlags.fetch_or(RecordBit);
    clock_->wake();
}

void Recorder::togglePause() {
    RecordingFlags.fetch_xor(PauseBit);
    clock_->wake();
}

void Recorder::requestStop() {
    // A stop also ends a pause, so the next Record does not start paused.
    RecordingFlags.fetch_and(~(RecordBit | PauseBit));
    clock_->wake();
}

void Recorder::stop() {
    requestStop();
    clock_->waitUntil([this] { return TempFileOpen.load() == 0 || ended_.load(); });
}

void Recorder::shutdown() {
    if (!thread_.joinable()) return;
    stop();
    RecordingThreadRunning.store(0);
    clock_->wake();
    thread_.join();
}

void Recorder::applySettings(const RecorderSettings& s) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    settings_ = s;
}

RecorderSettings Recorder::settings() const {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    return settings_;
}

Sample Recorder::takeSample(const LocalTime& now) const {
    Sample s;
    s.hour = now.hour;
    s.minute = now.minute;
    s.second = now.second;
    s.connected = sampleLinkFlag();
    s.alarms = AlarmMask.load(std::memory_order_relaxed);
    for (int i = 0; i < kDayFileValueCount; ++i) s.values[i] = MeasurementBlock[i].load(std::memory_order_relaxed);
    return s;
}

void Recorder::fatal(RecorderFatal f) {
    // Nothing is held any more: a Stop or a program close that waits on the
    // file must not wait behind the message.
    RecordingFlags.store(0);
    TempFileOpen.store(0);
    if (config_.onFatal) config_.onFatal(f);
}

void Recorder::waitForNextSample(int64_t lastSampleMillis, const std::function<bool()>& stopAsked) {
    const uint32_t interval = clampInterval(settings().intervalSeconds);
    int64_t due = nextSampleDue(lastSampleMillis, interval);
    while (!stopAsked()) {
        const int64_t now = clock_->localMillis();
        if (now >= due) return;
        if (due - now > int64_t{interval} * 1000) { // the clock was set back: keep to it
            due = nextSampleDue(now, interval);
            continue;
        }
        // A deadline, not a pause after the work: the wall clock is read again
        // after every wait, so a wait that ends early is simply continued.
        clock_->waitFor(std::chrono::milliseconds(due - now), stopAsked);
    }
}

void Recorder::writeFailed(int error, uint64_t& lostInOutage) {
    WriteFailing.store(1);
    SamplesLost.fetch_add(1);
    ++lostInOutage;
    if (config_.onWriteFailed) config_.onWriteFailed(error);
}

void Recorder::run() {
    RecordingThreadRunning.store(1);
    SamplesLost.store(0);
    const uint32_t version = config_.dataVersion;
    {
        const RecorderSettings loaded =
            decodeRecorderSettings(config_.loadSettings ? config_.loadSettings() : std::vector<uint8_t>{});
        if (config_.loadSettings) applySettings(loaded);
        if (settings().autoRecord == 1) RecordingFlags.store(RecordBit);
    }
    const auto running = [] { return RecordingThreadRunning.load() == 1; };
    const auto stopAsked = [&] { return (RecordingFlags.load() & RecordBit) == 0 || !running(); };

    TempDayFile file(config_.folder);
    bool open = false;
    DayDate headerDate;
    uint64_t recordsInFile = 0;
    uint64_t lostInOutage = 0; // samples lost since writing last worked

    const auto finish = [&]() -> bool {
        const bool done = file.finalise(version) == TempDayFile::FinaliseResult::Done;
        if (done && config_.onFileFinished) config_.onFileFinished(file.finalName());
        return done;
    };

    while (running()) {
        const int32_t flags = RecordingFlags.load();
        if ((flags & RecordBit) && !open) {
            const auto opened = file.open();
            if (opened == TempDayFile::OpenResult::Failed || opened == TempDayFile::OpenResult::Busy) {
                fatal(opened == TempDayFile::OpenResult::Busy ? RecorderFatal::FolderBusy : RecorderFatal::CannotCreate);
                break;
            }
            TempFileOpen.store(1);
            if (opened == TempDayFile::OpenResult::Leftover) {
                // A file of an earlier run: finish it under its own date first.
                if (!finish()) {
                    fatal(RecorderFatal::CannotSave);
                    break;
                }
                TempFileOpen.store(0);
                continue;
            }
            const int64_t openedAt = clock_->localMillis();
            headerDate = secondsToCivil(openedAt / 1000).date();
            if (!file.writeHeader(version, headerDate)) {
                // The disk is full or failing: drop the empty file, say so (the
                // sample of this moment is lost) and try again when the next
                // sample is due rather than giving recording up.
                file.discard();
                TempFileOpen.store(0);
                writeFailed(file.lastError(), lostInOutage);
                waitForNextSample(openedAt, stopAsked);
                continue;
            }
            open = true;
            recordsInFile = 0;
        } else if ((flags & RecordBit) && open) {
            const int64_t nowMillis = clock_->localMillis();
            const LocalTime now = secondsToCivil(nowMillis / 1000);
            if (now.date() == headerDate) {
                // The same reading of the clock decides the day and stamps the
                // sample, so a sample just after midnight never lands in the old day.
                if (file.appendRecord(encodeRecord(takeSample(now)))) {
                    WriteFailing.store(0);
                    if (lostInOutage > 0 && config_.onWriteRecovered) config_.onWriteRecovered(lostInOutage);
                    lostInOutage = 0;
                    if (config_.onRecordWritten) config_.onRecordWritten(++recordsInFile);
                } else {
                    writeFailed(file.lastError(), lostInOutage);
                }
                waitForNextSample(nowMillis, stopAsked);
            } else {
                // Midnight has passed: this file is complete; the next pass opens
                // one for the new day and samples at once.
                open = false;
                if (!finish()) {
                    fatal(RecorderFatal::CannotSave);
                    break;
                }
                TempFileOpen.store(0);
            }
        } else {
            if (open) {
                open = false;
                if (!finish()) {
                    fatal(RecorderFatal::CannotSave);
                    break;
                }
            }
            TempFileOpen.store(0);
            WriteFailing.store(0);
            clock_->waitUntil([&] { return (RecordingFlags.load() & RecordBit) != 0 || !running(); });
        }
        // Paused: hold the file. A stop or the program's close ends the pause too.
        clock_->waitUntil([&] {
            const int32_t f = RecordingFlags.load();
            return (f & PauseBit) == 0 || (f & RecordBit) == 0 || !running();
        });
    }
    RecordingFlags.store(0);
    TempFileOpen.store(0);
    WriteFailing.store(0);
    ended_.store(true);
    RecordingThreadRunning.store(0);
    clock_->wake();
}

} // namespace relvo7
