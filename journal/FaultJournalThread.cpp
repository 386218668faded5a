#include "FaultJournalThread.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "Decoding.h"
#include "JournalTexts.h"
#include "SaveFileName.h"
#include "SharedState.h"

namespace relvo7::panel {

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

bool stopRequested() { return JournalRunning.load() == 0; }

void showFailure(Prompt& prompt) {
    prompt.ask({u(text::kJournalErrorCaption), u(text::kJournalFailed), PromptIcon::Error, PromptOk, PromptOk});
}

void showRefusal(Prompt& prompt) {
    prompt.ask({u(text::kJournalErrorCaption), u(text::kJournalRefused), PromptIcon::Warning, PromptOk, PromptOk});
}

// Steps 1 to 11 of the download; JournalRunning is already 1.
JournalOutcome download(const ConnectionSettings& settings, JournalEnvironment& env, QString* reportPath) {
    DeviceLink& link = *env.link;
    Prompt& prompt = *env.prompt;
    const auto address = static_cast<uint32_t>(settings.nDeviceAddress); // once for the whole download
    auto busy = [&](bool on) {
        if (env.busy) env.busy(on);
    };

    // A relay the panel is connected to and knows to be too old is refused
    // before anything is asked.
    if (PollingThreadRunning.load() != 0) {
        const int32_t known = DeviceVersion.load();
        if (known > 0 && uint32_t(known) < kJournalMinimumVersion) {
            showRefusal(prompt);
            return JournalOutcome::Refused;
        }
    }

    FileDialogRequest request;
    request.caption = QStringLiteral("Zapisz jako");
    request.directory = u(text::kJournalDefaultName) + QStringLiteral(".html");
    request.filter = u(text::kJournalFileFilter);
    request.defaultSuffix = QStringLiteral("html");
    const QString chosen = askSaveFileName(*env.dialogs, prompt, request);
    if (chosen.isEmpty()) return JournalOutcome::Cancelled;
    if (stopRequested()) return JournalOutcome::Stopped;
    const QString path = QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath());

    // The panel's polling connection is used as it stands; otherwise one of
    // our own, decided once so that exactly what was opened gets closed.
    const bool ownConnection = PollingThreadRunning.load() == 0;
    busy(true);
    if (ownConnection && !openJournalConnection(link, settings)) {
        closeJournalConnection(link, settings);
        busy(false);
        if (stopRequested()) return JournalOutcome::Stopped;
        showFailure(prompt);
        return JournalOutcome::Failed;
    }
    const JournalReadResult read =
        readJournal(link, address, env.pause, stopRequested, std::max(1, int(settings.nRetries)));
    if (ownConnection) closeJournalConnection(link, settings);
    busy(false);

    if (read.status == JournalReadResult::Stopped || stopRequested()) return JournalOutcome::Stopped;
    if (read.status == JournalReadResult::Refused) {
        showRefusal(prompt); // says it all: not followed by the link-or-disk message
        return JournalOutcome::Refused;
    }
    if (read.status == JournalReadResult::Failed) {
        showFailure(prompt); // nothing is written: an earlier report stays as it was
        return JournalOutcome::Failed;
    }

    // The report: written whole or not at all, and a failure is said.
    const std::optional<std::string> templateBytes = loadReportTemplate();
    const std::time_t now = env.clock();
    std::tm local{};
    localtime_r(&now, &local);
    if (!templateBytes || writeReportFile(path, fillReportTemplate(*templateBytes, read.data, address, local)) != 0) {
        showFailure(prompt);
        return JournalOutcome::Failed;
    }
    if (reportPath) *reportPath = path;

    const QString question = u(text::kJournalSavedHead) + path + u(text::kJournalSavedTail);
    const PromptButton answer =
        prompt.ask({u(text::kJournalTitle), question, PromptIcon::Question, PromptYes | PromptNo, PromptYes});
    if (answer == PromptYes && env.openFile) env.openFile(path);
    return JournalOutcome::Written;
}

} // namespace

JournalOutcome RunFaultJournal(const ConnectionSettings& settings, JournalEnvironment& env, QString* reportPath) {
    JournalRunning.store(1);
    const JournalOutcome outcome = download(settings, env, reportPath);
    JournalRunning.store(0);
    return outcome;
}

FaultJournalThread::~FaultJournalThread() { stop(); }

bool FaultJournalThread::start(const ConnectionSettings& settings) {
    if (JournalRunning.load() != 0 || active_.load()) return false;
    if (thread_.joinable()) thread_.join(); // the previous download has ended
    // Set here, before the worker exists, so that a second press cannot slip in.
    JournalRunning.store(1);
    active_.store(true);
    thread_ = std::thread([this, settings] {
        lastOutcome_.store(download(settings, env_, nullptr));
        JournalRunning.store(0);
        active_.store(false);
    });
    return true;
}

void FaultJournalThread::stop(const std::function<void()>& whileWaiting) {
    if (active_.load()) {
        JournalRunning.store(0);
        while (active_.load()) {
            if (whileWaiting) whileWaiting();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (thread_.joinable()) thread_.join();
}

} // namespace relvo7::panel
