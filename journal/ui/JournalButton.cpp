/*
 * Gives a FaultJournalThread the window's services. The constructor builds a JournalEnvironment
 * whose prompt, file choosers, file opener and busy cursor do their window work on the GUI thread,
 * then hands it to the worker. All of them except the cursor first check the shared m_closing
 * flag, so once the destructor sets it they show nothing and return default answers. press starts
 * a download with the profile's connection settings.
 */
#include "JournalButton.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include "ConnectionSettingsFromRecord.h"
#include "GuiThread.h"
#include "settings/SettingsStore.h"

namespace relvo7::panel::ui {

// The program's prompt, reached on the window thread only while the window lives.
class JournalButton::WindowPrompt final : public Prompt {
public:
    explicit WindowPrompt(const std::atomic<bool>& closing) : closing_(closing) {}
    PromptButton ask(const PromptRequest& r) override {
        // This is the answer used while closing: No if offered, else Cancel if offered, else Ok.
        // Buttons that include No give No, and an Ok-only box gives Ok.
        PromptButton answer = (r.buttons & PromptNo) ? PromptNo : (r.buttons & PromptCancel) ? PromptCancel : PromptOk;
        // answer is captured by reference, so the code relies on the lambda having run when
        // RunOnGuiThread returns. The flag is read on the GUI thread, just before the window's
        // prompt would be shown.
        RunOnGuiThread([&] {
            if (!closing_.load()) answer = prompt().ask(r);
        });
        return answer;
    }

private:
    // Refers to the owner's m_closing. The owner holds this object through a member declared after
    // the flag, so the flag outlives it.
    const std::atomic<bool>& closing_;
};

class JournalButton::WindowChoosers final : public FileDialogs {
public:
    explicit WindowChoosers(const std::atomic<bool>& closing) : closing_(closing) {}
    QString openFileName(const FileDialogRequest& r) override {
        return onWindowThread([&] { return fileDialogs().openFileName(r); });
    }
    QString saveFileName(const FileDialogRequest& r) override {
        return onWindowThread([&] { return fileDialogs().saveFileName(r); });
    }
    QString existingDirectory(const FileDialogRequest& r) override {
        return onWindowThread([&] { return fileDialogs().existingDirectory(r); });
    }
    // No colour chooser is offered through the window, so callers always get no colour.
    std::optional<std::uint32_t> chooseColor(std::uint32_t) override { return std::nullopt; }

private:
    // Returns an empty QString while closing, which callers see the same as a cancelled dialog.
    template <class F> QString onWindowThread(F&& f) {
        QString chosen;
        RunOnGuiThread([&] {
            if (!closing_.load()) chosen = f();
        });
        return chosen;
    }
    const std::atomic<bool>& closing_;
};

JournalButton::JournalButton(QWidget* window)
    : QObject(window), m_prompt(std::make_unique<WindowPrompt>(m_closing)),
      m_choosers(std::make_unique<WindowChoosers>(m_closing)) {
    JournalEnvironment env;
    env.link = &m_link;
    env.prompt = m_prompt.get();
    env.dialogs = m_choosers.get();
    // path is copied into the GUI lambda, so the worker's string need not outlive the call.
    env.openFile = [this](const QString& path) {
        RunOnGuiThread([this, path] {
            if (!m_closing.load()) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        });
    };
    // This is queued to the application object instead of run through RunOnGuiThread, so the
    // worker never waits for it, and m_closing is not checked. Calls must come in on/off pairs,
    // because each restoreOverrideCursor removes one override cursor.
    env.busy = [](bool on) {
        QMetaObject::invokeMethod(
            qApp,
            [on] {
                if (on) QApplication::setOverrideCursor(Qt::BusyCursor);
                else QApplication::restoreOverrideCursor();
            },
            Qt::QueuedConnection);
    };
    // The thread is created last, once env's pointers to m_link, m_prompt and m_choosers are
    // valid.
    m_thread = std::make_unique<FaultJournalThread>(std::move(env));
}

JournalButton::~JournalButton() {
    // The flag is set before stopping, so every worker call that reaches the GUI thread from now
    // on returns at once.
    m_closing.store(true);
    // Only the worker's own calls to the window thread are run while waiting
    // (they return at once now); the half-destroyed window gets no events.
    m_thread->stop([] { QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall); });
}

// Connection settings are read from the stored profile at each press.
void JournalButton::press() { m_thread->start(connectionSettingsFromProfile(Settings())); }

} // namespace relvo7::panel::ui
