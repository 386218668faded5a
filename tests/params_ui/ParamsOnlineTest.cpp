// The parameters dialog online, against the simulated relay over TCP loopback
// with the real link library: the automatic read once visible, the buttons
// while a transfer runs, a written edit reaching the relay's register, factory
// values after a read, and the launcher's online decision.
#include "ParameterTexts.h"
#include "ParametersLauncher.h"
#include "ParamsUiTestSupport.h"
#include "SharedState.h"
#include "WriteConfirmDlg.h"
#include "params/TransferTestSupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace relvo7::params::ui {
namespace {

using namespace testing;
using params::testing::CountingLink;
using params::testing::SimRelay;

class ParamsOnlineTest : public test::ShellTest {
protected:
    void SetUp() override
    {
        test::ShellTest::SetUp();
        // Device address 1 and a single retry, set on the shared settings before every test.
        Settings().nDeviceAddress = 1;
        Settings().nRetries = 1;
    }
    void TearDown() override
    {
        // The three shared flags are zeroed so a launcher or version set in one test leaves
        // nothing behind for the next.
        PollingThreadRunning.store(0);
        DeviceVersion.store(0);
        ParametersThreadRunning.store(0);
        test::ShellTest::TearDown();
    }
    QStringList completionTexts() const
    {
        // Keeps only prompts whose caption is the dialog title, dropping those shown under any
        // other caption.
        QStringList out;
        for (const PromptRequest& r : prompt.shown())
            if (r.caption == QString::fromUtf16(params::texts::kDialogTitle))
                out << r.text;
        return out;
    }
};

TEST_F(ParamsOnlineTest, OpensForTheRelaysVersionAndReadsItOnceVisible)
{
    SimRelay relay(13);
    ASSERT_TRUE(relay.opened);
    relay.sim->setRegister(151, 250);
    // Taken as a signed 16-bit value, 0xFFF7 is -9, and the grid must show it that way.
    relay.sim->setRegister(194, 0xFFF7); // -9
    CountingLink link;
    // Passing the CountingLink in logs every register access made by this dialog's transfers.
    CSettDevDlg dlg(13, true, &link);
    QSignalSpy started(&dlg, &CSettDevDlg::transferStarted);
    QSignalSpy finished(&dlg, &CSettDevDlg::transferFinished);
    // Nothing is read before the window is visible.
    QTest::qWait(250);
    EXPECT_TRUE(link.calls().empty());
    // Version 13 has 17 groups, one more than version 12.
    EXPECT_EQ(dlg.grid()->model()->rowCount(), 17);

    // While the read runs, the buttons wait for it and the grid is read-only.
    bool busyChecked = false;
    // Connected before show, so it runs when the read starts and sees the controls at that moment.
    QObject::connect(&dlg, &CSettDevDlg::transferStarted, &dlg, [&] {
        for (int id : {1173, 1174, 1179, 1176, 1169, 1170, 1172})
            EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
        EXPECT_FALSE(dlg.grid()->model()->flags(dlg.grid()->model()->indexOf(151)) & Qt::ItemIsEditable);
        busyChecked = true;
    });
    std::vector<int> positions;
    // valueChanged fires only on a real change, so positions holds no consecutive repeats.
    QObject::connect(dlg.progressBar(), &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
    dlg.show();
    ASSERT_TRUE(waitTransfer(finished));
    EXPECT_TRUE(busyChecked);
    // The bar went through every group's position and back to 0.
    std::vector<int> expected;
    for (int p : params::testing::fullPass(17))
        if (p != (expected.empty() ? 0 : expected.back()))
            expected.push_back(p);
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(finished.front().at(1).value<TransferEnd>(), TransferEnd::Completed);
    EXPECT_EQ(completionTexts(), QStringList{QString::fromUtf16(params::texts::kReadDoneText)});
    EXPECT_EQ(dlg.tree().findItem(151)->FormatProperty(), QStringLiteral("250"));
    EXPECT_EQ(dlg.grid()->model()->data(dlg.grid()->model()->indexOf(194)).toString(), QStringLiteral("-9"));
    EXPECT_EQ(dlg.grid()->model()->data(dlg.grid()->model()->indexOf(217)).toString(), QStringLiteral("13"));
    // callsOf counts 151 only where a read starts at it or a write targets it. One therefore means
    // one read began at 151 and nothing was written there.
    EXPECT_EQ(link.callsOf(151), 1);
    EXPECT_EQ(dlg.progressBar()->value(), 0);
    for (int id : {1173, 1174, 1179, 1176, 1169, 1170, 1172})
        EXPECT_TRUE(dlg.control(id)->isEnabled()) << id;

    // Once: no second automatic read.
    QTest::qWait(300);
    EXPECT_EQ(started.count(), 1);
}

TEST_F(ParamsOnlineTest, AnEditWrittenToTheRelayReachesItsRegister)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    CountingLink link;
    CSettDevDlg dlg(21, true, &link);
    QSignalSpy finished(&dlg, &CSettDevDlg::transferFinished);
    dlg.show();
    ASSERT_TRUE(waitTransfer(finished));
    // Cleared after the automatic read, so only the write's traffic is counted.
    link.clear();

    ASSERT_EQ(typeValue(*dlg.grid(), 151, QStringLiteral("200")), nullptr);
    ASSERT_EQ(typeValue(*dlg.grid(), 155, QStringLiteral("5.5")), nullptr);
    ASSERT_TRUE(qobject_cast<QAbstractButton*>(dlg.control(1175))->isChecked()); // changed ones only
    // Armed before the click, so Write is pressed once the confirmation dialog opens.
    test::WhenModal<WriteConfirmDlg>([](WriteConfirmDlg* question) { question->writeButton()->click(); });
    qobject_cast<QPushButton*>(dlg.control(1174))->click();
    ASSERT_TRUE(waitTransfer(finished, 2));
    EXPECT_EQ(finished.at(1).at(1).value<TransferEnd>(), TransferEnd::Completed);
    EXPECT_EQ(relay.sim->registerValue(151), 200);
    // 5.5 arrives as 55: the one-decimal value is held times 10 in the register.
    EXPECT_EQ(relay.sim->registerValue(155), 55);
    ASSERT_EQ(link.writes().size(), 2u) << "the relay's values are read first, nothing else is written";
    // A written item loses both its mark and its font role.
    EXPECT_FALSE(dlg.tree().findItem(151)->IsChanged());
    EXPECT_FALSE(dlg.grid()->model()->data(dlg.grid()->model()->indexOf(151), Qt::FontRole).isValid());
    EXPECT_EQ(completionTexts().back(),
              QString::fromUtf16(params::texts::kWriteDoneText) +
                  QString::fromUtf8("\r\nZapisano parametrów: 2.\r\nZmienione w urządzeniu: [151] tnt: 100 → 200; "
                                    "[155] i^S: 4.0 → 5.5."));
    // Nothing marked: closing asks nothing.
    prompt.clear();
    EXPECT_TRUE(dlg.requestClose());
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// A write shows first what changes on the relay, the values that stop the
// motor in red, and sends nothing on "Anuluj"; a save to a file in between
// keeps the marks, so the write still sends the values the relay lacks.
TEST_F(ParamsOnlineTest, AWriteShowsTheRelaysChangesFirstAndASavedFileKeepsTheMarks)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    relay.sim->setRegister(152, 40); // rated current 40 A
    relay.sim->setRegister(192, 1);  // temperature sensor 1 on
    CountingLink link;
    CSettDevDlg dlg(21, true, &link);
    QSignalSpy finished(&dlg, &CSettDevDlg::transferFinished);
    dlg.show();
    ASSERT_TRUE(waitTransfer(finished));
    // Both edits differ from what the relay holds: 40 to 0 and 1 to 0.
    ASSERT_EQ(typeValue(*dlg.grid(), 152, QStringLiteral("0")), nullptr);
    ASSERT_EQ(typeValue(*dlg.grid(), 192, QStringLiteral("0")), nullptr);
    dialogs.addFileAnswer(path(QStringLiteral("pump.relvo7")));
    qobject_cast<QPushButton*>(dlg.control(1169))->click();
    EXPECT_TRUE(dlg.tree().findItem(152)->IsChanged()) << "saved, but the relay still holds 40";
    link.clear();

    struct Row {
        QString name, relay, value, risk;
    };
    std::vector<Row> rows;
    bool riskShown = false;
    // Copies the table and the risk label while the dialog is still modal, since it is gone after
    // the button click.
    auto look = [&](WriteConfirmDlg* question) {
        rows.clear();
        QTableWidget* t = question->table();
        for (int r = 0; r < t->rowCount(); ++r)
            rows.push_back({t->item(r, 0)->text(), t->item(r, 1)->text(), t->item(r, 2)->text(), t->item(r, 3)->text()});
        riskShown = question->findChild<QLabel*>(QStringLiteral("risk"))->isVisible();
        // Cancel is the default button, and the dialog fits within 768 pixels of height.
        EXPECT_TRUE(question->cancelButton()->isDefault());
        EXPECT_LE(question->frameGeometry().height(), 768);
    };
    test::WhenModal<WriteConfirmDlg>([&](WriteConfirmDlg* question) {
        look(question);
        question->cancelButton()->click();
    });
    qobject_cast<QPushButton*>(dlg.control(1174))->click();
    ASSERT_TRUE(waitTransfer(finished, 2));
    // Cancelling ends the transfer as Declined, with no write sent.
    EXPECT_EQ(finished.at(1).at(1).value<TransferEnd>(), TransferEnd::Declined);
    EXPECT_TRUE(link.writes().empty());
    EXPECT_EQ(relay.sim->registerValue(152), 40);
    // Two rows, one per value that differs from the relay.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, QString::fromUtf8("[152] ind : Prąd znamionowy silnika [A]"));
    EXPECT_EQ(rows[0].relay, QStringLiteral("40"));
    EXPECT_EQ(rows[0].value, QStringLiteral("0"));
    EXPECT_EQ(rows[0].risk, RiskText(WriteRisk::MotorCannotStart));
    EXPECT_EQ(rows[1].risk, RiskText(WriteRisk::SensorOff));
    EXPECT_TRUE(riskShown);
    EXPECT_TRUE(dlg.tree().findItem(152)->IsChanged());

    // The second attempt confirms. The marks kept through the save make both values go out.
    test::WhenModal<WriteConfirmDlg>([](WriteConfirmDlg* question) { question->writeButton()->click(); });
    qobject_cast<QPushButton*>(dlg.control(1174))->click();
    ASSERT_TRUE(waitTransfer(finished, 3));
    EXPECT_EQ(relay.sim->registerValue(152), 0);
    EXPECT_EQ(relay.sim->registerValue(192), 0);
    EXPECT_FALSE(dlg.tree().findItem(152)->IsChanged());
    EXPECT_TRUE(completionTexts().back().endsWith(
        QString::fromUtf8("Zmienione w urządzeniu: [152] ind: 40 → 0; [192] C1r: 1 → 0.")))
        << completionTexts().back().toStdString();
}

TEST_F(ParamsOnlineTest, FactoryValuesAfterAReadShowTheCatalogueDefaults)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    relay.sim->setRegister(151, 300);
    relay.sim->setRegister(153, 60); // already the factory value
    CSettDevDlg dlg(21, true);
    QSignalSpy finished(&dlg, &CSettDevDlg::transferFinished);
    dlg.show();
    ASSERT_TRUE(waitTransfer(finished));
    EXPECT_EQ(dlg.tree().findItem(151)->FormatProperty(), QStringLiteral("300"));

    // Yes answers the factory question.
    prompt.addAnswer(PromptYes);
    qobject_cast<QPushButton*>(dlg.control(1176))->click();
    ParameterGridModel* model = dlg.grid()->model();
    EXPECT_EQ(model->data(model->indexOf(151)).toString(), QStringLiteral("100"));
    EXPECT_EQ(model->data(model->indexOf(217)).toString(), QStringLiteral("21"));
    // The grid shows each item's mark as the tree holds it.
    for (int reg : {151, 153}) {
        const bool marked = dlg.tree().findItem(reg)->IsChanged();
        EXPECT_EQ(qvariant_cast<QFont>(model->data(model->indexOf(reg), Qt::FontRole)).bold(), marked) << reg;
    }
    EXPECT_FALSE(dlg.tree().findItem(153)->IsChanged());
    EXPECT_EQ(relay.sim->registerValue(151), 300); // nothing sent
}

TEST_F(ParamsOnlineTest, AFailedRegisterAsksAndCancelLeavesTheBarAtItsGroup)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    relay.sim->failRegister(160, 2); // group 4 of 20: the bar stands at 15
    // Cancel is queued before show, so it answers the error question raised during the automatic
    // read.
    prompt.addAnswer(PromptCancel);
    CSettDevDlg dlg(21, true);
    QSignalSpy finished(&dlg, &CSettDevDlg::transferFinished);
    dlg.show();
    ASSERT_TRUE(waitTransfer(finished));
    EXPECT_EQ(finished.front().at(1).value<TransferEnd>(), TransferEnd::Cancelled);
    // Lets pending events reach the bar before its value is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.progressBar()->value(), 15);
    ASSERT_GE(prompt.shown().size(), 2);
    EXPECT_TRUE(prompt.shown().at(0).text.startsWith(QStringLiteral("Błąd pobrania parametru 'adres:160'")));
    EXPECT_EQ(prompt.shown().at(1).text, QString::fromUtf16(params::texts::kReadDoneText)); // also after Cancel
    EXPECT_TRUE(dlg.control(1173)->isEnabled());

    // Continue skips it and reads the rest; the bar ends at 0.
    prompt.clear();
    // Continue skips the failing register and reads the rest.
    prompt.addAnswer(PromptContinue);
    qobject_cast<QPushButton*>(dlg.control(1173))->click();
    ASSERT_TRUE(waitTransfer(finished, 2));
    EXPECT_EQ(finished.at(1).at(1).value<TransferEnd>(), TransferEnd::Completed);
    EXPECT_EQ(dlg.progressBar()->value(), 0);
    // 230 lies after the failing register and is compared as a signed 16-bit value, the way the
    // grid shows it.
    EXPECT_EQ(dlg.tree().findItem(230)->FormatProperty(),
              QString::number(static_cast<int16_t>(relay.sim->registerValue(230))));
}

TEST_F(ParamsOnlineTest, RestartAsksThenPausesTheWindow)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    CountingLink link;
    CSettDevDlg dlg(21, true, &link);
    // The pause is shortened to 300 ms so it ends well inside the waits below.
    dlg.setRestartPauseMs(300);
    QSignalSpy finished(&dlg, &CSettDevDlg::transferFinished);
    dlg.show();
    ASSERT_TRUE(waitTransfer(finished));
    link.clear();

    // On No the restart transfer still finishes, but nothing is written.
    prompt.addAnswer(PromptNo);
    qobject_cast<QPushButton*>(dlg.control(1179))->click();
    ASSERT_TRUE(waitTransfer(finished, 2));
    EXPECT_TRUE(link.writes().empty());

    prompt.addAnswer(PromptYes);
    qobject_cast<QPushButton*>(dlg.control(1179))->click();
    // While paused, the whole window is disabled; this is polled for up to 5 s.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isEnabled(); }, 5000));
    ASSERT_TRUE(waitTransfer(finished, 3));
    EXPECT_TRUE(dlg.isEnabled());
    ASSERT_EQ(link.writes().size(), 1u);
    // Yes writes a single value, 88, to register 237.
    EXPECT_EQ(link.writes().front().reg, 237u);
    EXPECT_EQ(link.writes().front().value, 88);
}

TEST_F(ParamsOnlineTest, ClosingTheProgramDuringAReadStopsIt)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    relay.sim->silenceFor(3000); // every register waits for its time-out
    Settings().nRetries = 1;
    auto dlg = std::make_unique<CSettDevDlg>(21, true);
    QSignalSpy started(dlg.get(), &CSettDevDlg::transferStarted);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.count() == 1; }, 5000));
    EXPECT_FALSE(dlg->requestClose()); // the user's close waits for the transfer
    prompt.clear();
    dlg->shutdown();                   // the program's does not
    EXPECT_FALSE(dlg->transferRunning());
    EXPECT_FALSE(dlg->isVisible());
    // Destroyed after shutdown, with no transfer left running.
    dlg.reset();
}

TEST_F(ParamsOnlineTest, LauncherOpensOnlineWhileThePanelPolls)
{
    SimRelay relay(13);
    ASSERT_TRUE(relay.opened);
    PollingThreadRunning.store(1); // the panel's polling thread runs
    // The version the panel has read, 13, becomes the dialog's version.
    DeviceVersion.store(13);
    ParametersLauncher launcher;
    launcher.press();
    CSettDevDlg* dlg = launcher.dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->m_bConnected);
    EXPECT_EQ(dlg->m_nVersion, 13);
    QSignalSpy finished(dlg, &CSettDevDlg::transferFinished);
    // The launcher's dialog starts its read on its own once shown.
    ASSERT_TRUE(waitTransfer(finished));
    EXPECT_EQ(completionTexts(), QStringList{QString::fromUtf16(params::texts::kReadDoneText)});
    // A second press hands back the same dialog.
    launcher.press();
    EXPECT_EQ(launcher.dialog(), dlg);
}

} // namespace
} // namespace relvo7::params::ui
