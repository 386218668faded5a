#pragma once
// Button 1166 "Dziennik awarii RELVO" of the panel: starts the fault-journal
// download (FaultJournalThread) with the settings as they stand at the press;
// presses while a download runs are ignored. The window's part of the
// download lives here: a busy cursor while the relay is read, and opening the
// written report with the desktop's default handler.
#include <QObject>

#include "DeviceLink.h"
#include "FaultJournalThread.h"

class QWidget;

namespace relvo7::panel::ui {

class JournalButton : public QObject {
    Q_OBJECT
public:
    explicit JournalButton(QWidget* window);
    // A download still running is asked to stop; its questions are answered
    // (events processed) until it has ended.
    ~JournalButton() override;

    void press();
    FaultJournalThread& thread() { return m_thread; }

private:
    RealLink m_link;
    FaultJournalThread m_thread;
};

} // namespace relvo7::panel::ui
