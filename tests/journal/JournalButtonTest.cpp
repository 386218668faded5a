// Button 1166 of the panel window: the fault-journal download from the real
// window against the simulated relay, disconnected and while polling.
#include "CCPL_RELVO7Dlg.h"

#include "DataFolders.h"
#include "JournalButton.h"
#include "JournalTexts.h"
#include "RelaySimulator.h"
#include "SharedState.h"
#include "settings/ShellTestFixture.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace relvo7::panel::ui {
namespace {

class JournalButtonTest : public test::ShellTest {
protected:
    void SetUp() override {
        test::ShellTest::SetUp();
        ASSERT_EQ(CreateDataFolders(DataRootFolder()), DataFoldersResult::Ok);
        options.withRecorder = false;
        options.withTray = false;
        options.timings.disconnectWait = std::chrono::milliseconds(0);
        relay = std::make_unique<sim::RelaySimulator>();
        const int port = relay->startTcp();
        ASSERT_GT(port, 0);
        relay->freeze(true);
        relay->trip(sim::Protection::ThermalOverload); // one journal entry, code 1
        AssignSettingsText(Settings().szPortName, std::u16string_view(kModbusTcpPortName));
        Settings().nIpAddress = 0x7F000001u;
        Settings().nTcpPort = static_cast<uint32_t>(port);
        Settings().nDeviceAddress = 1;
        Settings().nRetries = 1;
    }
    void TearDown() override {
        PanelConnected.store(0);
        relay.reset();
        test::ShellTest::TearDown();
    }
    void press(CCPL_RELVO7Dlg& w) { qobject_cast<QPushButton*>(w.control(1166))->click(); }
    // The button is enabled only while connected; the download's own
    // connection is reached through the handler itself.
    void pressHandler(CCPL_RELVO7Dlg& w) { w.findChild<JournalButton*>()->press(); }
    bool waitForDownload() {
        return QTest::qWaitFor([] { return JournalRunning.load() == 0; }, 20000);
    }
    QByteArray report() {
        QFile f(path(QStringLiteral("journal.html")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    PanelWindowOptions options;
    std::unique_ptr<sim::RelaySimulator> relay;
};

TEST_F(JournalButtonTest, DisconnectedPanelDownloadsOverItsOwnConnection) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    dialogs.addFileAnswer(path(QStringLiteral("journal.html")));
    prompt.addAnswer(PromptNo); // do not open a browser
    EXPECT_FALSE(w.control(1166)->isEnabled());
    ASSERT_NE(w.findChild<JournalButton*>(), nullptr);
    pressHandler(w);
    pressHandler(w); // ignored: the first download runs
    ASSERT_TRUE(waitForDownload());
    EXPECT_EQ(dialogs.shown().size(), 1);
    ASSERT_EQ(prompt.shown().size(), 1) << shownTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(prompt.shown().front().text.startsWith(QString::fromUtf8(text::kJournalSavedHead)));
    const QByteArray bytes = report();
    // The thermal trip, in Windows-1250 ("przeciążeniem").
    EXPECT_TRUE(bytes.contains("Zabezpieczenie przed przeci\xB9\xBF" "eniem termicznym")) << bytes.toStdString();
    EXPECT_EQ(PanelConnected.load(), 0);
    EXPECT_TRUE(w.requestClose());
}

TEST_F(JournalButtonTest, WhilePollingTheDownloadSharesThePanelsLink) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    qobject_cast<QPushButton*>(w.control(1051))->click();
    ASSERT_EQ(PanelConnected.load(), 1);
    prompt.clear();
    dialogs.addFileAnswer(path(QStringLiteral("journal.html")));
    prompt.addAnswer(PromptNo);
    ASSERT_TRUE(w.control(1166)->isEnabled());
    press(w);
    press(w); // ignored: the first download runs
    ASSERT_TRUE(waitForDownload());
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(report().contains("termicznym"));
    EXPECT_EQ(PanelConnected.load(), 1);
    EXPECT_EQ(PollingThreadRunning.load(), 1);
    prompt.addAnswer(PromptYes); // closing while connected
    EXPECT_TRUE(w.requestClose());
}

TEST_F(JournalButtonTest, ClosingThePanelStopsARunningDownload) {
    relay->silenceFor(3000); // identification waits for the relay
    dialogs.addFileAnswer(path(QStringLiteral("journal.html")));
    {
        CCPL_RELVO7Dlg w(options);
        w.show();
        pressHandler(w);
        ASSERT_EQ(JournalRunning.load(), 1);
        // The file is chosen; the download now waits for the silent relay.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() == 1; }, 5000));
        EXPECT_TRUE(w.requestClose());
    }
    EXPECT_EQ(JournalRunning.load(), 0);
    EXPECT_TRUE(report().isEmpty());
    EXPECT_TRUE(prompt.shown().isEmpty()); // no failure message from a closing panel
}

} // namespace
} // namespace relvo7::panel::ui
