#pragma once
// The monitoring panel without its window: the connect and disconnect
// sequences (ToggleConnection), identification, the once-a-second link
// supervision, the PollingThread and the motor commands. It shows everything
// through a PanelModel, which the window applies to its widgets (pump), and
// asks and informs through the Prompt.
//
// Threads: every public member runs on the window thread, except that the
// PollingThread it owns writes the model and the shared values. A transport
// lost under the polling thread is handed to the window thread, which runs
// the disconnect and then shows the message (in pump / processRequests).
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Connection.h"
#include "ConnectionSettings.h"
#include "CyclePacer.h"
#include "DeviceLink.h"
#include "LinkStatistics.h"
#include "MotorCommands.h"
#include "PanelModel.h"
#include "PanelView.h"
#include "PollingCycle.h"
#include "Prompt.h"
#include "StatisticsLink.h"

namespace relvo7::panel {

struct EngineTimings {
    // Pause at the end of a disconnect, after the polling thread has ended.
    std::chrono::milliseconds disconnectWait{1000};
    // How long a started polling thread may take to report itself running.
    std::chrono::milliseconds threadStartWait{5000};
    // Pause at the start of every polling cycle.
    std::chrono::microseconds cyclePause{1000};
    // Not owned; paces the polling cycle (see CyclePacer), none for the window.
    CyclePacer* pacer = nullptr;
    // The wall clock that stamps alarm rows (tests fix it).
    std::function<std::time_t()> wallClock = [] { return std::time(nullptr); };
};

class PanelEngine {
public:
    using SettingsSource = std::function<ConnectionSettings()>;
    // Shows the password dialog: the text entered, or nothing when cancelled.
    using PasswordAsker = std::function<std::optional<std::u16string>()>;

    PanelEngine(DeviceLink& link, PanelModel& model, Prompt& prompt, SettingsSource settings,
                EngineTimings timings = {});
    ~PanelEngine(); // stops the polling thread and joins it
    PanelEngine(const PanelEngine&) = delete;
    PanelEngine& operator=(const PanelEngine&) = delete;

    void setPasswordAsker(PasswordAsker asker) { askPassword_ = std::move(asker); }
    // The program's close handling, run when the polling thread cannot start.
    void setFatalHandler(std::function<void()> handler) { fatal_ = std::move(handler); }
    // Runs the link part of the connect (open, set-up, identification), which
    // may take seconds on a silent serial line, and returns when it is done.
    // The window runs it on a worker thread while it keeps handling events
    // (busy cursor, buttons disabled); without a runner it runs in place.
    using LinkWorkRunner = std::function<void(const std::function<void()>& work)>;
    void setLinkWorkRunner(LinkWorkRunner runner) { runLinkWork_ = std::move(runner); }
    // Told after a lost transport has been disconnected. It returns true when
    // it has told the operator itself (the panel that connects again by
    // itself says so in its status, without a box that would hold the window);
    // otherwise "Połączenie zostało zerwane!" is shown as a message box.
    void setLinkLostNotice(std::function<bool()> notice) { linkLostNotice_ = std::move(notice); }
    // Where the link's messages go (the open, identification and lost-link
    // boxes, each with only OK): the window shows them without waiting for
    // the answer, so no box holds the clock, the display or the reconnection.
    // Without a handler they are asked through the prompt.
    using NoticeHandler = std::function<void(const PromptRequest&)>;
    void setNoticeHandler(NoticeHandler handler) { notice_ = std::move(handler); }

    // Button 1051: connect when disconnected, disconnect when connected.
    void ToggleConnection();
    bool connected() const;

    // The connect's password step on its own (the start-up's automatic
    // connection): asks when the settings protect connecting and records the
    // answer. A cancelled or wrong password leaves everything as it was.
    bool authoriseConnect();
    // True once a connect of this run passed its password step (or needed
    // none); a disconnect by hand ends it. Only such a connection is made
    // again without the operator.
    bool connectAuthorised() const { return authorised_; }

    // Connecting again without the operator (the link keeper), off the window
    // thread: beginReconnect opens the transport and makes one identification
    // pass on a worker and returns at once (false: not authorised, connected,
    // or an attempt already runs); reconnectProgress, on the window thread,
    // finishes an ended attempt (connected and polling, or the transport
    // closed again; no message either way). cancelReconnect stops a running
    // attempt before its next read and waits for it.
    enum class Reconnect { Idle, Running, Connected, Failed };
    bool beginReconnect();
    Reconnect reconnectProgress();
    void cancelReconnect();
    bool reconnecting() const { return attempt_.joinable(); }
    // Why the last attempt failed, as the connect by hand would say it.
    const std::string& lastAttemptFailure() const { return lastAttemptFailure_; }

    // A lost link: the disconnect without its pause (the polling thread is
    // joined, nothing to wait for).
    void dropLink();
    // While the link is being made again: the lost-link row and the alarm
    // LED since the loss, no values, "Odłącz" to give up; leaveLinkDown is
    // the operator giving up (disconnected display, connecting needs the
    // password again).
    void showLinkDown();
    void leaveLinkDown();
    // The supervision's lost state: the relay has stopped answering (still
    // connected, the polling goes on and brings the values back).
    bool linkSilent() const { return linkSilent_; }

    // PanelTimer tick: date label 1060, then (connected) the link supervision
    // and the title.
    void timerTick(std::time_t now);
    void superviseLink();

    // Window thread, from a timer of about 40 ms (at most 25 times a second,
    // however fast the link reads): handles a lost transport, then applies
    // what changed to the view; alarm-row changes arrive in order, none lost.
    // A lost link's message comes after the idle panel is on the view.
    // Returns the number of changes applied.
    size_t pump(PanelView& view);
    // The same for callers without a view: disconnect, then the message.
    void processRequests();

    // Edit field 1048 (the window also stores it into the settings record's
    // nDeviceAddress) and the three power combo boxes (index -1 = none).
    void setDeviceAddress(int32_t address);
    void setPowerChoice(int box, int index);

    // Buttons 1104, 1163, 1105.
    CommandResult startMotor();
    CommandResult stopMotor();
    CommandResult resetFault();

    // State for the window and tests.
    int linkWatchdog() const { return linkWatchdog_; }
    const PollingShared& polling() const { return shared_; }
    // Transactions of the current (or last) connection; any thread.
    const LinkStatistics& linkStatistics() const { return statistics_; }

private:
    void connectSequence();
    bool completeConnect(); // connect steps 8 on, once the relay is identified
    void disconnectSequence(bool pause = true);
    void insertLinkLostRow(std::time_t since);
    void notify(const PromptRequest& request);
    void commonEnd();
    bool startPollingThread();
    void stopPollingThread();
    CommandResult motorCommand(int32_t code, const char* confirmation);
    CommandResult writeCommand(int32_t code);
    void showError(const std::string& text);
    bool disconnectLostLink(); // true when a lost transport was disconnected
    void showLinkLost();

    LinkStatistics statistics_;
    StatisticsLink countingLink_; // the given link, counted
    DeviceLink& link_;            // = countingLink_: every call of the engine goes through it
    PanelModel& model_;
    Prompt& prompt_;
    SettingsSource settingsSource_;
    EngineTimings timings_;
    PasswordAsker askPassword_;
    std::function<void()> fatal_;
    LinkWorkRunner runLinkWork_;
    std::function<bool()> linkLostNotice_;
    NoticeHandler notice_;

    ConnectionSettings settings_; // as read at the last connect
    PollingShared shared_;
    std::thread thread_;
    uint64_t generation_ = 0;               // connections made, numbers the polling threads
    std::atomic<uint64_t> lostGeneration_{0}; // set by a thread that lost its transport

    // The keeper's attempt: its worker, the stop request and what it found
    // (read by the window thread after the join).
    struct AttemptResult {
        OpenResult opened;
        bool identified = false;
    };
    std::thread attempt_;
    std::atomic<bool> attemptCancel_{false};
    std::atomic<bool> attemptDone_{false};
    AttemptResult attemptResult_;
    std::string lastAttemptFailure_;

    // Window-thread state.
    bool authorised_ = false;
    bool linkSilent_ = false;
    std::time_t lostSince_ = 0;
    int linkWatchdog_ = 0;
    int activityState_ = 0; // 0 not set, 1 failing, 2 good
    int connectionClock_ = 0; // seconds since connect, within one day
};

} // namespace relvo7::panel
