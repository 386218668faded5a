// The panel's "Parametry RELVO" button 1001 in the real panel window: its
// password check, the online dialog reading the relay while the panel keeps
// polling, no second dialog, and the dialog going with the panel.
#include "CCPL_RELVO7Dlg.h"
#include "CSettDevDlg.h"
#include "ParameterGrid.h"
#include "ParameterGridModel.h"
#include "CFirmwareDlg.h"
#include "DataFolders.h"
#include "ParameterTexts.h"
#include "ParametersLauncher.h"
#include "RelaySimulator.h"
#include "SharedState.h"
#include "settings/ShellTestFixture.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace relvo7::params::ui {
namespace {

// Collects the visible top-level CSettDevDlg windows. The tests use its size to check that a press
// opened none, exactly one, or brought back the same one, so a hidden dialog left behind is not
// counted.
QList<CSettDevDlg*> openDialogs()
{
    QList<CSettDevDlg*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<CSettDevDlg*>(w); d && d->isVisible())
            out << d;
    return out;
}

// Each test starts a relay simulator on a TCP port and points the live settings at it, so
// connecting the panel reaches the simulator. The panel runs without recorder or tray.
class ParamsPanelButtonTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        test::ShellTest::SetUp();
        ASSERT_EQ(CreateDataFolders(DataRootFolder()), DataFoldersResult::Ok);
        options.withRecorder = false;
        options.withTray = false;
        // A zero disconnect wait lets requestClose and the panel's destruction go on at once when
        // the panel is connected.
        options.timings.disconnectWait = std::chrono::milliseconds(0);
        sim::SimOptions simOptions;
        // The simulator reports version 21. The connected dialog must take this value over
        // (checked as m_nVersion == 21), while the disconnected path gets its version from the
        // firmware chooser instead.
        simOptions.version = 21;
        relay = std::make_unique<sim::RelaySimulator>(simOptions);
        // startTcp returns the listening port, which must be positive before the settings take it
        // as nTcpPort.
        const int port = relay->startTcp();
        ASSERT_GT(port, 0);
        AssignSettingsText(Settings().szPortName, std::u16string_view(kModbusTcpPortName));
        Settings().nIpAddress = 0x7F000001u;
        Settings().nTcpPort = static_cast<uint32_t>(port);
        Settings().nDeviceAddress = 1;
        Settings().nRetries = 1;
    }
    void TearDown() override
    {
        // The connected flag is shared process-wide. It is cleared before the simulator goes so
        // the next test starts disconnected, and the base fixture's teardown runs last.
        PanelConnected.store(0);
        relay.reset();
        test::ShellTest::TearDown();
    }
    // Button 1001 is the parameters button. Clicking it runs the password guard, then opens the
    // dialog or raises the existing one.
    void press(panel::ui::CCPL_RELVO7Dlg& w) { qobject_cast<QPushButton*>(w.control(1001))->click(); }

    panel::ui::PanelWindowOptions options;
    std::unique_ptr<sim::RelaySimulator> relay;
};

TEST_F(ParamsPanelButtonTest, AWrongPasswordOpensNothing)
{
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeParameters;
    ASSERT_TRUE(StoreNewPassword(Settings(), QStringLiteral("tajne1234")));
    panel::ui::CCPL_RELVO7Dlg w(options);
    w.show();
    // The scripted entry differs from the stored password only in letter case. The comparison is
    // case sensitive, so the guard asks once and refuses: no dialog and no parameters thread.
    password.answers = {QStringLiteral("TAJNE1234")};
    press(w);
    EXPECT_EQ(password.asked, 1);
    EXPECT_TRUE(openDialogs().isEmpty());
    EXPECT_EQ(ParametersThreadRunning.load(), 0);

    // The right one, disconnected: the version choice comes first.
    password.answers = {QStringLiteral("tajne1234")};
    // WhenModal must be armed before the press whose modal CFirmwareDlg it answers; clicking
    // confirm keeps whatever the chooser offers.
    test::WhenModal<CFirmwareDlg>([](CFirmwareDlg* d) { d->confirmButton()->click(); });
    press(w);
    ASSERT_EQ(openDialogs().size(), 1);
    // The panel is not connected, so the version 55 comes from what the firmware chooser
    // confirmed, not from the simulator's 21.
    EXPECT_EQ(openDialogs().front()->m_nVersion, 55);
    EXPECT_FALSE(openDialogs().front()->m_bConnected);
    EXPECT_EQ(ParametersThreadRunning.load(), 1);
    // requestClose returns true and takes the open parameters dialog with it before the window
    // itself closes.
    EXPECT_TRUE(w.requestClose());
    w.close();
}

TEST_F(ParamsPanelButtonTest, ConnectedPanelKeepsPollingWhileTheDialogReads)
{
    auto w = std::make_unique<panel::ui::CCPL_RELVO7Dlg>(options);
    w->show();
    // Control 1051 connects the panel. Both flags must be 1 first, or the later check that polling
    // kept running would prove nothing.
    qobject_cast<QPushButton*>(w->control(1051))->click();
    ASSERT_EQ(PanelConnected.load(), 1);
    ASSERT_EQ(PollingThreadRunning.load(), 1);
    // Register 151 is given 260 in the relay. It is later expected as the text "260" in the
    // dialog's tree, which proves the read took the relay's value.
    relay->setRegister(151, 260);
    // Emptied so the last shown prompt after the read is the read-done message.
    prompt.clear();

    press(*w);
    ASSERT_EQ(openDialogs().size(), 1);
    CSettDevDlg* dlg = openDialogs().front();
    EXPECT_TRUE(dlg->m_bConnected);
    EXPECT_EQ(dlg->m_nVersion, 21);
    // The spy is made before waiting, so the single transferFinished emission of the read is not
    // missed.
    QSignalSpy finished(dlg, &CSettDevDlg::transferFinished);
    // The panel's polling cycles counted at every step of the read's progress
    // bar: they must rise while the read runs, not only once it has ended.
    std::vector<uint64_t> cyclesAtStep;
    // Position 0 is skipped because it marks the bar's start, not a step. Each later step records
    // the panel's polling cycle count at that moment.
    QObject::connect(dlg->progressBar(), &QProgressBar::valueChanged, dlg, [&](int position) {
        if (position > 0)
            cyclesAtStep.push_back(w->engine().polling().cycles.load());
    });
    // Snapshot taken before the wait, so the later check proves that new polling batches were
    // applied after the read began.
    const uint64_t batches = w->appliedBatches();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 30000));
    ASSERT_GE(cyclesAtStep.size(), 2u);
    bool roseDuringTheRead = false;
    // Any adjacent rise is enough. For example, samples 4, 4, 5 pass, while 4, 4, 4 fail because
    // polling was then stalled for the whole read.
    for (size_t k = 1; k < cyclesAtStep.size(); ++k)
        roseDuringTheRead = roseDuringTheRead || cyclesAtStep[k] > cyclesAtStep[k - 1];
    EXPECT_TRUE(roseDuringTheRead) << "cycles at the first step " << cyclesAtStep.front() << ", at the last "
                                   << cyclesAtStep.back() << " of " << cyclesAtStep.size();
    EXPECT_EQ(dlg->tree().findItem(151)->FormatProperty(), QStringLiteral("260"));
    ASSERT_FALSE(prompt.shown().isEmpty());
    EXPECT_EQ(prompt.shown().back().text, QString::fromUtf16(params::texts::kReadDoneText));
    // The panel went on applying its polling results meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->appliedBatches() > batches; }, 5000));
    EXPECT_EQ(PanelConnected.load(), 1);

    // A second press brings back the same dialog.
    dlg->showMinimized();
    press(*w);
    ASSERT_EQ(openDialogs().size(), 1);
    EXPECT_EQ(openDialogs().front(), dlg);
    EXPECT_FALSE(dlg->windowState() & Qt::WindowMinimized);

    // The dialog goes with the panel.
    QPointer<CSettDevDlg> alive(dlg);
    // Closing while connected asks a yes/no question. The scripted Yes lets the close go on.
    prompt.addAnswer(PromptYes); // closing while connected
    EXPECT_TRUE(w->requestClose());
    // The QPointer turns null once the dialog is deleted, which shows it was destroyed together
    // with the panel and not merely hidden.
    EXPECT_TRUE(alive.isNull());
    w.reset();
    // Checked after the panel is destroyed, so the parameters thread's flag must be back to 0 by
    // then.
    EXPECT_EQ(ParametersThreadRunning.load(), 0);
}


TEST_F(ParamsPanelButtonTest, TheDialogTakesInputBesideTheModalPanel)
{
    panel::ui::CCPL_RELVO7Dlg w(options);
    bool clicked = false;
    // singleShot(0) runs the body only after exec's modal loop has started, so every step happens
    // while the panel is modal.
    QTimer::singleShot(0, &w, [&] {
        test::WhenModal<CFirmwareDlg>([](CFirmwareDlg* d) { d->confirmButton()->click(); });
        press(w);
        ASSERT_EQ(openDialogs().size(), 1);
        CSettDevDlg* dlg = openDialogs().front();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        // A click as the window system delivers it (the panel's modality applies).
        QWidget* expand = dlg->control(1178);
        // Sent to the window handle, the click goes through the window system path where modal
        // blocking applies. A direct widget call would skip that. The point is the center of
        // control 1178 in dialog coordinates.
        QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, {}, expand->mapTo(dlg, expand->rect().center()));
        QTreeView* view = dlg->grid()->view();
        // The click counts only if group 5 of the grid's model ended up expanded.
        clicked = view->isExpanded(dlg->grid()->model()->groupIndex(5));
        // Closing the panel ends exec. After that the dialog must be gone as well.
        w.requestClose();
    });
    w.exec();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(openDialogs().isEmpty());
}

} // namespace
} // namespace relvo7::params::ui
