#include "ParametersLauncher.h"

#include "CFirmwareDlg.h"
#include "CSettDevDlg.h"
#include "ParametersOpening.h"
#include "SharedState.h"

#include <QWidget>

namespace relvo7::params::ui {

ParametersLauncher::ParametersLauncher(QObject* owner) : QObject(owner)
{
    // The panel closing closes the dialog with it (a transfer is stopped first).
    if (auto* panel = qobject_cast<QDialog*>(owner))
        connect(panel, &QDialog::finished, this, &ParametersLauncher::closeDialog);
    startToolHooks();
}

ParametersLauncher::~ParametersLauncher()
{
    closeDialog();
}

void ParametersLauncher::closeDialog()
{
    if (CSettDevDlg* dlg = m_dialog.data()) {
        disconnect(dlg, nullptr, this, nullptr);
        m_dialog = nullptr;
        dlg->shutdown();
        delete dlg;
    }
    ParametersThreadRunning.store(0);
}

void ParametersLauncher::press()
{
    if (m_dialog) {
        bringBack();
        return;
    }
    if (m_choosing)
        return; // the version choice is up (it is modal; a press cannot normally come)

    ParametersThreadRunning.store(1);
    std::optional<ParametersOpening> opening = OnlineOpening(PollingThreadRunning.load(), DeviceVersion.load());
    if (!opening) {
        m_choosing = true;
        CFirmwareDlg choice;
        const bool chosen = choice.exec() == QDialog::Accepted;
        m_choosing = false;
        if (!chosen) {
            ParametersThreadRunning.store(0);
            return;
        }
        opening = ParametersOpening{static_cast<unsigned>(choice.m_nVersion), false};
    }
    // A window of its own, but owned by the panel: the panel runs modally, and
    // only its own windows take input beside it.
    m_dialog = new CSettDevDlg(opening->version, opening->online, nullptr, qobject_cast<QWidget*>(parent()));
    m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(m_dialog, &QDialog::finished, this, &ParametersLauncher::onClosed);
    m_dialog->show();
    emit opened(m_dialog);
}

void ParametersLauncher::bringBack()
{
    m_dialog->setWindowState(m_dialog->windowState() & ~Qt::WindowMinimized);
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void ParametersLauncher::onClosed()
{
    if (m_dialog)
        m_dialog->deleteLater();
    m_dialog = nullptr;
    ParametersThreadRunning.store(0);
}

} // namespace relvo7::params::ui
