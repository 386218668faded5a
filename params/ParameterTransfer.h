#pragma once
// Moving parameter values between the tree and the relay, one register per
// Modbus transaction: read all, write all (or the changed ones), restart.
// The parameters dialog starts a job on a ParameterTransfer, which runs it on
// its own worker thread so the dialog stays responsive and the panel keeps
// polling; the worker reports through TransferObserver (progress positions,
// the per-register Cancel / Try Again / Continue question, the completion
// message, the restart pause) and ends every job with finished(). While a job
// runs the worker owns the tree's values and marks: the window only paints
// items (their values are atomics) and keeps its edit, file and factory
// actions disabled until finished() arrives. Questions run on the window
// thread while the worker waits, so the window never waits for the worker
// (wait(), the destructor) while a job runs, and finished() only posts to the
// window. relvo7ctl calls the synchronous functions below directly.
#include "ParameterTree.h"
#include "Prompt.h"
#include "WritePlan.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace relvo7::params {

// The two link-library calls a transfer makes. LibraryLink goes straight to
// librelvo7link; a test may wrap it to count or watch the real traffic.
class RegisterLink {
public:
    virtual ~RegisterLink() = default;
    // MODBUS_Read03: data bytes (> 0) or a failure code.
    virtual int read03(uint32_t deviceAddress, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) = 0;
    // MODBUS_Write06 (the low 16 bits go out): > 0 on success, else a failure code.
    virtual int write06(uint32_t deviceAddress, uint32_t reg, int32_t value) = 0;
    // MODBUS_GetDeviceError: the exception code of the last exception reply
    // (0 when unknown: the panel's polling may have run a call since).
    virtual uint32_t deviceError() { return 0; }
};

class LibraryLink final : public RegisterLink {
public:
    int read03(uint32_t deviceAddress, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size) override;
    int write06(uint32_t deviceAddress, uint32_t reg, int32_t value) override;
    uint32_t deviceError() override;
};

// The line that says why a register failed: the Modbus exception with its
// name, no answer in time (for a write: it may still have been carried out),
// no link, or a bad reply. result is the link library's code.
QString FailureReason(int result, uint32_t exceptionCode, bool write);

// The process-wide settings a transfer uses, read afresh for every register.
struct TransferSettings {
    uint32_t deviceAddress = 1;
    uint32_t attempts = 3; // tries per register; 0 counts as 1
};
using TransferSettingsSource = std::function<TransferSettings()>;

enum class TransferJob { Read, Write, Restart };
enum class TransferEnd {
    Completed, // ran to the end (failed registers skipped with Continue included)
    Cancelled, // the user chose Cancel in a register's question
    Stopped,   // stop() from outside (the dialog closing): no completion message
    Declined,  // restart: the user did not answer Yes
};

// What a running job tells whoever started it. Every call comes from the
// worker thread (or the caller's thread for the synchronous functions).
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // Progress bar 1105: 0, then group i of n at i * 100 / n, then 0.
    virtual void progress(int position) = 0;
    // The per-register question (Cancel / Try Again / Continue, Try Again by
    // default), the completion message and the restart question. Blocks until
    // answered. By default the program-wide prompt.
    virtual PromptButton ask(const PromptRequest& request) { return prompt().ask(request); }
    // Before a write sends anything: what will change on the relay (its
    // values read just now), the risky values marked. true: write. By default
    // asked through ask() with WritePlanText (Yes / No, No by default).
    virtual bool confirmWrite(const WritePlan& plan);
    // Restart: false when the 2 s pause begins, true when it ends.
    virtual void windowEnabled(bool /*enabled*/) {}
    // The job's last call.
    virtual void finished(TransferJob /*job*/, TransferEnd /*end*/) {}
};

// ReadRegister / WriteRegister: 0 on success, -1 when every attempt failed.
// A read value is the register as a signed 16-bit number (0xFFF7 -> -9).
// lastResult, when given, receives the link library's last result code.
int ReadRegister(RegisterLink& link, const TransferSettingsSource& settings, int reg, int32_t& value,
                 int* lastResult = nullptr);
int WriteRegister(RegisterLink& link, const TransferSettingsSource& settings, int reg, int32_t value,
                  int* lastResult = nullptr);

// What a write pass did, for the completion message: the registers written,
// and the items it gave up on (Continue, or the one a Cancel stopped at).
struct WriteReport {
    int written = 0;
    std::vector<const CValueMinMaxSubProp*> writtenItems;
    std::vector<const CValueMinMaxSubProp*> failed;
};
// "Proces zapisu ... zakończony." with how many were written, what changed on
// the relay ("[152] ind: 40 → 0", from the plan when given) and which failed.
QString WriteCompletionText(const WriteReport& report, const WritePlan* plan = nullptr);

// Before a write: the relay's value of every item the write would send
// (writeChangedOnly: the marked ones), read one by one with the read's
// per-register question (Continue: the value stays unknown), and the risk of
// each new value. Nothing is written and no value or mark changes.
TransferEnd PlanWrite(ParameterTree& tree, RegisterLink& link, const TransferSettingsSource& settings,
                      bool writeChangedOnly, TransferObserver& observer, const std::atomic<bool>* stop,
                      WritePlan& plan);

// The two passes over the tree, without the completion message. stop, when
// given, is looked at before every register. The per-register question names
// the register and says why it failed.
TransferEnd ReadAllParameters(ParameterTree& tree, RegisterLink& link, const TransferSettingsSource& settings,
                              TransferObserver& observer, const std::atomic<bool>* stop = nullptr);
TransferEnd WriteAllParameters(ParameterTree& tree, RegisterLink& link, const TransferSettingsSource& settings,
                               bool writeChangedOnly, TransferObserver& observer,
                               const std::atomic<bool>* stop = nullptr, WriteReport* report = nullptr);
// The restart question, then 237 = 88 once (result not looked at), then the
// window disabled for pauseMs.
TransferEnd RestartDevice(RegisterLink& link, const TransferSettingsSource& settings, TransferObserver& observer,
                          int pauseMs = 2000);

// The dialog's worker. One job at a time; the destructor stops and joins.
class ParameterTransfer {
public:
    ParameterTransfer(ParameterTree& tree, RegisterLink& link, TransferSettingsSource settings,
                      TransferObserver& observer);
    ~ParameterTransfer();
    ParameterTransfer(const ParameterTransfer&) = delete;
    ParameterTransfer& operator=(const ParameterTransfer&) = delete;

    // Button 1173 (and the automatic read on opening): read all, then
    // "Proces odczytu ... zakończony.". false when a job is running.
    bool startRead();
    // Button 1174: the relay's values of what would be written are read and
    // the changes confirmed (confirmWrite; No ends as Declined, nothing
    // sent); then write all or the changed ones, then "Proces zapisu ...
    // zakończony." with what was written and what failed.
    bool startWrite(bool writeChangedOnly);
    // Button 1179.
    bool startRestart();

    // Asks the running job to end before its next register; an open question
    // is still answered first. Then wait() or the destructor joins.
    void stop();
    bool running() const { return m_running.load(); }
    void wait();

    void setRestartPauseMs(int ms) { m_restartPauseMs = ms; }

private:
    bool start(TransferJob job, bool writeChangedOnly);
    void run(TransferJob job, bool writeChangedOnly);

    ParameterTree& m_tree;
    RegisterLink& m_link;
    TransferSettingsSource m_settings;
    TransferObserver& m_observer;
    int m_restartPauseMs = 2000;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_threadMutex;
    std::thread m_thread;
};

} // namespace relvo7::params
