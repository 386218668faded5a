#pragma once
// The FaultJournalThread: button "Dziennik awarii RELVO" of the panel runs the
// whole download off the window thread. It asks for the report file, reads
// the journal over the panel's connection while the panel is polling (or over
// a connection of its own, opened and closed with the panel's settings),
// writes the HTML report and offers to open it. A relay the connected panel
// knows to be older than version 15 is refused before the file question; a
// read that fails ends the download with the failure message and no file.
//
// JournalRunning is 1 from the start until the download ends on any path;
// a start while it is 1 does nothing. Clearing it (the panel's close) asks the
// download to stop: it leaves at its next step without a question or a file.
// Questions and choosers go through the Prompt and FileDialogs interfaces,
// which the program runs on the window thread.
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

#include <QString>

#include "ConnectionSettings.h"
#include "DeviceLink.h"
#include "FaultJournal.h"
#include "FileDialogs.h"
#include "Prompt.h"

namespace relvo7::panel {

struct JournalEnvironment {
    DeviceLink* link = nullptr;
    Prompt* prompt = nullptr;
    FileDialogs* dialogs = nullptr;
    // Yes to "open the saved journal?": the desktop's default handler.
    std::function<void(const QString& path)> openFile;
    // true while the relay is being read (the window shows a busy cursor).
    std::function<void(bool)> busy;
    JournalPause pause = sleepPause;
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

enum class JournalOutcome {
    Cancelled, // the file question was cancelled: nothing read
    Written,   // the report is on disk
    Refused,   // no journal on this relay (version below 15)
    Failed,    // no link, a read that failed, or the report could not be written
    Stopped,   // JournalRunning was cleared (the panel closes)
};

// The download itself, on the calling thread; `settings` as taken at the
// button press. Sets JournalRunning for its duration.
JournalOutcome RunFaultJournal(const ConnectionSettings& settings, JournalEnvironment& env,
                               QString* reportPath = nullptr);

// Runs RunFaultJournal on a worker thread, one at a time.
class FaultJournalThread {
public:
    explicit FaultJournalThread(JournalEnvironment env) : env_(std::move(env)) {}
    ~FaultJournalThread(); // asks a running download to stop and joins it
    FaultJournalThread(const FaultJournalThread&) = delete;
    FaultJournalThread& operator=(const FaultJournalThread&) = delete;

    // Button 1166: starts a download unless one runs (JournalRunning is 1).
    bool start(const ConnectionSettings& settings);
    // True until the worker has finished its last step.
    bool active() const { return active_.load(); }
    // Asks the download to stop and waits for it; `whileWaiting` runs between
    // checks (the window thread answers the worker's questions there).
    void stop(const std::function<void()>& whileWaiting = {});
    JournalOutcome lastOutcome() const { return lastOutcome_.load(); }

private:
    JournalEnvironment env_;
    std::thread thread_;
    std::atomic<bool> active_{false};
    std::atomic<JournalOutcome> lastOutcome_{JournalOutcome::Cancelled};
};

} // namespace relvo7::panel
