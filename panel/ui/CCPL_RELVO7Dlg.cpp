#include "CCPL_RELVO7Dlg.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QEventLoop>
#include <QPointer>
#include <atomic>
#include <thread>
#include <QWindow>
#include <cstdio>
#include <ctime>

#include "app/ui/CAboutDlg.h"
#include "CDataDlg.h"
#include "CGraph.h"
#include "CIconButton.h"
#include "ClosingSequence.h"
#include "CommandLine.h"
#include "ConnectionSettingsFromRecord.h"
#include "CXLabel.h"
#include "CXLed.h"
#include "CXListCtrl.h"
#include "CXProgressCtrl.h"
#include "DataFolders.h"
#include "HeatingTooltip.h"
#include "IconResources.h"
#include "JournalButton.h"
#include "LinkStatisticsText.h"
#include "ParametersLauncher.h"
#include "PanelIds.h"
#include "PanelReset.h"
#include "PanelScroll.h"
#include "PanelTexts.h"
#include "PanelUiTexts.h"
#include "PowerChoices.h"
#include "Recorder.h"
#include "StaysOnTop.h"
#include "RecorderStart.h"
#include "SharedState.h"
#include "TrayStatus.h"
#include "relvo7link.h"
#include "settings/ui/CSettingsDlg.h"
#include "settings/PasswordGuard.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsStore.h"

namespace relvo7::panel::ui {

namespace {
QString u(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Labels that stand beside a bar or carry the main readings: 11-point.
constexpr int kLargeValueLabels[] = {1061, 1062, 1063, 1064, 1074, 1075, 1076, 1077, 1083, 1084, 1085, 1087, 1088};
// Status labels: text colour, bold.
constexpr int kStatusLabels[] = {1060, 1079, 1081, 1080};

int trayIconId(TrayIcon icon) {
    switch (icon) {
    case TrayIcon::Recording: return icons::TrayRecording;
    case TrayIcon::PausedOrUnavailable: return icons::TrayPaused;
    case TrayIcon::Idle: break;
    }
    return icons::TrayIdle;
}
} // namespace

CCPL_RELVO7Dlg::CCPL_RELVO7Dlg(PanelWindowOptions options, QWidget* parent)
    : QDialog(parent), m_options(options) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(text::kTitleBase));
    m_engine = std::make_unique<PanelEngine>(
        m_link, m_model, m_enginePrompt, [] { return connectionSettingsFromProfile(Settings()); }, options.timings);
    m_engine->setPasswordAsker([]() -> std::optional<std::u16string> {
        const std::optional<QString> entered = passwordEntry().enterPassword();
        if (!entered) return std::nullopt;
        return entered->toStdU16String();
    });
    // A polling thread that cannot start ends the program through the close handling.
    m_engine->setFatalHandler([this] { requestClose(); });
    m_engine->setLinkWorkRunner([this](const std::function<void()>& work) { runLinkWork(work); });
    m_engine->setLinkLostNotice([this] { return noticeLinkLost(); });
    m_engine->setNoticeHandler([this](const PromptRequest& request) { postNotice(request); });

    buildControls();

    auto clicked = [this](int ident, auto slot) {
        connect(qobject_cast<QAbstractButton*>(control(ident)), &QAbstractButton::clicked, this, slot);
    };
    clicked(id::Connect, &CCPL_RELVO7Dlg::onConnectButton);
    // While a command's question is open the keeper leaves the link alone.
    auto command = [this](CommandResult (PanelEngine::*run)()) {
        return [this, run] {
            ++m_engineBusy;
            ((*m_engine).*run)();
            --m_engineBusy;
            pumpNow();
        };
    };
    clicked(id::Start, command(&PanelEngine::startMotor));
    clicked(id::Stop, command(&PanelEngine::stopMotor));
    clicked(id::Reset, command(&PanelEngine::resetFault));
    clicked(id::Settings, &CCPL_RELVO7Dlg::onSettings);
    clicked(1001, [parameters = new params::ui::ParametersLauncher(this)] {
        if (PasswordGuard(PasswordScopeParameters)) parameters->press();
    });
    m_dataDlg = new history::ui::CDataDlg(
        {DatabaseFolderPath().toStdString(), dll_nVerDll, !options.demo, options.exportFolder}, this);
    clicked(1117, [this] {
        if (m_dataDlg->OpenFromPanel(prompt()) == history::ui::CDataDlg::OpenResult::ShownRecorderImpossible)
            control(1117)->setEnabled(false);
    });
    clicked(id::Journal, [journal = new JournalButton(this)] { journal->press(); });
    clicked(1050, &CCPL_RELVO7Dlg::onAbout);
    clicked(1049, [this] { close(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &CCPL_RELVO7Dlg::onAbout);
    m_address->installEventFilter(this); // applied on Enter or when left
    m_scroll->viewport()->installEventFilter(this);

    connect(&m_panelTimer, &QTimer::timeout, this, &CCPL_RELVO7Dlg::onTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &CCPL_RELVO7Dlg::pumpNow);

    OnInitDialog();
    startToolHooks();
}

CCPL_RELVO7Dlg::~CCPL_RELVO7Dlg() {
    m_panelTimer.stop();
    m_pumpTimer.stop();
    // A fault-journal download is stopped while the window is still whole: its
    // wait handles events, which must not reach a half-destroyed panel.
    qDeleteAll(findChildren<JournalButton*>(Qt::FindDirectChildrenOnly));
    // Threads first: the recorder reads the shared block, the polling thread
    // writes the model; both are joined before anything they use goes.
    m_dataDlg->AttachRecorder(nullptr);
    m_recorder.reset();
    m_engine.reset();
}

void CCPL_RELVO7Dlg::OnInitDialog() {
    // 2. and 3. Program icon, z-order.
    setWindowIcon(QIcon(icons::path(icons::Program)));
    applyTopMost();

    // 4. Clock and activity pictures are in place; the link starts cleared.
    PanelConnected.store(0);

    // 5.
    ApplyInterfaceSettings();

    // 1. The full size of the panel is its laid-out size, known once the
    // fonts and colours are in place: measured when the window first shows.
    fitToScreen();

    // 6. Heating tooltip: follows the mouse over the graph.
    m_graph->setMouseTracking(true);
    m_graph->installEventFilter(this);

    // 7. Date and time; no values until the relay gives them.
    panel::ResetPanel(m_model);
    m_engine->timerTick(std::time(nullptr));
    pumpNow();

    // 8. Automatic connection: once the window is on the screen (showEvent),
    // like a press of "Podłącz", so a silent line never keeps it from showing.

    // 9. Recording thread.
    if (m_options.withRecorder) startRecorder();

    // 10. Notification-area icon.
    if (m_options.withTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(QIcon(icons::path(icons::TrayIdle)), this);
        m_tray->setToolTip(QString::fromUtf8(initialTrayStatus().tooltip));
        m_tray->show();
    }

    // 11. Power choices.
    const PowerChoices stored = loadPowerChoices();
    for (int i = 0; i < 3; ++i) {
        QComboBox* box = m_power[i];
        for (const char* item : kPowerChoices) box->addItem(QString::fromUtf8(item));
        box->setCurrentIndex(stored[static_cast<size_t>(i)]);
        onPowerChoice(i, box->currentIndex());
        connect(box, &QComboBox::currentIndexChanged, this, [this, i](int index) { onPowerChoice(i, index); });
    }

    // 12. PanelTimer, and the pump that brings the engine's model onto the screen.
    m_panelTimer.start(1000);
    m_pumpTimer.start(40);
}

void CCPL_RELVO7Dlg::fitToScreen() {
    m_panel->ensurePolished();
    m_panel->layout()->activate();
    const QSize least = m_panel->minimumSizeHint();
    m_fullSize = m_panel->sizeHint().expandedTo(least);
    // The window takes the full size as far as the screen allows and scrolls the rest;
    // sideways the panel gives way down to its least width rather than scroll.
    QSize size = m_fullSize;
    const QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                      : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        size = size.boundedTo(avail.size() - QSize(16, 48));
        m_fullSize.setWidth(std::max(least.width(), std::min(m_fullSize.width(), size.width())));
        size.setWidth(std::max(size.width(), std::min(m_fullSize.width(), avail.width())));
    }
    m_panel->setMinimumSize(m_fullSize);
    resize(size);
    keepInsideScreen();
}

void CCPL_RELVO7Dlg::keepInsideScreen() {
    const QScreen* screen = windowHandle() && windowHandle()->screen() ? windowHandle()->screen()
                                                                      : QGuiApplication::primaryScreen();
    // The frame (title bar included) within the available area, as far as it fits.
    if (screen) {
        const QRect avail = screen->availableGeometry();
        const QRect frame = frameGeometry();
        QPoint at = frame.topLeft();
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - frame.width())));
        at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - frame.height())));
        if (at != frame.topLeft()) move(at);
    }
}

void CCPL_RELVO7Dlg::showEvent(QShowEvent* event) {
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The window system's close requests (the close box) pass here first:
        // one that comes while the closing question is open is refused before
        // Qt accepts it on its own and destroys the native window.
        if (QWindow* native = windowHandle()) native->installEventFilter(this);
        fitToScreen();
        // Once more after the first layout pass of the shown window.
        QTimer::singleShot(0, this, &CCPL_RELVO7Dlg::fitToScreen);
        // The window manager's frame is known only once it has taken the window.
        QTimer::singleShot(500, this, &CCPL_RELVO7Dlg::keepInsideScreen);
        if (Settings().bAutoConnect == 1) QTimer::singleShot(0, this, &CCPL_RELVO7Dlg::startupConnect);
    }
    QDialog::showEvent(event);
}

void CCPL_RELVO7Dlg::ApplyInterfaceSettings() {
    const SettingsRecord& s = Settings();
    // 1. Alarm list.
    m_alarms->DeleteAllItems();
    if (m_alarms->columnCount() == 0) {
        m_alarms->InsertColumn(0, QString::fromUtf8(kColumnName), Qt::AlignLeft | Qt::AlignVCenter, 210);
        m_alarms->InsertColumn(1, QString::fromUtf8(kColumnCode), Qt::AlignCenter, 40);
        m_alarms->InsertColumn(2, QString::fromUtf8(kColumnValue), Qt::AlignCenter, 65);
        m_alarms->InsertColumn(3, QString::fromUtf8(kColumnTime), Qt::AlignCenter, 65);
    }
    AlarmMask.store(0);

    // 2. Colours.
    const QPalette system = QApplication::palette();
    m_colours = panelColoursFor(s, system.color(QPalette::Button), system.color(QPalette::WindowText));
    m_alarms->SetColors(m_colours.listBackground, m_colours.listText);
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, m_colours.background);
    pal.setColor(QPalette::WindowText, m_colours.text);
    m_panel->setPalette(pal);
    m_panel->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(pal);
    // Group frames with their titles on the frame line; the edit field in the
    // values colour on the background; the alarm list in the profile's colours.
    m_panel->setStyleSheet(
        QStringLiteral(
            "QGroupBox { border: 1px solid rgba(0, 0, 0, 80); border-radius: 3px; margin-top: 8px; padding-top: 4px; }"
            "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; }"
            "QLineEdit { background-color: %1; color: %2; border: 1px solid rgba(0, 0, 0, 90); border-radius: 2px; }"
            "CXListCtrl { background-color: %3; color: %4; gridline-color: rgba(0, 0, 0, 60); }")
            .arg(m_colours.background.name(), m_colours.values.name(), m_colours.listBackground.name(),
                 m_colours.listText.name()));

    // 3. LEDs blink while on (set with the controls); picture buttons on the profile's background.
    for (int b : {id::Reset, id::Start, id::Stop})
        control<CIconButton>(b)->SetBkColor(m_colours.listBackground);

    // 4. Value and status labels.
    for (QWidget* w : std::as_const(m_controls)) {
        auto* label = qobject_cast<CXLabel*>(w);
        if (!label) continue;
        const int ident = w->objectName().toInt();
        label->SetColors(labelColour(ident, label->GetText() == QLatin1String(text::kNoValue)), m_colours.background);
        label->SetBold(true);
        if (std::find(std::begin(kLargeValueLabels), std::end(kLargeValueLabels), ident) != std::end(kLargeValueLabels))
            label->SetFontSize(11);
    }

    // 5. Bars.
    struct BarSetup { std::initializer_list<int> bars; int upper; int markUpper; int markLower; };
    const BarSetup bars[] = {
        {{id::BarPhaseCurrent1, id::BarPhaseCurrent2, id::BarPhaseCurrent3}, 6300, 0, 0},
        {{id::BarNegativeCurrent}, 2000, 0, 0},
        {{id::BarZeroCurrent}, 50, 0, 0},
        {{id::BarLineVoltage1, id::BarLineVoltage2, id::BarLineVoltage3}, 500, 380, 100},
        {{id::BarPhaseVoltage1, id::BarPhaseVoltage2, id::BarPhaseVoltage3}, 350, 220, 0},
        {{id::BarNegativeVoltage}, 300, 0, 0},
        {{id::BarRestart}, 900, 0, 0},
    };
    for (const BarSetup& b : bars)
        for (int ident : b.bars) {
            auto* bar = control<CXProgressCtrl>(ident);
            bar->SetRange(0, b.upper);
            bar->SetMarkers(b.markUpper, b.markLower);
            bar->SetPos(0);
        }

    // 6. and 7. Line speed and device address.
    refreshFromSettings();
}

void CCPL_RELVO7Dlg::refreshFromSettings() {
    // A line speed only means something on a serial line.
    setText(1080, IsModbusTcpPort(Settings()) ? std::string(text::kNoValue) : SpeedLabelText(Settings().nBaudIndex).toStdString());
    m_address->setText(QString::number(SharedLoad(Settings().nDeviceAddress)));
}

QColor CCPL_RELVO7Dlg::labelColour(int ident, bool noValue) const {
    const bool status = std::find(std::begin(kStatusLabels), std::end(kStatusLabels), ident) != std::end(kStatusLabels);
    const QColor normal = status ? m_colours.text : m_colours.values;
    if (!noValue) return normal;
    // No value: greyed, half way to the background.
    const QColor& b = m_colours.background;
    return QColor((normal.red() + b.red()) / 2, (normal.green() + b.green()) / 2, (normal.blue() + b.blue()) / 2);
}

void CCPL_RELVO7Dlg::applyTopMost() {
    SetStaysOnTop(this, Settings().bTopMost == 1);
}

void CCPL_RELVO7Dlg::ResetPanel() {
    panel::ResetPanel(m_model);
    pumpNow();
}

void CCPL_RELVO7Dlg::UpdateTitle(bool connected) {
    panel::UpdateTitle(m_model, connected);
    pumpNow();
}

void CCPL_RELVO7Dlg::pumpNow() {
    if (!m_engine) return;
    if (m_engine->pump(*this) > 0) ++m_appliedBatches;
}

void CCPL_RELVO7Dlg::onTimer() {
    m_engine->timerTick(std::time(nullptr));
    keepLink();
    updateTray(true);
    // The activity picture's tooltip: this connection's link statistics.
    if (QWidget* activity = control(id::Activity))
        activity->setToolTip(QString::fromStdString(linkStatisticsTooltip(m_engine->linkStatistics().snapshot())));
}

void CCPL_RELVO7Dlg::onSettings() {
    if (m_options.demo) {
        prompt().inform(QString::fromUtf8(kButtonSettings),
                        QStringLiteral("W trybie demonstracyjnym ustawień nie można zmieniać."));
        return;
    }
    if (!PasswordGuard(PasswordScopeSettings)) return;
    {
        m_inSettings = true; // no reconnection attempt under the open dialog
        CSettingsDlg dlg(this);
        dlg.exec();
        m_inSettings = false;
    }
    applyTopMost();
    refreshFromSettings();
    if (Settings().bAutoConnect != 1 && m_keeper) {
        m_keeper.reset(); // automatic connection switched off: no more attempts
        m_model.setText(id::StatusLabel, text::kStatusDisconnected);
        pumpNow();
    }
}

void CCPL_RELVO7Dlg::onAbout() {
    CAboutDlg dlg(this);
    dlg.exec();
}

void CCPL_RELVO7Dlg::onAddressFinished() {
    // Taken only whole and confirmed (Enter, or leaving the field), and once:
    // an address typed on the way (3 of 30) would poll another relay.
    const int current = SharedLoad(Settings().nDeviceAddress);
    bool ok = false;
    const int address = m_address->text().toInt(&ok);
    if (ok && IsDeviceAddress(address)) {
        if (address == current) return;
        SharedStore(Settings().nDeviceAddress, static_cast<int32_t>(address));
        m_engine->setDeviceAddress(address);
        return;
    }
    // Put back first: the box takes the focus, which must not report it again.
    m_address->setText(QString::number(current));
    // Only 1 to 247 reach a relay: a larger number would talk to another one.
    prompt().ask({ApplicationTitle(), ok ? SettingsTexts::InvalidDeviceAddress : SettingsTexts::InvalidNumber,
                  PromptIcon::Warning, PromptOk, PromptOk});
}

void CCPL_RELVO7Dlg::onPowerChoice(int box, int index) { m_engine->setPowerChoice(box, index); }

void CCPL_RELVO7Dlg::startRecorder() {
    RecorderConfig config;
    config.folder = DatabaseFolderPath().toStdString();
    config.dataVersion = dll_nVerDll;
    config.loadSettings = [] {
        const QByteArray b = LoadProfileBinary(QStringLiteral("pdb"));
        return std::vector<uint8_t>(b.begin(), b.end());
    };
    config.onFatal = fatalMessages(prompt(), [this] {
        QMetaObject::invokeMethod(this, [this] { control(1117)->setEnabled(false); }, Qt::QueuedConnection);
    });
    // A new file's first record (after midnight, or a new recording): the
    // database window lists it and follows it when it showed the recording.
    config.onRecordWritten = [dlg = m_dataDlg](uint64_t records) {
        if (records == 1)
            QMetaObject::invokeMethod(dlg, &history::ui::CDataDlg::RecordingFileStarted, Qt::QueuedConnection);
    };
    m_recorder = std::make_unique<Recorder>(std::move(config));
    m_dataDlg->AttachRecorder(m_recorder.get());
    // The operator may give up; the panel goes on without recording.
    relvo7::startRecorder(*m_recorder, prompt());
}

void CCPL_RELVO7Dlg::updateTray(bool tick) {
    if (!m_tray || !m_recorder || !tick) return;
    const TrayStatus s = nextTrayStatus(RecordingThreadRunning.load(), m_recorder->RecordingFlags.load(),
                                        m_recorder->WriteFailing.load(), m_trayBlink);
    m_tray->setIcon(QIcon(icons::path(trayIconId(s.icon))));
    if (s.tooltip) m_tray->setToolTip(QString::fromStdString(trayTooltip(s, m_recorder->SamplesLost.load())));
}

void CCPL_RELVO7Dlg::releaseResources() {
    m_panelTimer.stop();
    m_pumpTimer.stop();
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
        m_tray = nullptr;
    }
}

void CCPL_RELVO7Dlg::runLinkWork(const std::function<void()>& work) {
    // Opening the port and identifying the relay can take seconds (a serial
    // line that does not answer): a worker does it while the window keeps
    // painting, with the busy cursor and the buttons that start something disabled.
    // The automatic connection of the initialisation runs before the window
    // is shown and before its modal run: there it runs in place, as before.
    if (!isVisible()) {
        work();
        return;
    }
    m_connecting = true;
    QList<QPointer<QWidget>> disabled;
    for (int ident : {int(id::Connect), int(id::Settings), 1001, 1117, int(id::Journal), 1050, 1049}) {
        QWidget* w = control(ident);
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QEventLoop wait;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true);
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done.load()) wait.exec();
    worker.join();
    QApplication::restoreOverrideCursor();
    for (const QPointer<QWidget>& w : std::as_const(disabled))
        if (w) w->setEnabled(true);
    m_connecting = false;
    // A close asked for meanwhile comes once the connect has finished.
    if (m_closeAfterConnect) {
        m_closeAfterConnect = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void CCPL_RELVO7Dlg::onConnectButton() {
    // While the panel connects again by itself the button reads "Odłącz": a
    // press takes the link back from the keeper at once (a running attempt
    // stops before its next read), and the panel stays disconnected.
    if (m_keeper && m_keeper->down()) {
        m_keeper.reset();
        m_engine->leaveLinkDown();
        pumpNow();
        return;
    }
    // Otherwise the operator connects or disconnects, and a connection made
    // by hand is kept again when automatic connection is on.
    m_keeper.reset();
    m_engine->ToggleConnection();
    pumpNow();
    if (m_engine->connected()) watchLink();
}

void CCPL_RELVO7Dlg::startupConnect() {
    if (m_closed || m_closing || m_connecting || m_engine->connected() || m_keeper) return;
    // The password first, as for a press of "Podłącz": cancelled or wrong,
    // the panel stays disconnected and nothing connects by itself.
    if (!m_engine->authoriseConnect()) return;
    // The connect itself is the keeper's first attempt, in the background:
    // the window is alive from the start, and a relay that is not up yet is
    // waited for (its first failure is told once, without holding anything).
    m_tellAttemptFailure = true;
    watchLink();
    if (!m_keeper) return;
    m_keeper->startDown(LinkKeeper::Clock::now());
    m_model.setText(id::Connect, text::kCaptionDisconnect);
    m_model.setEnabled(id::Settings, false);
    keepLink();
}

void CCPL_RELVO7Dlg::watchLink() {
    if (Settings().bAutoConnect != 1 || !m_engine->connectAuthorised()) return;
    m_keeper = std::make_unique<LinkKeeper>(*m_engine, nullptr, LinkKeeper::Clock::now,
                                            LinkKeeper::Attempts::Background);
}

void CCPL_RELVO7Dlg::keepLink() {
    // Not inside a connect by hand, the closing, the settings dialog or a
    // command's question: the keeper would drop the link under them.
    if (!m_keeper || m_connecting || m_closing || m_closed || m_inSettings || m_engineBusy > 0) return;
    const LinkKeeper::Event event = m_keeper->tick(LinkKeeper::Clock::now());
    switch (event) {
    case LinkKeeper::Event::Lost:
        m_engine->showLinkDown();
        if (m_tray) m_tray->showMessage(ApplicationTitle(), QString::fromUtf8(kTrayLinkLost));
        break;
    case LinkKeeper::Event::AttemptFailed:
        m_engine->showLinkDown();
        if (m_tellAttemptFailure && !m_engine->lastAttemptFailure().empty())
            postNotice({QString::fromUtf8(text::kCaptionError), u(m_engine->lastAttemptFailure()), PromptIcon::Error,
                        PromptOk, PromptOk});
        m_tellAttemptFailure = false;
        break;
    case LinkKeeper::Event::Back: m_tellAttemptFailure = false; break;
    case LinkKeeper::Event::None: break;
    }
    if (QWidget* status = control(id::StatusLabel))
        status->setToolTip(m_keeper->down() ? QString::fromUtf8(kTrayLinkLost) : QString());
    if (m_keeper->down()) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(m_keeper->nextAttempt() - LinkKeeper::Clock::now());
        const QString status = m_keeper->attempting() || left.count() <= 0
                                   ? QString::fromUtf8(kStatusRetrying)
                                   : QString::fromUtf8(kStatusRetryIn).arg(left.count());
        m_model.setText(id::StatusLabel, status.toStdString());
    }
    pumpNow();
}

bool CCPL_RELVO7Dlg::noticeLinkLost() {
    // With automatic connection the keeper connects again; the lost-link row
    // and the status say so at once, and nothing holds the window.
    if (Settings().bAutoConnect != 1 || !m_keeper) return false;
    QTimer::singleShot(0, this, &CCPL_RELVO7Dlg::keepLink);
    return true;
}

void CCPL_RELVO7Dlg::postNotice(const PromptRequest& request) {
    // Shown from an event of its own, never inside a timer's handler (a box
    // there would stop that timer: the clock, the display, the reconnection),
    // one at a time, the same message not twice in a row.
    if (m_closed) return;
    for (const PromptRequest& waiting : std::as_const(m_notices))
        if (waiting.text == request.text) return;
    m_notices.push_back(request);
    if (m_notices.size() == 1 && !m_noticeOpen)
        QMetaObject::invokeMethod(this, &CCPL_RELVO7Dlg::showNotices, Qt::QueuedConnection);
}

void CCPL_RELVO7Dlg::showNotices() {
    if (m_noticeOpen) return;
    m_noticeOpen = true;
    while (!m_notices.isEmpty() && !m_closed) {
        const PromptRequest request = m_notices.front();
        prompt().ask(request);
        m_notices.pop_front();
    }
    m_notices.clear();
    m_noticeOpen = false;
}

bool CCPL_RELVO7Dlg::requestClose() {
    if (m_closed) return true;
    // A reconnection attempt in the background does not keep the panel open:
    // it stops before its next read.
    if (m_keeper && m_keeper->down()) m_keeper.reset();
    if (m_connecting) {
        m_closeAfterConnect = true; // the connect's worker holds the link; closed when it is done
        return false;
    }
    // A second request while the closing question is open (the close box after
    // "Zakończ") is ignored: only the answer to that question decides.
    if (m_closing) return false;
    m_closing = true;
    struct ClosingDone {
        bool& flag;
        ~ClosingDone() { flag = false; }
    } closingDone{m_closing};
    ClosingActions actions;
    actions.stopRecording = [this] {
        if (m_recorder) m_recorder->stop();
    };
    actions.disconnect = [this] {
        m_keeper.reset();
        m_engine->ToggleConnection();
        pumpNow();
    };
    actions.release = [this] { releaseResources(); };
    if (m_options.savePowerChoices && !m_options.demo)
        actions.savePowerChoices = [this] {
            savePowerChoices({m_power[0]->currentIndex(), m_power[1]->currentIndex(), m_power[2]->currentIndex()});
        };
    if (RunClosingSequence(prompt(), actions) == ClosingOutcome::Refused) return false;
    m_closed = true;
    QDialog::done(0);
    return true;
}

void CCPL_RELVO7Dlg::closeEvent(QCloseEvent* event) {
    if (requestClose()) event->accept();
    else event->ignore();
}

void CCPL_RELVO7Dlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    QMetaObject::invokeMethod(this, &CCPL_RELVO7Dlg::updateScrollSteps, Qt::QueuedConnection);
}

void CCPL_RELVO7Dlg::updateScrollSteps() {
    // Line and page steps are a tenth of the hidden part.
    const QSize client = m_scroll->viewport()->size();
    const ScrollAxis h = scrollAxis(m_fullSize.width(), client.width());
    const ScrollAxis v = scrollAxis(m_fullSize.height(), client.height());
    if (h.enabled) {
        m_scroll->horizontalScrollBar()->setSingleStep(h.step);
        m_scroll->horizontalScrollBar()->setPageStep(h.step);
    }
    if (v.enabled) {
        m_scroll->verticalScrollBar()->setSingleStep(v.step);
        m_scroll->verticalScrollBar()->setPageStep(v.step);
    }
}

bool CCPL_RELVO7Dlg::eventFilter(QObject* watched, QEvent* event) {
    // (Once the sequence has ended, the window's own done() closes it through here.)
    if (event->type() == QEvent::Close && watched == windowHandle() && m_closing && !m_closed) {
        event->ignore();
        return true;
    }
    if (watched == m_graph && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QPoint pos = move->position().toPoint();
        if (pos.y() != m_lastTooltipY) {
            m_lastTooltipY = pos.y();
            const int top = m_graph->mapTo(m_panel, QPoint(0, 0)).y();
            const int mouseY = m_graph->mapTo(m_panel, pos).y();
            const int percent = heatingTooltipPercent(m_graph->height(), top, mouseY);
            QToolTip::showText(move->globalPosition().toPoint(), QString::fromUtf8(heatingTooltipText(percent)),
                               m_graph);
        }
    } else if (watched == m_address && event->type() == QEvent::FocusOut) {
        onAddressFinished();
    } else if (watched == m_address && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onAddressFinished();
            return true;
        }
    } else if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        QMetaObject::invokeMethod(this, &CCPL_RELVO7Dlg::updateScrollSteps, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- PanelView: the engine's model onto the controls ----

void CCPL_RELVO7Dlg::setText(int ident, const std::string& utf8) {
    if (ident == id::WindowTitle) {
        setWindowTitle(u(utf8));
        return;
    }
    QWidget* w = control(ident);
    if (auto* label = qobject_cast<CXLabel*>(w)) {
        label->SetText(u(utf8));
        label->SetColors(labelColour(ident, utf8 == text::kNoValue), m_colours.background);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setText(u(utf8));
    }
}

void CCPL_RELVO7Dlg::setPos(int ident, int pos) {
    if (auto* bar = control<CXProgressCtrl>(ident)) bar->SetPos(pos);
}

void CCPL_RELVO7Dlg::setRange(int ident, int lower, int upper) {
    if (auto* bar = control<CXProgressCtrl>(ident)) bar->SetRange(lower, upper);
}

void CCPL_RELVO7Dlg::setMarkers(int ident, int upper, int lower) {
    if (auto* bar = control<CXProgressCtrl>(ident)) bar->SetMarkers(upper, lower);
}

void CCPL_RELVO7Dlg::setState(int ident, int state) {
    QWidget* w = control(ident);
    if (ident == id::Activity) {
        // The state is the picture to show.
        if (auto* picture = qobject_cast<CXLed*>(w)) {
            picture->SetIcons(state, 40, 40);
            picture->SetState(true);
            picture->update();
        }
    } else if (auto* led = qobject_cast<CXLed*>(w)) {
        led->SetState(state != 0);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        radio->setChecked(state != 0);
    }
}

void CCPL_RELVO7Dlg::setVisible(int ident, bool visible) {
    if (QWidget* w = control(ident)) w->setVisible(visible);
}

void CCPL_RELVO7Dlg::setEnabled(int ident, bool enabled) {
    if (QWidget* w = control(ident)) w->setEnabled(enabled);
}

void CCPL_RELVO7Dlg::setGraphLevel(int ident, uint32_t thermalValue) {
    if (auto* graph = control<CGraph>(ident)) graph->SetLevelValue(thermalValue);
}

void CCPL_RELVO7Dlg::setGraphRunning(int ident, bool running) {
    if (auto* graph = control<CGraph>(ident)) graph->SetRunning(running);
}

void CCPL_RELVO7Dlg::resetGraphLevel(int ident) {
    if (auto* graph = control<CGraph>(ident)) graph->ResetLevel();
}

void CCPL_RELVO7Dlg::insertAlarmRow(int, const AlarmRow& row) {
    const int r = m_alarms->InsertItem(0, u(row.name), row.itemData);
    // The name column is narrower than the longest names: the whole name on hover.
    if (QTableWidgetItem* name = m_alarms->item(r, 0)) name->setToolTip(u(row.name));
    m_alarms->SetItemText(r, 1, u(row.code));
    m_alarms->SetItemText(r, 2, u(row.value));
    m_alarms->SetItemText(r, 3, u(row.time));
}

void CCPL_RELVO7Dlg::deleteAlarmRows(int, int itemData) {
    for (int r = m_alarms->GetItemCount() - 1; r >= 0; --r)
        if (m_alarms->GetItemData(r) == itemData) m_alarms->DeleteItem(r);
}

void CCPL_RELVO7Dlg::deleteAllAlarmRows(int) { m_alarms->DeleteAllItems(); }

void CCPL_RELVO7Dlg::setFocus(int ident) {
    if (QWidget* w = control(ident)) w->setFocus();
}

} // namespace relvo7::panel::ui
