/*
 * Runs the panel's connection life cycle on the window thread. A connect authorises, opens and
 * identifies (in place or through the link-work runner), then completeConnect starts a polling
 * thread numbered by generation. That thread reports a lost transport through lostGeneration_,
 * which pump or processRequests turn into a disconnect. timerTick drives the once-a-second silence
 * watchdog. A background reconnect runs on its own worker, stopped by attemptCancel_ and collected
 * through attemptDone_ and reconnectProgress; the motor commands write through the same counted
 * link.
 */
#include "PanelEngine.h"

#include <system_error>

#include "Connection.h"
#include "Decoding.h"
#include "PanelIds.h"
#include "PanelReset.h"
#include "PanelTexts.h"
#include "SharedState.h"
#include "relvo7link.h"

namespace relvo7::panel {

namespace {
// Failed reads tolerated before silence: from 5 the watchdog counts down over five ticks and the
// sixth failing tick marks the link silent.
constexpr int kWatchdogGrace = 5;
constexpr int kLinkLostAlarm = 16; // the lost link's bit of AlarmMask, recorded with every sample
constexpr uint32_t kLinkLostMask = 1u << kLinkLostAlarm;

QString q(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
} // namespace

// statistics_ is declared before countingLink_, so it exists when the counting wrapper is built
// around it; link_ then refers to that wrapper.
PanelEngine::PanelEngine(DeviceLink& link, PanelModel& model, Prompt& prompt, SettingsSource settings,
                         EngineTimings timings)
    : countingLink_(link, statistics_), link_(countingLink_), model_(model), prompt_(prompt),
      settingsSource_(std::move(settings)), timings_(timings) {
    for (auto& c : shared_.powerChoice) c.store(0);
}

// The reconnect worker is joined and its transport closed before the polling thread is stopped.
PanelEngine::~PanelEngine() {
    cancelReconnect();
    stopPollingThread();
}

bool PanelEngine::connected() const { return PanelConnected.load() == 1; }

void PanelEngine::notify(const PromptRequest& request) {
    if (notice_) notice_(request);
    else prompt_.ask(request);
}

void PanelEngine::showError(const std::string& text) {
    notify({q(text::kCaptionError), q(text), PromptIcon::Error, PromptOk, PromptOk});
}

void PanelEngine::ToggleConnection() {
    // Every press starts from a zero block, even one whose password is cancelled.
    for (auto& v : MeasurementBlock) v.store(0, std::memory_order_relaxed);
    if (connected()) {
        authorised_ = false; // the operator ended it: the next connect asks again
        disconnectSequence();
    } else {
        connectSequence();
    }
}

// The settings are read afresh. A cancelled or wrong password returns with authorised_ false,
// which also makes beginReconnect refuse a protected connection.
bool PanelEngine::authoriseConnect() {
    settings_ = settingsSource_ ? settingsSource_() : ConnectionSettings{};
    authorised_ = false;
    if (settings_.bPassword && (settings_.nPasswordScope & kPasswordScopeConnect)) {
        const std::optional<std::u16string> entered = askPassword_ ? askPassword_() : std::nullopt;
        if (!entered || *entered != settings_.szPassword) return false; // silently, nothing changes
    }
    authorised_ = true;
    return true;
}

void PanelEngine::connectSequence() {
    if (!authoriseConnect()) return;
    connectionClock_ = 0;
    shared_.deviceAddress.store(settings_.nDeviceAddress);

    // The link part touches neither the model nor the prompt: it may run on a worker.
    OpenResult opened;
    bool identified = false;
    // Captures locals by reference, so the runner must return only after the work has finished.
    const std::function<void()> linkWork = [&] {
        opened = openTransport(link_, settings_);
        if (opened.ok)
            identified = IdentifyDevice(link_, static_cast<uint32_t>(settings_.nDeviceAddress), settings_.nRetries);
    };
    if (runLinkWork_) runLinkWork_(linkWork);
    else linkWork();
    if (!opened.ok) {
        showError(opened.message);
        // The full disconnect closes the transport and restores the disconnected display.
        disconnectSequence();
        return;
    }
    if (!identified) {
        showError(text::kMsgIdentify);
        disconnectSequence();
        return;
    }
    completeConnect();
}

bool PanelEngine::completeConnect() {
    linkWatchdog_ = kWatchdogGrace;
    linkSilent_ = false;
    lostSince_ = 0;
    MeasurementsComplete.store(0); // set by the polling thread once it has read every block
    PanelConnected.store(1);
    model_.setText(id::Connect, text::kCaptionDisconnect);
    model_.setText(id::StatusLabel, text::kStatusConnected);

    // The displays go idle before the new thread starts, so its first reads
    // (block 150's ranges, cycle 1's alarms) are not wiped again.
    model_.resetGraphLevel(id::HeatingGraph);
    // The Reset button appears only for a relay reporting at least kResetMinVersion.
    if (DeviceVersion.load() >= kResetMinVersion) model_.setVisible(id::Reset, true);
    model_.setEnabled(id::Settings, false);
    model_.setEnabled(id::Journal, true);
    model_.setGraphRunning(id::HeatingGraph, true);
    ResetPanel(model_);

    // A failed start uses the prompt directly, clears the connected flag and runs the fatal
    // handler if one is set.
    if (!startPollingThread()) {
        prompt_.ask({q(text::kCaptionError), q(text::kMsgFatal), PromptIcon::Warning, PromptOk, PromptOk});
        PanelConnected.store(0);
        if (fatal_) fatal_();
        return false;
    }
    commonEnd();
    return true;
}

bool PanelEngine::beginReconnect() {
    // A finished attempt not yet collected by reconnectProgress still counts as running, since its
    // thread remains joinable.
    if (connected() || attempt_.joinable()) return false;
    const ConnectionSettings s = settingsSource_ ? settingsSource_() : ConnectionSettings{};
    // The stored password is used only for a connection the operator has
    // authorised in this run.
    if (s.bPassword && (s.nPasswordScope & kPasswordScopeConnect) && !authorised_) return false;
    settings_ = s;
    connectionClock_ = 0;
    shared_.deviceAddress.store(settings_.nDeviceAddress);
    // Both flags are cleared before the worker starts, so a done or cancel left by the last
    // attempt cannot end this one early.
    attemptCancel_.store(false);
    attemptDone_.store(false);
    // One identification pass: the keeper's back-off does the waiting.
    attempt_ = std::thread([this, s] {
        AttemptResult r;
        r.opened = openTransport(link_, s);
        if (r.opened.ok && !attemptCancel_.load())
            r.identified = IdentifyDevice(link_, static_cast<uint32_t>(s.nDeviceAddress), s.nRetries, 1, &attemptCancel_);
        // The result is stored before the done flag, and the window thread joins before reading
        // it.
        attemptResult_ = std::move(r);
        attemptDone_.store(true);
    });
    return true;
}

PanelEngine::Reconnect PanelEngine::reconnectProgress() {
    if (!attempt_.joinable()) return Reconnect::Idle;
    if (!attemptDone_.load()) return Reconnect::Running;
    attempt_.join();
    const AttemptResult r = std::move(attemptResult_);
    // On failure the message is the identification text when the transport opened, otherwise the
    // open's own message; the transport is closed again.
    if (!r.opened.ok || !r.identified) {
        lastAttemptFailure_ = r.opened.ok ? std::string(text::kMsgIdentify) : r.opened.message;
        closeTransport(link_, settings_);
        return Reconnect::Failed;
    }
    lastAttemptFailure_.clear();
    // Failed also when the polling thread cannot start.
    return completeConnect() ? Reconnect::Connected : Reconnect::Failed;
}

void PanelEngine::cancelReconnect() {
    if (!attempt_.joinable()) return;
    // The join waits until the worker notices the flag; the transport is then closed whatever the
    // attempt found.
    attemptCancel_.store(true);
    attempt_.join();
    closeTransport(link_, settings_);
}

void PanelEngine::dropLink() {
    if (connected()) disconnectSequence(false);
}

// Earlier lost-link rows are deleted first, so only one stays. AlarmMask is overwritten to hold
// the lost-link bit alone.
void PanelEngine::insertLinkLostRow(std::time_t since) {
    AlarmRow row;
    row.itemData = kLinkLostAlarm;
    row.name = text::kLinkLostRow;
    row.time = timeText(text::kFmtAlarmTime, since);
    model_.deleteAlarmRows(kLinkLostAlarm);
    model_.insertAlarmRow(std::move(row));
    model_.setState(id::LedFault, 1);
    AlarmMask.store(kLinkLostMask);
}

void PanelEngine::showLinkDown() {
    if (connected()) return;
    // lostSince_ keeps the time of the first loss, so repeated calls during one outage stamp the
    // same time.
    if (lostSince_ == 0) lostSince_ = timings_.wallClock();
    insertLinkLostRow(lostSince_);
    // The button reads as disconnect so the operator can give up the reconnection.
    model_.setText(id::Connect, text::kCaptionDisconnect);
    model_.setEnabled(id::Settings, false);
}

void PanelEngine::leaveLinkDown() {
    cancelReconnect();
    authorised_ = false;
    lostSince_ = 0;
    // An attempt may have connected before it was cancelled: then the full disconnect restores the
    // display.
    if (connected()) {
        disconnectSequence(false);
        return;
    }
    ResetPanel(model_);
    model_.setText(id::Connect, text::kCaptionConnect);
    model_.setText(id::StatusLabel, text::kStatusDisconnected);
    model_.setEnabled(id::Settings, true);
    commonEnd();
}

void PanelEngine::disconnectSequence(bool pause) {
    // The flags fall first and the transport is closed before the join, so the polling thread's
    // pending read fails at once and it leaves.
    PanelConnected.store(0);
    linkSilent_ = false;
    MeasurementsComplete.store(0);
    model_.setText(id::Connect, text::kCaptionConnect);
    model_.setText(id::StatusLabel, text::kStatusDisconnected);
    PollingThreadRunning.store(0);
    closeTransport(link_, settings_);
    // The thread leaves at its next check; with the transport closed that
    // comes at once. Joined here so no read lands after the reset below.
    stopPollingThread();

    model_.setVisible(id::Start, false);
    model_.setVisible(id::Stop, false);
    model_.setVisible(id::MotorPicture, true);
    model_.setVisible(id::Reset, false);
    model_.setEnabled(id::Settings, true);
    model_.setEnabled(id::Journal, false);
    model_.setGraphRunning(id::HeatingGraph, false);
    ResetPanel(model_);
    UpdateTitle(model_, false);
    // The pause comes only after the polling thread has been joined and the display reset.
    if (pause && timings_.disconnectWait.count() > 0) std::this_thread::sleep_for(timings_.disconnectWait);
    commonEnd();
}

void PanelEngine::commonEnd() {
    activityState_ = 0;
    model_.setState(id::Activity, picture::ActivityIdle);
    model_.setFocus(id::AlarmList);
}

bool PanelEngine::startPollingThread() {
    // A thread of an earlier connection that has not finished yet is stopped
    // and waited for: never two polling threads at once.
    if (PollingThreadRunning.load() == 1) PollingThreadRunning.store(0);
    stopPollingThread();

    // Each connection's thread reports losses with its own generation, so a late report from an
    // earlier thread is ignored.
    ++generation_;
    PollingConfig config;
    config.analogTemp1 = settings_.bAnalogTemp1;
    config.analogTemp2 = settings_.bAnalogTemp2;
    config.analogCurrent = settings_.bAnalogCurrent;
    config.analogVoltage = settings_.bAnalogVoltage;
    config.onLostTransport = [this, g = generation_] { lostGeneration_.store(g); };
    config.cyclePause = timings_.cyclePause;
    config.pacer = timings_.pacer;
    config.wallClock = timings_.wallClock;

    // A second try happens only when thread creation throws; a thread that was created but never
    // reported started within threadStartWait (5 s by default) is joined and no retry follows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        shared_.started.store(false);
        try {
            thread_ = std::thread([this, config] { PollingCycle(link_, model_, shared_, config).run(); });
        } catch (const std::system_error&) {
            continue; // no thread could be created: try once more
        }
        const auto deadline = std::chrono::steady_clock::now() + timings_.threadStartWait;
        while (!shared_.started.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (shared_.started.load()) return true;
        // Created but never began: stop it before anything else is tried.
        PollingThreadRunning.store(0);
        thread_.join();
        return false;
    }
    return false;
}

void PanelEngine::stopPollingThread() {
    if (!thread_.joinable()) return;
    PollingThreadRunning.store(0);
    // Without a pacer the join waits until the thread's own next check.
    if (timings_.pacer) timings_.pacer->wake(); // a thread waiting for its next cycle leaves at once
    thread_.join();
}

bool PanelEngine::disconnectLostLink() {
    // exchange consumes the report, so each loss is handled once.
    const uint64_t lost = lostGeneration_.exchange(0);
    if (lost == 0 || lost != generation_ || !connected()) return false; // a stale report of an earlier link
    // An already silent link keeps the time its silence began.
    if (!linkSilent_) lostSince_ = timings_.wallClock();
    dropLink();
    return true;
}

void PanelEngine::showLinkLost() {
    // A notice that returns true has told the operator itself, so no box is shown.
    if (linkLostNotice_ && linkLostNotice_()) return;
    notify({q(text::kCaptionWarningUpper), q(text::kMsgLinkLost), PromptIcon::Error, PromptOk, PromptOk});
}

void PanelEngine::processRequests() {
    if (disconnectLostLink()) showLinkLost();
}

size_t PanelEngine::pump(PanelView& view) {
    // The disconnect is done before applying, so the view receives the idle panel in the same
    // pump.
    const bool lost = disconnectLostLink();
    size_t applied = model_.applyTo(view);
    if (lost) showLinkLost(); // the operator reads it over the idle panel
    return applied;
}

void PanelEngine::timerTick(std::time_t now) {
    model_.setText(id::DateTimeLabel, timeText(text::kFmtDateTime, now));
    if (connected()) superviseLink();
}

void PanelEngine::superviseLink() {
    if (!connected()) return;
    // The clock wraps to 00 : 00 : 00 after one day; 3725 s shows 01 : 02 : 05.
    connectionClock_ = (connectionClock_ + 1) % 86400;
    model_.setText(id::ConnectionClock, format("%02d : %02d : %02d", connectionClock_ / 3600,
                                               connectionClock_ / 60 % 60, connectionClock_ % 60));

    const bool readOk = LastReadOk.load() == 1;

    if (readOk) {
        linkWatchdog_ = kWatchdogGrace;
        // Only leaving silence restores the status; an ordinary good read just refills the
        // watchdog.
        if (linkSilent_) { // answering again: the polling cycle takes the row away
            linkSilent_ = false;
            lostSince_ = 0;
            model_.setText(id::StatusLabel, text::kStatusConnected);
        }
    } else if (linkWatchdog_ > 0) {
        --linkWatchdog_;
    } else if (!linkSilent_) {
        // Silent for six ticks, on any transport: no values rather than old
        // or zero ones, the lost-link row since now, and the status says it.
        linkSilent_ = true;
        lostSince_ = timings_.wallClock();
        ResetPanel(model_);
        insertLinkLostRow(lostSince_);
        model_.setText(id::StatusLabel, text::kStatusNoReply);
    }

    // The activity picture is changed only when the state changes, not on every tick.
    if (readOk && activityState_ != 2) {
        model_.setState(id::Activity, picture::ActivityGood);
        activityState_ = 2;
    } else if (!readOk && activityState_ != 1) {
        model_.setState(id::Activity, picture::ActivityFailing);
        activityState_ = 1;
    }
    UpdateTitle(model_, connected());
}

void PanelEngine::setDeviceAddress(int32_t address) { shared_.deviceAddress.store(address); }

void PanelEngine::setPowerChoice(int box, int index) {
    // An out-of-range box index is ignored.
    if (box >= 0 && box < 3) shared_.powerChoice[box].store(index);
}

CommandResult PanelEngine::startMotor() { return motorCommand(kCommandStart, text::kMsgConfirmStart); }
CommandResult PanelEngine::stopMotor() { return motorCommand(kCommandStop, text::kMsgConfirmStop); }

CommandResult PanelEngine::motorCommand(int32_t code, const char* confirmation) {
    // Without a running poll the Start and Stop buttons are hidden and the motor picture is shown
    // instead.
    if (!connected() || PollingThreadRunning.load() == 0) {
        model_.setVisible(id::Start, false);
        model_.setVisible(id::Stop, false);
        model_.setVisible(id::MotorPicture, true);
        return {CommandOutcome::Unavailable, 0};
    }
    const PromptButton answer = prompt_.ask(
        {q(text::kCaptionConfirm), q(confirmation), PromptIcon::None, PromptYes | PromptNo, PromptNo});
    // The question defaults to No; any answer but Yes writes nothing.
    if (answer != PromptYes) return {CommandOutcome::Declined, 0};
    return writeCommand(code);
}

CommandResult PanelEngine::resetFault() {
    if (!connected() || PollingThreadRunning.load() == 0 || DeviceVersion.load() < kResetMinVersion) {
        model_.setVisible(id::Reset, false);
        return {CommandOutcome::Unavailable, 0};
    }
    return writeCommand(kCommandReset);
}

CommandResult PanelEngine::writeCommand(int32_t code) {
    const int result = writeMotorCommand(link_, static_cast<uint32_t>(shared_.deviceAddress.load()), code);
    // Only a result of exactly 1 counts as written; any other value shows the write error and
    // waits for the operator.
    if (result == 1) return {CommandOutcome::Written, result};
    prompt_.ask({q(text::kCaptionError), q(text::kMsgWriteError), PromptIcon::Warning, PromptOk, PromptOk});
    return {CommandOutcome::WriteFailed, result};
}

} // namespace relvo7::panel
