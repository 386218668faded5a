#pragma once
// The panel's "Parametry RELVO" button (after its password check): opens the
// parameters dialog, or brings back the one already open (also from the
// minimised state); there is never a second. Online with the connected
// relay's version while the panel polls; otherwise the version is chosen
// first in CFirmwareDlg. ParametersThreadRunning is 1 from the press until
// the dialog has closed. The dialog lives on the window thread, non-modal, so
// the panel keeps polling and painting; when the panel goes, the dialog is
// shut down with it.
#include <QObject>
#include <QPointer>

#include "CSettDevDlg.h"

namespace relvo7::params::ui {

class ParametersLauncher : public QObject {
    Q_OBJECT
public:
    explicit ParametersLauncher(QObject* owner = nullptr);
    ~ParametersLauncher() override;

    void press();
    // Closes an open dialog without its question (the program is closing).
    void closeDialog();
    CSettDevDlg* dialog() const { return m_dialog; }

signals:
    void opened(CSettDevDlg* dialog);

private:
    void bringBack();
    void startToolHooks(); // ParametersToolHooks.cpp
    void onClosed();

    QPointer<CSettDevDlg> m_dialog;
    bool m_choosing = false;
};

} // namespace relvo7::params::ui
