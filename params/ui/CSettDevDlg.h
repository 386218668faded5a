#pragma once
// "Parametry RELVO-7": the relay's parameters in a property grid, with the
// read, write and restart of the relay (online only), the .relvo7 files, the
// factory values and the expand / collapse buttons. Online or offline for its
// whole life, for one software version; both are given at construction.
//
// Shown non-modal on the window thread, so the panel keeps polling and
// painting behind it. A transfer runs on the ParameterTransfer worker: the
// buttons (closing included) are disabled and the grid is read-only until it
// ends, progress bar 1105 moves with it, and its per-register questions come
// through the prompt. Online, the whole relay is read once the window is
// visible. Closing with changed values asks first.
#include <QDialog>
#include <QTimer>

#include <memory>

#include "ParameterTransfer.h"
#include "ParameterTree.h"

class QCheckBox;
class QProgressBar;
class QPushButton;

namespace relvo7::params::ui {

class ParameterGrid;

class CSettDevDlg : public QDialog, private TransferObserver {
    Q_OBJECT
public:
    // link: the relay's registers (the link library by default).
    CSettDevDlg(unsigned version, bool connected, RegisterLink* link = nullptr, QWidget* parent = nullptr);
    // A transfer still running is stopped; its open question is answered
    // (events processed) before the worker is joined.
    ~CSettDevDlg() override;

    const int m_nVersion;
    const bool m_bConnected;
    bool m_bWriteChangedOnly = true; // check box 1175

    ParameterTree& tree() { return *m_tree; }
    ParameterGrid* grid() const { return m_grid; }
    QWidget* control(int id) const;
    QProgressBar* progressBar() const { return m_progress; }
    bool transferRunning() const { return m_transfer->running(); }
    void setRestartPauseMs(int ms) { m_transfer->setRestartPauseMs(ms); }

    bool HasUnsavedChanges() const { return m_tree->HasUnsavedChanges(); }
    // The closing rules (a running transfer keeps the dialog; changed values
    // ask first); true when the dialog closed.
    bool requestClose();
    // The program is closing: stop a transfer and close without asking.
    void shutdown();

public slots:
    void accept() override {} // Enter does nothing
    void reject() override {} // nor does Escape
    void OnReadAll();         // 1173
    void OnWriteAll();        // 1174
    void RestartDevice();     // 1179
    void SaveToFile();        // 1169
    void LoadFromFile();      // 1170
    void RestoreFactorySettings(); // 1176
    void ExpandAll();         // 1178
    void CollapseAll();       // 1177

signals:
    void transferStarted(TransferJob job);
    void transferFinished(TransferJob job, TransferEnd end);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void applyColours();
    void startTransfer(TransferJob job);
    void setBusy(bool busy);
    void onAutoReadTick();

    // TransferObserver: called on the worker, posted to the window thread.
    void progress(int position) override;
    bool confirmWrite(const WritePlan& plan) override; // WriteConfirmDlg on the window thread
    void windowEnabled(bool enabled) override;
    void finished(TransferJob job, TransferEnd end) override;

    std::unique_ptr<RegisterLink> m_ownLink;
    RegisterLink* m_link;
    std::unique_ptr<ParameterTree> m_tree;
    QWidget* m_body = nullptr;
    ParameterGrid* m_grid = nullptr;
    QProgressBar* m_progress = nullptr;
    QCheckBox* m_changedOnly = nullptr;
    std::unique_ptr<ParameterTransfer> m_transfer;
    QTimer m_autoRead; // timer 1001: the automatic read once the window is visible
    bool m_closed = false;
};

} // namespace relvo7::params::ui
