#pragma once
// Button 1166 "Dziennik awarii RELVO" of the panel: starts the fault-journal
// download (FaultJournalThread) with the settings as they stand at the press;
// presses while a download runs are ignored. The window's part of the
// download lives here: its questions and the file chooser on the window
// thread, a busy cursor while the relay is read, and opening the written
// report with the desktop's default handler.
#include <QObject>
#include <atomic>
#include <memory>

#include "DeviceLink.h"
#include "FaultJournalThread.h"

class QWidget;

namespace relvo7::panel::ui {

class JournalButton : public QObject {
    Q_OBJECT
public:
    explicit JournalButton(QWidget* window);
    // Runs while the window is being destroyed: a download still running is
    // asked to stop, and from here on its questions and choosers answer
    // "cancel" without showing anything; waits until it has ended.
    ~JournalButton() override;

    void press();
    FaultJournalThread& thread() { return *m_thread; }

private:
    class WindowPrompt;
    class WindowChoosers;

    std::atomic<bool> m_closing{false};
    RealLink m_link;
    std::unique_ptr<WindowPrompt> m_prompt;
    std::unique_ptr<WindowChoosers> m_choosers;
    std::unique_ptr<FaultJournalThread> m_thread;
};

} // namespace relvo7::panel::ui
