/*
 * The window's side of the fault-journal download: it fills the JournalEnvironment that
 * FaultJournalThread works with, pointing it at the button's own link, the shared prompt and file
 * dialogs, and two callbacks that reach the application thread. A press hands the thread the
 * connection settings as they stand then, and the destructor stops the thread while pumping
 * events.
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

namespace {

JournalEnvironment windowEnvironment(DeviceLink& link) {
    JournalEnvironment env;
    env.link = &link;
    env.prompt = &prompt();
    env.dialogs = &fileDialogs();
    env.openFile = [](const QString& path) {
        RunOnGuiThread([path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    };
    // Queued even when called on the GUI thread, so the on and off calls from the worker reach the
    // cursor in their order; override cursors stack in Qt, so each on needs its off.
    env.busy = [](bool on) {
        QMetaObject::invokeMethod(
            qApp,
            [on] {
                if (on) QApplication::setOverrideCursor(Qt::BusyCursor);
                else QApplication::restoreOverrideCursor();
            },
            Qt::QueuedConnection);
    };
    return env;
}

} // namespace

// m_link is declared before m_thread, so it already exists when its address goes into the
// environment.
JournalButton::JournalButton(QWidget* window) : QObject(window), m_thread(windowEnvironment(m_link)) {}

JournalButton::~JournalButton() {
    // User input is left out, so while the window waits for the thread to stop, only posted work
    // such as the download's questions runs, and clicks on the closing window do not.
    m_thread.stop([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}

void JournalButton::press() { m_thread.start(connectionSettingsFrom(Settings())); }

} // namespace relvo7::panel::ui
