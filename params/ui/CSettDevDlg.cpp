/*
 * Runs the parameters dialog. The constructor builds the tree for the given version, a
 * ParameterTransfer over that tree and the register link, and the controls; online it also starts
 * a timer whose first tick while the window is visible reads the whole relay. Read, Write and
 * Restart all go through startTransfer, which disables the controls through setBusy before asking
 * the worker to start. The worker reports back through the TransferObserver methods, which queue
 * their work onto the window thread; the write question runs there through RunOnGuiThread. Closing
 * goes through requestClose, and shutdown or the destructor stop the worker before the grid and
 * the tree are destroyed.
 */
#include "CSettDevDlg.h"

#include "ParameterFile.h"
#include "ParameterGrid.h"
#include "ParameterGridModel.h"
#include "ParameterTexts.h"
#include "ParametersOpening.h"
#include "ParamsUiTexts.h"
#include "SettingsStore.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include "WrapButton.h"
#include "WriteConfirmDlg.h"
#include "core/GuiThread.h"
#include "ScreenFit.h"

namespace relvo7::params::ui {

namespace {
// This is the delay between checks for visibility, not a read period: onAutoReadTick stops the
// timer at its first tick while the window is visible.
constexpr int kAutoReadPeriodMs = 100;

QString T(const char16_t* text) { return QString::fromUtf16(text); }

QColor toQColor(ColorRef c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// The process-wide settings of a transfer, read afresh for every register.
TransferSettings currentTransferSettings()
{
    // Each field is loaded on its own through SharedLoad, and the device address is converted to
    // unsigned 32 bits.
    const SettingsRecord& s = Settings();
    return {static_cast<uint32_t>(SharedLoad(s.nDeviceAddress)), SharedLoad(s.nRetries)};
}

QFrame* etchedLine(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}
} // namespace

CSettDevDlg::CSettDevDlg(unsigned version, bool connected, RegisterLink* link, QWidget* parent)
    : QDialog(parent), m_nVersion(static_cast<int>(version)), m_bConnected(connected)
{
    // With no link given, the dialog owns a LibraryLink. m_ownLink is declared before m_transfer,
    // so it is destroyed after the transfer that uses it.
    if (!link) {
        m_ownLink = std::make_unique<LibraryLink>();
        link = m_ownLink.get();
    }
    m_link = link;
    setObjectName(QStringLiteral("CSettDevDlg"));
    setWindowTitle(T(params::texts::kDialogTitle));
    // Title bar with the system menu, a minimise box and the close box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/params/icon148.svg")));

    m_tree = std::make_unique<ParameterTree>(BuildParameterTree(version));
    // The transfer keeps the tree and the link and reports to this dialog; the cast selects the
    // private TransferObserver base.
    m_transfer = std::make_unique<ParameterTransfer>(*m_tree, *m_link, currentTransferSettings,
                                                     static_cast<TransferObserver&>(*this));
    buildControls();
    applyColours();

    // At construction nothing is busy, so only the connection state passed to ActionsFor decides
    // whether Read, Write and Restart start out enabled.
    const DialogActions actions = ActionsFor(m_bConnected, false);
    for (int id : {1173, 1174, 1179})
        control(id)->setEnabled(actions.transfer);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);

    // Offline no timer runs and nothing is read automatically.
    if (m_bConnected) {
        m_autoRead.setInterval(kAutoReadPeriodMs);
        connect(&m_autoRead, &QTimer::timeout, this, &CSettDevDlg::onAutoReadTick);
        m_autoRead.start();
    }
}

CSettDevDlg::~CSettDevDlg()
{
    m_autoRead.stop();
    shutdown();
    // The worker is destroyed before the grid. The grid is then deleted by hand because the
    // members, m_tree included, are destroyed before the QDialog base deletes its child widgets.
    m_transfer.reset();
    // The grid's model refers to the tree: it goes first.
    delete m_grid;
    m_grid = nullptr;
}

void CSettDevDlg::buildControls()
{
    // Each button gets its id as its object name, which is how control(id) finds it. Default and
    // auto-default are off, so no button reacts to Enter.
    auto button = [this](int id, const char16_t* text, bool wrap = false) {
        QPushButton* b = wrap ? new WrapButton(T(text), this) : new QPushButton(T(text), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };

    // The grid works on the tree this dialog owns; its object name makes control(1171) return it.
    m_grid = new ParameterGrid(*m_tree, this);
    m_grid->setObjectName(QStringLiteral("1171"));

    QPushButton* expand = button(1178, texts::kExpandAll);
    QPushButton* collapse = button(1177, texts::kCollapseAll);
    QPushButton* factory = button(1176, texts::kFactory);
    QPushButton* save = button(1169, texts::kSaveToFile, true);
    QPushButton* load = button(1170, texts::kLoadFromFile, true);
    QPushButton* write = button(1174, texts::kWriteAll, true);
    QPushButton* read = button(1173, texts::kReadAll, true);
    QPushButton* restart = button(1179, texts::kRestart);
    QPushButton* close = button(1172, texts::kClose);
    m_changedOnly = new QCheckBox(T(texts::kWriteChangedOnly), this);
    m_changedOnly->setObjectName(QStringLiteral("1175"));
    // The box starts from m_bWriteChangedOnly, and the toggled handler below keeps that field in
    // step with it; startTransfer reads the field, not the box.
    m_changedOnly->setChecked(m_bWriteChangedOnly);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1105"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(fontMetrics().height());

    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(expand);
    treeButtons->addWidget(collapse);
    treeButtons->addWidget(etchedLine(QFrame::VLine, this));
    treeButtons->addWidget(factory, 1);

    auto* fileBox = new QGroupBox(T(texts::kFileGroup), this);
    auto* fileLayout = new QVBoxLayout(fileBox);
    fileLayout->addWidget(save);
    fileLayout->addWidget(load);

    auto* transferBox = new QGroupBox(T(texts::kTransferGroup), this);
    auto* transferLayout = new QGridLayout(transferBox);
    transferLayout->addWidget(m_changedOnly, 0, 0, 1, 2);
    transferLayout->addWidget(write, 1, 0);
    transferLayout->addWidget(read, 1, 1);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(new QLabel(T(texts::kProgressLabel), transferBox));
    progressRow->addWidget(m_progress, 1);
    transferLayout->addLayout(progressRow, 2, 0, 1, 2);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(fileBox, 2);
    boxes->addWidget(transferBox, 5);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(restart);
    bottom->addStretch(1);
    bottom->addWidget(close);

    // The client area is one widget that paints the interface background
    // (a window's own background fill is left to the platform).
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_body);
    auto* layout = new QVBoxLayout(m_body);
    layout->addWidget(m_grid, 1);
    layout->addLayout(treeButtons);
    layout->addWidget(etchedLine(QFrame::HLine, this));
    layout->addLayout(boxes);
    layout->addLayout(bottom);

    connect(expand, &QPushButton::clicked, this, &CSettDevDlg::ExpandAll);
    connect(collapse, &QPushButton::clicked, this, &CSettDevDlg::CollapseAll);
    connect(factory, &QPushButton::clicked, this, &CSettDevDlg::RestoreFactorySettings);
    connect(save, &QPushButton::clicked, this, &CSettDevDlg::SaveToFile);
    connect(load, &QPushButton::clicked, this, &CSettDevDlg::LoadFromFile);
    connect(write, &QPushButton::clicked, this, &CSettDevDlg::OnWriteAll);
    connect(read, &QPushButton::clicked, this, &CSettDevDlg::OnReadAll);
    connect(restart, &QPushButton::clicked, this, &CSettDevDlg::RestartDevice);
    // Close applies the same rules as the close box: a running transfer or a refused question
    // keeps the dialog open.
    connect(close, &QPushButton::clicked, this, [this] { requestClose(); });
    connect(m_changedOnly, &QCheckBox::toggled, this, [this](bool on) { m_bWriteChangedOnly = on; });

    // About the size of the 401 x 431 dialog units of the layout, but never
    // beyond the screen (at 1024 x 768 the grid gets less height and scrolls;
    // the title bar and the buttons stay on the screen).
    const int unit = fontMetrics().averageCharWidth();
    // Example: an average character width of 7 gives 7*401/4 = 701, plus 40 = 741 wide, and a font
    // height of 16 gives 16*431/8 = 862 high. Each is raised to at least 560 and 640, then FitSize
    // reduces the size to the screen area.
    resize(FitSize(QSize(qMax(unit * 401 / 4 + 40, 560), qMax(fontMetrics().height() * 431 / 8, 640)),
                   ScreenArea(this)));
    KeepOnScreen(this);
}

void CSettDevDlg::applyColours()
{
    // The interface colours for the window, its static texts, group boxes and
    // the check box; buttons, the progress bar and the grid keep their own.
    const SettingsRecord& s = Settings();
    // Without the graphic style the platform palette stays unchanged.
    if (!s.bGraphicStyle)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(s.clrBackground));
    p.setColor(QPalette::WindowText, toQColor(s.clrText));
    setPalette(p);
    // Both need auto-fill: m_body covers the whole client area with no margins, so without it the
    // dialog's own Window fill would not show.
    setAutoFillBackground(true);
    m_body->setAutoFillBackground(true);
}

QWidget* CSettDevDlg::control(int id) const
{
    // Returns the first child whose object name is the id's decimal text, for example 1174 for the
    // write button, or null when no child has that name.
    return findChild<QWidget*>(QString::number(id));
}

void CSettDevDlg::onAutoReadTick()
{
    // Ticks while the window is hidden do nothing and the timer keeps running. The first tick
    // after the window is shown stops the timer for good and starts one read.
    if (!isVisible())
        return;
    m_autoRead.stop();
    OnReadAll();
}

void CSettDevDlg::OnReadAll() { startTransfer(TransferJob::Read); }
void CSettDevDlg::OnWriteAll() { startTransfer(TransferJob::Write); }
void CSettDevDlg::RestartDevice() { startTransfer(TransferJob::Restart); }

void CSettDevDlg::startTransfer(TransferJob job)
{
    // A request while a job runs, or after the dialog has closed, is dropped.
    if (m_transfer->running() || m_closed)
        return;
    // The controls are disabled before the start, so nothing can start a second job in between; if
    // the worker does not start, they are enabled again.
    setBusy(true);
    bool started = false;
    switch (job) {
    case TransferJob::Read:
        started = m_transfer->startRead();
        break;
    case TransferJob::Write:
        started = m_transfer->startWrite(m_bWriteChangedOnly);
        break;
    case TransferJob::Restart:
        started = m_transfer->startRestart();
        break;
    }
    if (!started) {
        setBusy(false);
        return;
    }
    // The signal is sent only for a job that really started.
    emit transferStarted(job);
}

void CSettDevDlg::setBusy(bool busy)
{
    // The transfer buttons follow actions.transfer, and the local ones (factory, save, load, the
    // check box and Close) follow actions.local. The grid is read-only only while busy.
    const DialogActions actions = ActionsFor(m_bConnected, busy);
    for (int id : {1173, 1174, 1179})
        control(id)->setEnabled(actions.transfer);
    for (int id : {1176, 1169, 1170, 1175, 1172})
        control(id)->setEnabled(actions.local);
    m_grid->setReadOnly(busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void CSettDevDlg::progress(int position)
{
    // Called on the worker thread. The position is captured by value and set on the window thread
    // through a queued call, because widgets may be touched only from their own thread.
    QMetaObject::invokeMethod(m_progress, [bar = m_progress, position] { bar->setValue(position); },
                              Qt::QueuedConnection);
}

bool CSettDevDlg::confirmWrite(const WritePlan& plan)
{
    bool confirmed = false;
    // The worker must have an answer before it goes on. The modal question runs on the window
    // thread, and confirmed, captured by reference, is read once RunOnGuiThread returns.
    RunOnGuiThread([&] {
        WriteConfirmDlg question(plan, this);
        confirmed = question.exec() == QDialog::Accepted;
    });
    return confirmed;
}

void CSettDevDlg::windowEnabled(bool enabled)
{
    // Queued like progress, so the window's enabled state changes only on the window thread.
    QMetaObject::invokeMethod(this, [this, enabled] { setEnabled(enabled); }, Qt::QueuedConnection);
}

void CSettDevDlg::finished(TransferJob job, TransferEnd end)
{
    QMetaObject::invokeMethod(
        this,
        [this, job, end] {
            // Runs on the window thread after the job. The window is enabled again in case
            // windowEnabled turned it off, the buttons come back, and the grid shows the values
            // read or written before listeners hear of the end.
            setEnabled(true);
            setBusy(false);
            m_grid->refresh();
            emit transferFinished(job, end);
        },
        Qt::QueuedConnection);
}

void CSettDevDlg::SaveToFile()
{
    // The file and factory actions do nothing while a job runs, because the worker uses the same
    // tree; after each one the grid is refreshed.
    if (m_transfer->running())
        return;
    params::SaveToFile(*m_tree);
    m_grid->refresh();
}

void CSettDevDlg::LoadFromFile()
{
    if (m_transfer->running())
        return;
    params::LoadFromFile(*m_tree);
    m_grid->refresh();
}

void CSettDevDlg::RestoreFactorySettings()
{
    if (m_transfer->running())
        return;
    params::RestoreFactorySettings(*m_tree);
    m_grid->refresh();
}

void CSettDevDlg::ExpandAll() { m_grid->expandAllGroups(); }
void CSettDevDlg::CollapseAll() { m_grid->collapseAllGroups(); }

bool CSettDevDlg::requestClose()
{
    // Once the dialog has closed, further calls report true without asking anything.
    if (m_closed)
        return true;
    if (m_transfer->running())
        return false; // the transfer ends first (Cancel in its question)
    if (m_tree->HasUnsavedChanges()) {
        // No is the default answer; any answer other than Yes keeps the dialog and its values.
        const PromptButton answer = prompt().ask({T(params::texts::kCaptionWarning), T(params::texts::kCloseQuestion),
                                                  PromptIcon::Warning, PromptYes | PromptNo, PromptNo});
        if (answer != PromptYes)
            return false;
    }
    // m_closed is set before done so that later starts and close requests return at once; stopping
    // the timer keeps a read from starting after closing.
    m_closed = true;
    m_autoRead.stop();
    done(QDialog::Accepted);
    return true;
}

void CSettDevDlg::shutdown()
{
    // The timer stops first, so no tick can start a new job while this waits.
    m_autoRead.stop();
    m_transfer->stop();
    // A question of the worker runs on this thread: keep answering events
    // until the job has seen the stop.
    while (m_transfer->running()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // The worker is joined only after it reports that it is no longer running.
    m_transfer->wait();
    // Unlike requestClose, this asks nothing about unsaved values. If the dialog is already
    // closed, nothing more happens.
    if (!m_closed) {
        m_closed = true;
        if (isVisible())
            done(QDialog::Accepted);
    }
}

void CSettDevDlg::closeEvent(QCloseEvent* event)
{
    // Every close request from the window system is refused here; requestClose decides and closes
    // the dialog itself through done.
    event->ignore();
    requestClose();
}

void CSettDevDlg::keyPressEvent(QKeyEvent* event)
{
    // Swallowed here, Escape never reaches reject and Enter never reaches a default button; every
    // other key goes on to QDialog.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace relvo7::params::ui
