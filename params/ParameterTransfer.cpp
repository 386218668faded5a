/*
 * Moves parameter values between the item tree and the relay through Modbus register reads and
 * writes, one job at a time on a worker thread. LibraryLink forwards each call to the MODBUS_*
 * functions, and ReadRegister and WriteRegister retry a single register. ReadAllParameters,
 * PlanWrite and WriteAllParameters walk the tree group by group, report progress and ask the
 * observer what to do after each failure. A write takes two passes: PlanWrite reads what the relay
 * holds now, the observer confirms the plan, and only then does WriteAllParameters send.
 * ParameterTransfer owns the thread, a stop flag read before each register try, and a running flag
 * cleared just before the observer's finished call.
 */
#include "ParameterTransfer.h"

#include "ParameterTexts.h"
#include "relvo7link.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

namespace relvo7::params {

int LibraryLink::read03(uint32_t deviceAddress, uint32_t first, uint32_t count, uint8_t* buffer, uint32_t size)
{
    return MODBUS_Read03(deviceAddress, first, count, buffer, size);
}

int LibraryLink::write06(uint32_t deviceAddress, uint32_t reg, int32_t value)
{
    // The library takes the value through a pointer, here a pointer to this call's own copy of the
    // argument.
    return MODBUS_Write06(deviceAddress, reg, &value);
}

uint32_t LibraryLink::deviceError()
{
    return MODBUS_GetDeviceError();
}

// Turns a failed link result into the line shown under a register's question. The exception code
// comes from deviceError and is used only for MODBUS_ERR_EXCEPTION.
QString FailureReason(int result, uint32_t exceptionCode, bool write)
{
    switch (result) {
    case MODBUS_ERR_EXCEPTION: {
        if (exceptionCode == 0)
            return QString::fromUtf16(texts::kFailureExceptionUnknown);
        // Codes 1 to 4 get a name after the number. Any other nonzero code shows its number with
        // an empty name; code 0 was already answered above with the generic text.
        const char16_t* name = exceptionCode == 1   ? texts::kExceptionIllegalFunction
                               : exceptionCode == 2 ? texts::kExceptionIllegalAddress
                               : exceptionCode == 3 ? texts::kExceptionIllegalValue
                               : exceptionCode == 4 ? texts::kExceptionDeviceFailure
                                                    : u"";
        return QString::fromUtf16(texts::kFailureException).arg(QString::number(exceptionCode), QString::fromUtf16(name));
    }
    case MODBUS_ERR_TIMEOUT:
        // A write has its own timeout text, because the relay may have carried out a write whose
        // reply was lost.
        return QString::fromUtf16(write ? texts::kFailureTimeoutWrite : texts::kFailureTimeout);
    case MODBUS_ERR_IO:
    case MODBUS_ERR_CLOSED:
        // I/O and closed-link results show as no link, and any other result as a bad reply; both
        // texts carry the raw result code.
        return QString::fromUtf16(texts::kFailureNoLink).arg(result);
    default:
        return QString::fromUtf16(texts::kFailureBadReply).arg(result);
    }
}

bool TransferObserver::confirmWrite(const WritePlan& plan)
{
    // Only Yes confirms. The default button is No, so a box dismissed by default sends nothing.
    return ask({WritePlanCaption(), WritePlanText(plan), PromptIcon::Warning, PromptYes | PromptNo, PromptNo}) ==
           PromptYes;
}

QString WriteCompletionText(const WriteReport& report, const WritePlan* plan)
{
    QString text = QString::fromUtf16(texts::kWriteDoneText) + QStringLiteral("\r\n") +
                   QString::fromUtf16(texts::kWrittenCount).arg(report.written);
    if (plan) {
        // What the relay holds now that it did not before, short: "[152] ind: 40 → 0".
        QStringList changed;
        for (const PlannedWrite& w : plan->writes) {
            // A planned write is listed only if it changes the relay's value and was actually
            // written. std::find scans writtenItems once for each planned write.
            if (w.changes() && std::find(report.writtenItems.begin(), report.writtenItems.end(), w.item) !=
                                   report.writtenItems.end())
                changed << ShortChangeLine(w);
        }
        if (!changed.isEmpty())
            text += QStringLiteral("\r\n") + QString::fromUtf16(texts::kChangedOnRelay).arg(changed.join(QStringLiteral("; ")));
    }
    if (!report.failed.empty()) {
        QStringList names;
        for (const CValueMinMaxSubProp* item : report.failed)
            names << item->displayedName();
        // Failed registers are listed one per line by their row labels, after any list of changes.
        text += QStringLiteral("\r\n") + QString::fromUtf16(texts::kWriteFailedList).arg(names.join(QStringLiteral("\r\n")));
    }
    return text;
}

int ReadRegister(RegisterLink& link, const TransferSettingsSource& settings, int reg, int32_t& value,
                 int* lastResult)
{
    // attempts is the number of tries, but 0 and 1 both give a single try. With 3, the loop tries
    // with 3, 2 and 1 left and stops when the count reaches 0. The settings are fetched again on
    // every try.
    uint32_t attempts = settings().attempts;
    uint8_t buffer[10] = {};
    for (;;) {
        const int rc = link.read03(settings().deviceAddress, static_cast<uint32_t>(reg), 1, buffer, sizeof buffer);
        // lastResult holds the code of the latest try, so after a failure the caller can tell why
        // the final try failed.
        if (lastResult)
            *lastResult = rc;
        if (rc > 0) {
            // A positive result means a reply came. Its first two bytes are one big-endian
            // register, sign-extended through int16, so 0xFF 0xFE reads as -2.
            value = static_cast<int16_t>(static_cast<uint16_t>(buffer[0] * 256 + buffer[1]));
            return 0;
        }
        if (attempts != 0)
            --attempts;
        if (attempts == 0)
            return -1;
    }
}

int WriteRegister(RegisterLink& link, const TransferSettingsSource& settings, int reg, int32_t value,
                  int* lastResult)
{
    // Uses the same retry count as ReadRegister. The value is passed on as given, with no
    // narrowing here.
    uint32_t attempts = settings().attempts;
    for (;;) {
        const int rc = link.write06(settings().deviceAddress, static_cast<uint32_t>(reg), value);
        if (lastResult)
            *lastResult = rc;
        if (rc > 0)
            return 0;
        if (attempts != 0)
            --attempts;
        if (attempts == 0)
            return -1;
    }
}

// The register's question: its text as it always read, then why it failed.
static PromptRequest registerQuestion(const char16_t* text, const CValueMinMaxSubProp& item, const QString& reason)
{
    return {QString::fromUtf16(texts::kCaptionWarning),
            QString::asprintf(QString::fromUtf16(text).toUtf8().constData(), item.GetRegister(),
                              item.displayedName().toUtf8().constData()) +
                QStringLiteral("\r\n") + reason,
            PromptIcon::Warning, PromptCancel | PromptTryAgain | PromptContinue, PromptTryAgain};
}

// Anything but Try Again or Continue (a closed box included) cancels, so an
// unanswerable question can never loop.
enum class Choice { Cancel, TryAgain, Continue };
static Choice choiceOf(PromptButton b)
{
    return b == PromptTryAgain ? Choice::TryAgain : b == PromptContinue ? Choice::Continue : Choice::Cancel;
}

// A null flag means the job cannot be stopped.
static bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

TransferEnd ReadAllParameters(ParameterTree& tree, RegisterLink& link, const TransferSettingsSource& settings,
                              TransferObserver& observer, const std::atomic<bool>* stop)
{
    observer.progress(0);
    const int n = tree.GetPropertyCount();
    for (int i = 0; i < n; ++i) {
        // Progress moves by group: with 4 groups it shows 0, 25, 50 and 75, then drops back to 0
        // at the end. A tree with no groups skips the loop, so nothing divides by zero.
        observer.progress(i * 100 / n);
        ParameterGroup& group = tree.GetProperty(i);
        for (int j = 0; j < group.GetSubItemsCount(); ++j) {
            CValueMinMaxSubProp& item = group.GetSubItem(j);
            for (;;) {
                // Checked before every try of a register, retries after Try Again included, but
                // never while a question is open.
                if (stopped(stop))
                    return TransferEnd::Stopped;
                int32_t value = 0;
                int result = 0;
                if (ReadRegister(link, settings, item.GetRegister(), value, &result) == 0) {
                    // The value read is stored in the item's kind and the mark is cleared, since
                    // panel and relay now agree.
                    item.setRegisterValue(value);
                    item.SetChanged(false, true);
                    break;
                }
                const QString reason = FailureReason(result, link.deviceError(), false);
                const Choice c = choiceOf(observer.ask(registerQuestion(texts::kReadErrorText, item, reason)));
                if (c == Choice::Cancel)
                    return TransferEnd::Cancelled; // the bar stays at this group
                if (c == Choice::Continue) {
                    // Continue also clears the mark, even though the panel keeps the value it had.
                    item.SetChanged(false, true);
                    break;
                }
            }
        }
    }
    observer.progress(0);
    return TransferEnd::Completed;
}

TransferEnd PlanWrite(ParameterTree& tree, RegisterLink& link, const TransferSettingsSource& settings,
                      bool writeChangedOnly, TransferObserver& observer, const std::atomic<bool>* stop,
                      WritePlan& plan)
{
    plan.deviceAddress = settings().deviceAddress;
    // Emptied first, so a reused plan holds only this pass.
    plan.writes.clear();
    observer.progress(0);
    const int n = tree.GetPropertyCount();
    for (int i = 0; i < n; ++i) {
        observer.progress(i * 100 / n);
        ParameterGroup& group = tree.GetProperty(i);
        for (int j = 0; j < group.GetSubItemsCount(); ++j) {
            CValueMinMaxSubProp& item = group.GetSubItem(j);
            // Uses the same skip rules as WriteAllParameters: disabled items, Other items and, for
            // a changed-only write, unmarked items.
            if (!item.IsEnabled() || item.kind() == ItemKind::Other || (writeChangedOnly && !item.IsChanged()))
                continue;
            std::optional<int32_t> relayValue;
            for (;;) {
                if (stopped(stop))
                    return TransferEnd::Stopped;
                int32_t value = 0;
                int result = 0;
                // The relay's current value is read only to show old against new, and a failure
                // here asks the same question as in a read.
                if (ReadRegister(link, settings, item.GetRegister(), value, &result) == 0) {
                    relayValue = value;
                    break;
                }
                const QString reason = FailureReason(result, link.deviceError(), false);
                const Choice c = choiceOf(observer.ask(registerQuestion(texts::kReadErrorText, item, reason)));
                if (c == Choice::Cancel) {
                    observer.progress(0);
                    return TransferEnd::Cancelled;
                }
                if (c == Choice::Continue)
                    break; // the relay's value stays unknown
            }
            const int32_t newValue = item.registerValue();
            // The plan keeps a pointer into the tree, so the tree must outlive the plan. The risk
            // is judged from the register, the old value (which may be unknown) and the new value.
            plan.writes.push_back({&item, relayValue, newValue, RiskOf(item.GetRegister(), relayValue, newValue)});
        }
    }
    observer.progress(0);
    return TransferEnd::Completed;
}

TransferEnd WriteAllParameters(ParameterTree& tree, RegisterLink& link, const TransferSettingsSource& settings,
                               bool writeChangedOnly, TransferObserver& observer, const std::atomic<bool>* stop,
                               WriteReport* report)
{
    WriteReport unused;
    // Without a caller's report, the counts go into a local one and are thrown away.
    WriteReport& done = report ? *report : unused;
    observer.progress(0);
    const int n = tree.GetPropertyCount();
    for (int i = 0; i < n; ++i) {
        observer.progress(i * 100 / n);
        ParameterGroup& group = tree.GetProperty(i);
        for (int j = 0; j < group.GetSubItemsCount(); ++j) {
            CValueMinMaxSubProp& item = group.GetSubItem(j);
            if (!item.IsEnabled() || item.kind() == ItemKind::Other)
                continue;
            for (;;) {
                if (stopped(stop))
                    return TransferEnd::Stopped;
                // Checked again on each Try Again, so an item whose mark was cleared in the
                // meantime is skipped.
                if (writeChangedOnly && !item.IsChanged())
                    break;
                // A value a 16-bit register cannot hold (a file may bring one) is
                // never sent cut to its low 16 bits: it fails like a refused write.
                const int32_t value = item.registerValue();
                // A value fits if it is a signed or an unsigned 16-bit number, -32768 to 65535. A
                // value such as 70000 gets the too-wide text instead of a link code.
                const bool fits = value >= -32768 && value <= 65535;
                int result = 0;
                if (fits && WriteRegister(link, settings, item.GetRegister(), value, &result) == 0) {
                    item.SetChanged(false, true);
                    ++done.written;
                    done.writtenItems.push_back(&item);
                    break;
                }
                const QString reason = fits ? FailureReason(result, link.deviceError(), true)
                                            : QString::fromUtf16(texts::kFailureTooWide).arg(value);
                const Choice c = choiceOf(observer.ask(registerQuestion(texts::kWriteErrorText, item, reason)));
                // Cancel counts this item as failed, resets progress and ends the job. Items after
                // it are neither written nor listed.
                if (c == Choice::Cancel) {
                    done.failed.push_back(&item);
                    observer.progress(0);
                    return TransferEnd::Cancelled;
                }
                if (c == Choice::Continue) {
                    done.failed.push_back(&item);
                    break; // the item keeps its mark
                }
            }
        }
    }
    observer.progress(0);
    return TransferEnd::Completed;
}

TransferEnd RestartDevice(RegisterLink& link, const TransferSettingsSource& settings, TransferObserver& observer,
                          int pauseMs)
{
    // Yes is the default button. Any other answer, a closed box included, declines without sending
    // anything.
    const PromptButton answer = observer.ask({QString::fromUtf16(texts::kCaptionRestart), QString::fromUtf16(texts::kRestartQuestion),
                                              PromptIcon::Warning, PromptYes | PromptNo, PromptYes});
    if (answer != PromptYes)
        return TransferEnd::Declined;
    link.write06(settings().deviceAddress, 237, 88); // a lost request is not reported
    // The window is disabled for the pause, which sleeps on the calling thread; under
    // ParameterTransfer that is the worker.
    observer.windowEnabled(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    observer.windowEnabled(true);
    return TransferEnd::Completed;
}

ParameterTransfer::ParameterTransfer(ParameterTree& tree, RegisterLink& link, TransferSettingsSource settings,
                                     TransferObserver& observer)
    : m_tree(tree), m_link(link), m_settings(std::move(settings)), m_observer(observer)
{
}

ParameterTransfer::~ParameterTransfer()
{
    // Stops and then joins, so the worker never outlives this object. The join still waits while a
    // question is open, because the flag is read only between tries.
    stop();
    wait();
}

bool ParameterTransfer::startRead() { return start(TransferJob::Read, false); }
bool ParameterTransfer::startWrite(bool writeChangedOnly) { return start(TransferJob::Write, writeChangedOnly); }
bool ParameterTransfer::startRestart() { return start(TransferJob::Restart, false); }

bool ParameterTransfer::start(TransferJob job, bool writeChangedOnly)
{
    std::lock_guard lock(m_threadMutex);
    // Refuses while a job is running, and also when called on the worker thread itself, where the
    // join below could not work.
    if (m_running.load() || (m_thread.joinable() && m_thread.get_id() == std::this_thread::get_id()))
        return false;
    if (m_thread.joinable())
        m_thread.join(); // the previous job has ended (at most it is returning from finished())
    // The stop flag is cleared for the new job and the running flag is set before the thread
    // starts, so any start in the meantime is refused.
    m_stop = false;
    m_running = true;
    m_thread = std::thread([this, job, writeChangedOnly] { run(job, writeChangedOnly); });
    return true;
}

void ParameterTransfer::run(TransferJob job, bool writeChangedOnly)
{
    TransferEnd end = TransferEnd::Completed;
    switch (job) {
    case TransferJob::Read:
        end = ReadAllParameters(m_tree, m_link, m_settings, m_observer, &m_stop);
        // The done message follows a completed or a cancelled read; only a stop shows nothing.
        if (end != TransferEnd::Stopped)
            m_observer.ask({QString::fromUtf16(texts::kDialogTitle), QString::fromUtf16(texts::kReadDoneText), PromptIcon::Information,
                            PromptOk, PromptOk});
        break;
    case TransferJob::Write: {
        // Nothing is sent before the user has seen what changes on the relay.
        WritePlan plan;
        WriteReport report;
        end = PlanWrite(m_tree, m_link, m_settings, writeChangedOnly, m_observer, &m_stop, plan);
        // The confirm question comes only when the plan has writes; an empty plan goes straight to
        // the write pass without asking.
        if (end == TransferEnd::Completed && !plan.writes.empty() && !m_observer.confirmWrite(plan))
            end = TransferEnd::Declined;
        if (end == TransferEnd::Completed)
            end = WriteAllParameters(m_tree, m_link, m_settings, writeChangedOnly, m_observer, &m_stop, &report);
        // Completed and Cancelled both end with the completion box, a cancel during planning
        // included, which reports a zero count. The box warns when any register failed.
        if (end != TransferEnd::Stopped && end != TransferEnd::Declined)
            m_observer.ask({QString::fromUtf16(texts::kDialogTitle), WriteCompletionText(report, &plan),
                            report.failed.empty() ? PromptIcon::Information : PromptIcon::Warning, PromptOk,
                            PromptOk});
        break;
    }
    case TransferJob::Restart:
        end = RestartDevice(m_link, m_settings, m_observer, m_restartPauseMs);
        break;
    }
    // Running is cleared before finished, so the observer sees the transfer as idle. A start
    // called from inside finished is still refused by the thread check in start.
    m_running = false;
    m_observer.finished(job, end);
}

void ParameterTransfer::stop()
{
    // Only raises the flag. The job ends at its next check, never during a question or the restart
    // pause.
    m_stop = true;
}

void ParameterTransfer::wait()
{
    std::lock_guard lock(m_threadMutex);
    // When called on the worker itself, wait returns without joining.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

} // namespace relvo7::params
