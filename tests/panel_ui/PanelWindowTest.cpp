// The panel window as the operator sees it: its idle state, the power choices,
// the line-speed label, the closing question, and a live run against the
// simulated relay over TCP loopback.
#include "CCPL_RELVO7Dlg.h"
#include "CDataDlg.h"
#include "DayFileFormat.h"
#include "relvo7link.h"
#include <QFileInfo>
#include <cstdio>

#include "app/ui/CAboutDlg.h"
#include "settings/ui/CSettingsDlg.h"
#include "CGraph.h"
#include "CXLabel.h"
#include "CXLed.h"
#include "CXListCtrl.h"
#include "CXProgressCtrl.h"
#include "DataFolders.h"
#include "PanelIds.h"
#include "PanelTexts.h"
#include "Recorder.h"
#include "RelaySimulator.h"
#include "SharedState.h"
#include "settings/ShellTestFixture.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QCloseEvent>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace relvo7::panel::ui {
namespace {

// Turns the UTF-8 text constants into QString so they compare with widget text, Polish letters
// included.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Each test gets a fresh data root with its folders, no recorder or tray unless a test turns one
// on, and a zero disconnectWait so disconnects inside a test do not hold it up.
class PanelWindow : public test::ShellTest {
protected:
    void SetUp() override {
        test::ShellTest::SetUp();
        ASSERT_EQ(CreateDataFolders(DataRootFolder()), DataFoldersResult::Ok);
        options.withRecorder = false;
        options.withTray = false;
        options.timings.disconnectWait = std::chrono::milliseconds(0);
    }
    // PanelConnected is process-wide; clearing it keeps one test's link state from reaching the
    // next test.
    void TearDown() override {
        PanelConnected.store(0);
        test::ShellTest::TearDown();
    }

    // Points the live settings at a simulated relay on the loopback.
    void useSimulator(int port, bool autoConnect) {
        AssignSettingsText(Settings().szPortName, std::u16string_view(kModbusTcpPortName));
        Settings().nIpAddress = 0x7F000001u;
        Settings().nTcpPort = static_cast<uint32_t>(port);
        Settings().nDeviceAddress = 1;
        Settings().bAutoConnect = autoConnect ? 1 : 0;
    }

    // A label is looked for first, then any button; an id of neither kind yields a marker text, so
    // a failed comparison names the id instead of dereferencing null.
    static QString text(CCPL_RELVO7Dlg& w, int id) {
        if (auto* l = w.control<CXLabel>(id)) return l->GetText();
        if (auto* b = w.control<QAbstractButton>(id)) return b->text();
        return QStringLiteral("<no text control %1>").arg(id);
    }

    // Presses "Podłącz" and waits until the link is up (or the time runs out).
    static bool connectByButton(CCPL_RELVO7Dlg& w) {
        // The click returns once the connect attempt has run; the wait then spins the event loop
        // for up to 15 s until the shared flag reports the link.
        qobject_cast<QPushButton*>(w.control(1051))->click();
        return QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 15000);
    }

    PanelWindowOptions options;
};

// Runs a look at the window while a question is up, then answers from the fixture's script.
class HookedPrompt final : public Prompt {
public:
    // The hook runs first, while the question is pending, so it can inspect or poke the window;
    // the wrapped prompt then supplies the scripted answer.
    HookedPrompt(Prompt& inner, std::function<void(const PromptRequest&)> hook)
        : inner_(inner), hook_(std::move(hook)) {}
    PromptButton ask(const PromptRequest& request) override {
        // An empty hook is allowed and skipped.
        if (hook_) hook_(request);
        return inner_.ask(request);
    }

private:
    Prompt& inner_;
    std::function<void(const PromptRequest&)> hook_;
};

// Every value label.
const int kValueLabels[] = {1061, 1062, 1063, 1064, 1074, 1065, 1066, 1067, 1069, 1070, 1071, 1072, 1073, 1068, 1083, 1084, 1085, 1075, 1076, 1077, 1087, 1086, 1078, 1088, 1089, 1090, 1091, 1157, 1158, 1159, 1092, 1093, 1094, 1095, 1096, 1097, 1101};
// Bars, LEDs and radio buttons that ResetPanel must return to zero, off and unchecked.
const int kBars[] = {1035, 1036, 1037, 1039, 1038, 1044, 1052, 1053, 1040, 1041, 1042, 1043, 1045};
const int kLeds[] = {1056, 1057, 1058, 1059, 1152, 1153, 1162};
const int kRadios[] = {1016, 1017, 1047};

// A fresh window shows only the no-value text; after live values reach every kind of control,
// ResetPanel must return all of them, the alarm mask and the measurement block to idle.
TEST_F(PanelWindow, NoValuesUntilTheRelayGivesThemAndNoneAgainAfterResetPanel) {
    CCPL_RELVO7Dlg w(options);
    w.show();

    // Nothing read yet: no value is shown (greyed), never a zero that reads like a measurement.
    for (int id : kValueLabels) EXPECT_EQ(text(w, id), q(text::kNoValue)) << "label " << id;
    // The greyed colour must differ from the values colour, otherwise an idle label could pass for
    // a reading.
    const QColor greyed = w.control<CXLabel>(1061)->GetTextColor();
    EXPECT_NE(greyed, w.colours().values);
    EXPECT_EQ(text(w, 1081), q(text::kStatusDisconnected));
    EXPECT_EQ(text(w, 1079), QStringLiteral("00 : 00 : 00"));
    EXPECT_EQ(text(w, 1051), q(text::kCaptionConnect));
    EXPECT_EQ(w.windowTitle(), q(text::kTitleBase));
    EXPECT_FALSE(text(w, 1060).isEmpty()); // date and time from the start
    // START, STOP and RESET are hidden and the motor picture shown while disconnected; the layout
    // test later toggles the same four.
    EXPECT_FALSE(w.control(1104)->isVisible());
    EXPECT_FALSE(w.control(1163)->isVisible());
    EXPECT_FALSE(w.control(1105)->isVisible());
    EXPECT_TRUE(w.control(1165)->isVisible());
    EXPECT_FALSE(w.control(1166)->isEnabled());
    EXPECT_TRUE(w.control(1000)->isEnabled());
    auto* list = w.control<CXListCtrl>(1046);
    ASSERT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QStringLiteral("Nazwa"));
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), QStringLiteral("###"));

    // Something live on every kind of display ...
    PanelModel& m = w.model();
    for (int id : kValueLabels) m.setText(id, "42");
    for (int b : kBars) m.setPos(b, 30);
    for (int l : kLeds) m.setState(l, 1);
    for (int r : kRadios) m.setState(r, 1);
    // Markers and a range are set too, so the reset is seen to restore scales and not just
    // positions.
    m.setMarkers(1035, 4000, 1000);
    m.setRange(1045, 0, 60);
    m.insertAlarmRow({3, "Zwarcie", "IZ", "12.0 A", "10:00:00"});
    // The shared mask and the first measurement word are set so the reset can be seen to clear
    // them.
    AlarmMask.store(1u << 3);
    MeasurementBlock[0].store(123);
    // pumpNow applies the model to the widgets at once, so the checks need not wait.
    w.pumpNow();
    ASSERT_EQ(text(w, 1061), QStringLiteral("42"));
    EXPECT_EQ(w.control<CXLabel>(1061)->GetTextColor(), w.colours().values) << "a value in the values colour";
    ASSERT_EQ(list->rowCount(), 1);
    ASSERT_TRUE(w.control<QRadioButton>(1017)->isChecked());

    // ... and back to no values.
    w.ResetPanel();
    for (int id : kValueLabels) EXPECT_EQ(text(w, id), q(text::kNoValue)) << "label " << id;
    for (int b : kBars) EXPECT_EQ(w.control<CXProgressCtrl>(b)->GetPos(), 0) << "bar " << b;
    for (int l : kLeds) EXPECT_FALSE(w.control<CXLed>(l)->GetState()) << "LED " << l;
    for (int r : kRadios) EXPECT_FALSE(w.control<QRadioButton>(r)->isChecked()) << "radio " << r;
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(AlarmMask.load(), 0u);
    EXPECT_EQ(MeasurementBlock[0].load(), 0);
    // The scales come back too: restart maximum 900 after the 0..60 range, phase maximum 6300 with
    // both markers at 0 after 4000/1000, and line limits 100 and 380.
    const auto& restart = w.control<CXProgressCtrl>(1045)->Model();
    EXPECT_EQ(restart.maximum(), 900);
    const auto& phase = w.control<CXProgressCtrl>(1035)->Model();
    EXPECT_EQ(phase.maximum(), 6300);
    EXPECT_EQ(phase.upper(), 0);
    EXPECT_EQ(phase.lower(), 0);
    const auto& line = w.control<CXProgressCtrl>(1040)->Model();
    EXPECT_EQ(line.upper(), 380);
    EXPECT_EQ(line.lower(), 100);
    // Accepted without a question because the panel is disconnected.
    EXPECT_TRUE(w.requestClose());
}

// On a serial port index 1 shows 19200 bit/s and any other, out-of-range 2 and 3 included, falls
// back to 9600; over TCP the label shows the no-value text whatever the index.
TEST_F(PanelWindow, LineSpeedLabelFollowsTheBaudIndexOnASerialLineOnly) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "9600 bit/s"}, {1, "19200 bit/s"}, {2, "9600 bit/s"}, {3, "9600 bit/s"}};
    AssignSettingsText(Settings().szPortName, u"ttyUSB0");
    for (auto [index, shown] : cases) {
        Settings().nBaudIndex = index;
        CCPL_RELVO7Dlg w(options);
        EXPECT_EQ(text(w, 1080), q(shown)) << "nBaudIndex " << index;
        EXPECT_TRUE(w.requestClose());
    }
    // Modbus TCP has no line speed.
    AssignSettingsText(Settings().szPortName, std::u16string_view(kModbusTcpPortName));
    Settings().nBaudIndex = 1;
    CCPL_RELVO7Dlg w(options);
    EXPECT_EQ(text(w, 1080), q(text::kNoValue));
    EXPECT_TRUE(w.requestClose());
}

// Profile values 15 and -7 lie outside 0..14, so those boxes start unselected and polling gets -1;
// at close the boxes are written back, turning 15 into -1 and storing the live 2.
TEST_F(PanelWindow, PowerChoicesComeFromTheProfileAndGoBackAtClose) {
    SaveProfileInt(QStringLiteral("pow1"), 14);
    SaveProfileInt(QStringLiteral("pow2"), 15);
    SaveProfileInt(QStringLiteral("pow3"), -7);
    {
        CCPL_RELVO7Dlg w(options);
        auto box = [&](int id) { return w.control<QComboBox>(id); };
        // Fifteen entries, indices 0 to 14, so 14 is the last valid stored choice.
        ASSERT_EQ(box(1154)->count(), 15);
        EXPECT_EQ(box(1154)->itemText(14), QStringLiteral("Faza 3 Cosinus fi"));
        EXPECT_EQ(box(1154)->currentIndex(), 14);
        EXPECT_EQ(box(1155)->currentIndex(), -1);
        EXPECT_EQ(box(1156)->currentIndex(), -1);
        EXPECT_EQ(w.engine().polling().powerChoice[0].load(), 14);
        EXPECT_EQ(w.engine().polling().powerChoice[1].load(), -1);

        box(1156)->setCurrentIndex(2); // the operator's choice reaches the polling cycle at once
        EXPECT_EQ(w.engine().polling().powerChoice[2].load(), 2);
        EXPECT_TRUE(w.requestClose());
    }
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow1"), 99), 14);
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow2"), 99), -1);
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow3"), 99), 2);
}

// Only a whole number confirmed by Enter or by leaving the field is applied, and a bad value is
// reported once.
TEST_F(PanelWindow, AddressFieldIsTakenOnlyWholeAndConfirmedAndOnce) {
    Settings().nDeviceAddress = 7;
    CCPL_RELVO7Dlg w(options);
    w.show();
    auto* edit = w.control<QLineEdit>(1048);
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
    // Reads the live settings record, so each check sees what the field has applied so far.
    auto address = [&] { return SharedLoad(Settings().nDeviceAddress); };
    edit->setFocus();
    const int32_t polledBefore = w.engine().polling().deviceAddress.load();

    // Typing 30 passes through 3: neither reaches the polling before Enter.
    edit->selectAll();
    // The x is dropped by the field, and neither 3 nor 30 reaches settings or polling while
    // typing.
    QTest::keyClicks(edit, QStringLiteral("30x"));
    EXPECT_EQ(edit->text(), QStringLiteral("30")); // digits only
    EXPECT_EQ(address(), 7);
    EXPECT_EQ(w.engine().polling().deviceAddress.load(), polledBefore) << "nothing applied while typing";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(address(), 30);
    EXPECT_EQ(w.engine().polling().deviceAddress.load(), 30);
    EXPECT_TRUE(w.isVisible()) << "Enter in the field does not close the panel";
    // A focus-out right after Enter must neither apply the value again nor show a box.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &leave); // leaving after Enter takes nothing again
    EXPECT_TRUE(prompt.shown().isEmpty());

    // 300 on the way to a typo: one warning when confirmed, the old address
    // stays (no relay above 247; 3 and 30 were never taken on the way).
    edit->selectAll();
    // 300 exceeds the 247 limit; typing alone still changes nothing.
    QTest::keyClicks(edit, QStringLiteral("300"));
    EXPECT_EQ(address(), 30);
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter and then leaving both end the edit; a single warning shows the second pass is skipped,
    // and the field reverts to the last applied 30.
    QApplication::sendEvent(edit, &leave);
    ASSERT_EQ(prompt.shown().size(), 1) << "reported once";
    EXPECT_EQ(prompt.shown().front().text, SettingsTexts::InvalidDeviceAddress);
    EXPECT_EQ(edit->text(), QStringLiteral("30"));
    EXPECT_EQ(address(), 30);
    prompt.clear();

    // Emptied and left: the number message, once; left whole: taken.
    edit->clear();
    // An empty field on leaving gives the whole-number message once and restores 30, not 0.
    QApplication::sendEvent(edit, &leave);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().front().text, QStringLiteral("Wprowadź liczbę całkowitą."));
    EXPECT_EQ(edit->text(), QStringLiteral("30"));
    prompt.clear();
    // Leaving with a valid 12, without Enter, applies it to settings and polling with no box.
    edit->setText(QStringLiteral("12"));
    QApplication::sendEvent(edit, &leave);
    EXPECT_EQ(address(), 12);
    EXPECT_EQ(w.engine().polling().deviceAddress.load(), 12);
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_TRUE(w.requestClose());
}

// WhenModal is armed before each opening; its handler counts and rejects the about box so the key
// press or click can return.
TEST_F(PanelWindow, F1AndTheAboutButtonOpenTheAboutBoxEnterOrEscapeDoNotCloseZakonczDoes) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000)); // shortcuts need the active window
    w.control(1046)->setFocus();
    int aboutShown = 0;
    auto closeAbout = [&](CAboutDlg* about) {
        ++aboutShown;
        about->reject();
    };
    test::WhenModal<CAboutDlg>(closeAbout);
    QTest::keyClick(w.control(1046), Qt::Key_F1);
    EXPECT_EQ(aboutShown, 1);
    test::WhenModal<CAboutDlg>(closeAbout);
    QTest::mouseClick(w.control(1050), Qt::LeftButton);
    EXPECT_EQ(aboutShown, 2);
    // In a dialog Escape and Return would normally reject or accept; here neither may close the
    // panel.
    QTest::keyClick(w.control(1046), Qt::Key_Escape);
    QTest::keyClick(w.control(1046), Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isClosed());
    // "Zakończ" closes the disconnected panel without a question.
    QTest::mouseClick(w.control(1049), Qt::LeftButton);
    // The panel counts as closed at once, with no prompt, because nothing was connected.
    EXPECT_TRUE(w.isClosed());
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(PanelWindow, SettingsButtonAsksThePasswordWhenProtectedAndRefreshesAfterTheDialog) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    auto* settings = qobject_cast<QPushButton*>(w.control(1000));

    // Protected and cancelled, or a wrong password (the case counts): the
    // click returns at once (a dialog would block it).
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeSettings;
    ASSERT_TRUE(StoreNewPassword(Settings(), QStringLiteral("Ustaw-1234")));
    // No answer is queued, so the password prompt counts as cancelled and no settings dialog
    // opens.
    settings->click();
    EXPECT_EQ(password.asked, 1);
    // Differs only in letter case and is refused, so asked reaches 2 and the label stays at 9600
    // bit/s.
    password.answers = {QStringLiteral("ustaw-1234")};
    settings->click();
    EXPECT_EQ(password.asked, 2);
    EXPECT_EQ(text(w, 1080), QStringLiteral("9600 bit/s"));
    int dialogShown = 0;

    // The right password: the dialog runs; speed label, address and "Nad innymi
    // oknami" follow the record afterwards.
    test::WhenModal<CSettingsDlg>([&](CSettingsDlg* d) {
        ++dialogShown;
        Settings().nBaudIndex = 1; // as a save would have done
        Settings().nDeviceAddress = 9;
        Settings().bTopMost = 1;
        d->reject();
    });
    password.answers = {QStringLiteral("Ustaw-1234")};
    settings->click();
    EXPECT_EQ(dialogShown, 1);
    EXPECT_EQ(text(w, 1080), QStringLiteral("19200 bit/s"));
    EXPECT_EQ(w.control<QLineEdit>(1048)->text(), QStringLiteral("9"));
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);

    // Without the settings bit in the password's scope it does not ask.
    Settings().nPasswordScope = PasswordScopeAll & ~PasswordScopeSettings;
    test::WhenModal<CSettingsDlg>([&](CSettingsDlg* d) {
        ++dialogShown;
        d->reject();
    });
    settings->click();
    EXPECT_EQ(dialogShown, 2);
    EXPECT_EQ(password.asked, 3);
    EXPECT_TRUE(w.requestClose());
}

// The database dialog is built hidden with the panel; while the database bit is in the password
// scope and no password is given, a click leaves it hidden.
TEST_F(PanelWindow, DatabaseButtonShowsTheDatabaseDialogAfterItsPassword) {
    CCPL_RELVO7Dlg w(options);
    ASSERT_NE(w.dataDlg(), nullptr);
    EXPECT_FALSE(w.dataDlg()->isVisible()); // created hidden with the panel
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeDatabase;
    qobject_cast<QPushButton*>(w.control(1117))->click(); // the password is not given
    EXPECT_EQ(password.asked, 1);
    EXPECT_FALSE(w.dataDlg()->isVisible());
    // With protection off the click shows the dialog directly, and the button stays enabled.
    Settings().bPassword = 0;
    qobject_cast<QPushButton*>(w.control(1117))->click();
    EXPECT_TRUE(w.dataDlg()->isVisible());
    EXPECT_EQ(w.dataDlg()->windowTitle(), QStringLiteral("Baza danych RELVO-7"));
    EXPECT_TRUE(w.control(1117)->isEnabled());
    w.dataDlg()->close();
    EXPECT_FALSE(w.dataDlg()->isVisible());
    EXPECT_TRUE(w.requestClose());
}

// With a recorder and auto-connect the panel polls the simulator on show; the test records through
// the database dialog and checks that the live recording lists above an older day file.
TEST_F(PanelWindow, DatabaseListsTodaysRecordingAndEarlierDaysWhileRecordingFromTheRelay) {
    sim::SimOptions simOptions;
    simOptions.commissioned = true; // motor running at its rated current
    sim::RelaySimulator relay(simOptions);
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, true);
    options.withRecorder = true;
    // An earlier day, finished long ago.
    const std::string earlier = (DatabaseFolderPath() + QStringLiteral("/01022025.db")).toStdString();
    {
        // A day file holding only a header, named after an earlier day, gives the list an older
        // entry.
        const HeaderBytes h = encodeHeader(dll_nVerDll, {1, 2, 2025});
        std::FILE* f = std::fopen(earlier.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(h.data(), 1, h.size(), f);
        std::fclose(f);
    }
    CCPL_RELVO7Dlg w(options);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 15000));
    ASSERT_TRUE(QTest::qWaitFor([] { return RecordingThreadRunning.load() == 1; }, 10000));
    qobject_cast<QPushButton*>(w.control(1117))->click();
    history::ui::CDataDlg* d = w.dataDlg();
    ASSERT_TRUE(d->isVisible());
    ASSERT_TRUE(d->control(1138)->isEnabled());
    qobject_cast<QAbstractButton*>(d->control(1138))->click(); // Record
    // While recording, Record is disabled and Stop, 1002, is enabled.
    EXPECT_FALSE(d->control(1138)->isEnabled());
    EXPECT_TRUE(d->control(1002)->isEnabled());
    // Two samples a second apart, then the list shows the recording on top.
    const QString temp = DatabaseFolderPath() + QStringLiteral("/~$V.db");
    // After a 48-byte header the temporary file grows by 208 bytes per sample; 48 + 2 × 208 = 464
    // bytes means two samples are on disk.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(temp).size() >= 48 + 2 * 208; }, 10000));
    // The list is reread on request; rows run from the recording down to the oldest day.
    d->RefreshList();
    ASSERT_GE(d->list().rows().size(), 2u);
    EXPECT_TRUE(d->list().rows().front().recording);
    EXPECT_EQ(d->list().rows().back().fileName, "01022025.db"); // the oldest last
    d->OpenRow(0);
    ASSERT_GE(d->loaded().samples().size(), 2u);
    // The last sample was taken while connected and carries a positive current from the
    // commissioned motor.
    EXPECT_EQ(d->loaded().samples().back().connected, 1);
    EXPECT_GT(d->loaded().samples().back().values[0], 0); // the running motor's current

    qobject_cast<QAbstractButton*>(d->control(1002))->click(); // Stop: the day file is finished
    EXPECT_EQ(w.recorder()->TempFileOpen.load(), 0);
    EXPECT_FALSE(d->list().rows().front().recording);
    std::remove(earlier.c_str());
    // Closing while connected asks first; the queued Yes lets close return true.
    prompt.addAnswer(PromptYes); // drop the live connection
    EXPECT_TRUE(w.close());
}

// Shrinking to 500 × 300 hides part of the panel on both axes; the wait lets the scroll area lay
// out before its bars are read.
TEST_F(PanelWindow, SmallWindowScrollsByATenthOfTheHiddenPart) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    w.resize(500, 300);
    QScrollArea* area = w.scrollArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->viewport()->width() < 500 && area->verticalScrollBar()->maximum() > 0; }, 5000));
    QApplication::processEvents();
    // Hidden size is the full panel size minus the viewport; the maximum equals it and the steps
    // are hidden / 10 with integer division.
    const int hiddenH = w.panelFullSize().height() - area->viewport()->height();
    const int hiddenW = w.panelFullSize().width() - area->viewport()->width();
    EXPECT_EQ(area->verticalScrollBar()->maximum(), hiddenH);
    EXPECT_EQ(area->verticalScrollBar()->singleStep(), hiddenH / 10);
    EXPECT_EQ(area->horizontalScrollBar()->pageStep(), hiddenW / 10);
    EXPECT_TRUE(w.requestClose());
}

// No must leave the link, polling, the recording bit, the open temporary file and the recording
// thread all running.
TEST_F(PanelWindow, ClosingWhileConnectedAnsweredNoKeepsTheLinkAndTheRecording) {
    sim::RelaySimulator relay;
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, false);
    options.withRecorder = true;
    CCPL_RELVO7Dlg w(options);
    w.show();
    ASSERT_NE(w.recorder(), nullptr);
    // The recorder thread is up before the manual connect, since auto-connect is off here.
    ASSERT_TRUE(QTest::qWaitFor([] { return RecordingThreadRunning.load() == 1; }, 10000));

    qobject_cast<QPushButton*>(w.control(1051))->click();
    ASSERT_EQ(PanelConnected.load(), 1);
    w.recorder()->record();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.recorder()->TempFileOpen.load() == 1; }, 10000));
    // Earlier prompts are cleared so the count below sees only the closing question.
    prompt.clear();

    prompt.addAnswer(PromptNo);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().front().caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(PanelConnected.load(), 1);
    EXPECT_EQ(PollingThreadRunning.load(), 1);
    EXPECT_NE(w.recorder()->RecordingFlags.load() & RecordBit, 0) << "still recording";
    EXPECT_EQ(w.recorder()->TempFileOpen.load(), 1);
    EXPECT_EQ(RecordingThreadRunning.load(), 1);

    prompt.addAnswer(PromptYes);
    EXPECT_TRUE(w.close());
    // Yes finishes the day file before disconnecting, and the status label returns to
    // disconnected.
    EXPECT_EQ(w.recorder()->TempFileOpen.load(), 0) << "confirmed: the day file is finished";
    EXPECT_EQ(PanelConnected.load(), 0);
    EXPECT_EQ(text(w, 1081), q(text::kStatusDisconnected));
}

// The panel runs under exec as in the program; nested single-shot timers switch stay-on-top on and
// off 50 ms apart while exec keeps running.
TEST_F(PanelWindow, StaysOnTopChangesWhileTheModalRunGoesOn) {
    CCPL_RELVO7Dlg w(options);
    bool shownOnTop = false, flagOn = false, shownAgain = false, flagOff = true;
    QTimer::singleShot(0, &w, [&] {
        Settings().bTopMost = 1; // "Nad innymi oknami" saved in the settings dialog
        // Qt hides a shown window when its flags change, so applyTopMost has to show it again; the
        // next timer checks visibility as well as the flag.
        w.applyTopMost();
        QTimer::singleShot(50, &w, [&] {
            shownOnTop = w.isVisible();
            flagOn = bool(w.windowFlags() & Qt::WindowStaysOnTopHint);
            Settings().bTopMost = 0;
            w.applyTopMost();
            QTimer::singleShot(50, &w, [&] {
                shownAgain = w.isVisible();
                flagOff = bool(w.windowFlags() & Qt::WindowStaysOnTopHint);
                // flagOff starts true, so a timer that never ran would fail the check.
                w.requestClose();
            });
        });
    });
    w.exec(); // the program runs the panel modally; it must end only through requestClose
    EXPECT_TRUE(shownOnTop);
    EXPECT_TRUE(flagOn);
    EXPECT_TRUE(shownAgain);
    EXPECT_FALSE(flagOff);
    EXPECT_TRUE(w.isClosed());
}

// While the closing question is pending, a second close request from the window system must be
// refused, and No must leave the native window and the link in place.
TEST_F(PanelWindow, SecondCloseRequestWhileTheClosingQuestionIsOpenIsIgnored) {
    sim::RelaySimulator relay;
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, false);
    CCPL_RELVO7Dlg* window = nullptr;
    int questions = 0;
    bool secondCloseAccepted = true;
    HookedPrompt hooked(prompt, [&](const PromptRequest& r) {
        // Only the closing question triggers the hook, and only its first appearance sends the
        // close event.
        if (r.caption != QStringLiteral("Uwaga")) return;
        // The window's close box while "Zakończ" asks: the window system's close request.
        if (++questions == 1) {
            QCloseEvent closeBox;
            // Sent to the QWindow rather than the widget; the event's accepted flag shows whether
            // that close went through.
            QApplication::sendEvent(window->windowHandle(), &closeBox);
            secondCloseAccepted = closeBox.isAccepted();
        }
    });
    // The wrapper replaces the fixture's prompt for this test and is put back at the end.
    setPrompt(&hooked);
    CCPL_RELVO7Dlg w(options);
    window = &w;
    w.show();
    ASSERT_TRUE(connectByButton(w));
    prompt.clear();

    prompt.addAnswer(PromptNo);
    qobject_cast<QPushButton*>(w.control(1049))->click(); // "Zakończ"
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(secondCloseAccepted);
    EXPECT_FALSE(w.isClosed());
    EXPECT_TRUE(w.isVisible());
    ASSERT_NE(w.windowHandle(), nullptr);
    // A non-null platform handle shows the native window was not destroyed by the refused request.
    EXPECT_NE(w.windowHandle()->handle(), nullptr) << "the native window is still there";
    EXPECT_TRUE(w.windowHandle()->isVisible());
    EXPECT_EQ(PanelConnected.load(), 1) << "answered No: still connected, with its window";

    prompt.addAnswer(PromptYes);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(PanelConnected.load(), 0);
    setPrompt(&prompt);
}

// The relay stays silent through identification; a 50 ms timer probes the window during the
// blocking click to show events keep flowing.
TEST_F(PanelWindow, ConnectingToASilentRelayKeepsTheWindowAliveWithABusyCursor) {
    sim::RelaySimulator relay;
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, false);
    Settings().nTimeout = 200;
    Settings().nRetries = 1; // five passes of one read: about 1.5 s of identification
    relay.silenceFor(5000);
    CCPL_RELVO7Dlg w(options);
    w.show();

    int ticks = 0;
    bool busyCursor = false, buttonsDisabled = true, closeAccepted = true;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++ticks;
        // overrideCursor is application-wide; a wait cursor on any tick is enough.
        const QCursor* cursor = QApplication::overrideCursor();
        busyCursor = busyCursor || (cursor && cursor->shape() == Qt::WaitCursor);
        // buttonsDisabled starts true and stays so only if all three buttons were disabled at
        // every tick.
        for (int id : {1051, 1000, 1049}) buttonsDisabled = buttonsDisabled && !w.control(id)->isEnabled();
        if (ticks == 3) closeAccepted = w.close(); // the close box while connecting: after the connect
    });
    probe.start(50);
    qobject_cast<QPushButton*>(w.control(1051))->click(); // returns once the connect has ended
    probe.stop();

    EXPECT_GE(ticks, 5) << "the window thread handled events while the relay was silent";
    EXPECT_TRUE(busyCursor);
    EXPECT_TRUE(buttonsDisabled);
    // The close asked at tick 3 is refused while connecting, yet the last wait shows it is carried
    // out once the connect ends.
    EXPECT_FALSE(closeAccepted);
    // Once the connect ends the override cursor is gone and the buttons are enabled again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(PanelConnected.load(), 0);
    EXPECT_TRUE(w.control(1051)->isEnabled());
    EXPECT_TRUE(w.control(1000)->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.isClosed(); }, 3000)) << "the close asked for meanwhile";
}

// When identification fails a box reports it; the hook checks that the clock label still changes
// within 3 s while that box is open.
TEST_F(PanelWindow, AFailedConnectIsToldInABoxThatHoldsNothing) {
    sim::RelaySimulator relay;
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, false);
    Settings().nTimeout = 200;
    Settings().nRetries = 1;
    relay.silenceFor(60000);
    CCPL_RELVO7Dlg w(options);
    w.show();
    // While the box is up the clock and the display go on (the box comes from
    // an event of its own, not from a timer's handler it would stop).
    int clockUpdates = 0;
    HookedPrompt hooked(prompt, [&](const PromptRequest&) {
        const QString before = text(w, 1060);
        if (QTest::qWaitFor([&] { return text(w, 1060) != before; }, 3000)) ++clockUpdates;
    });
    setPrompt(&hooked);
    qobject_cast<QPushButton*>(w.control(1051))->click();
    // The click returns before the box is asked, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.shown().size() == 1; }, 5000));
    EXPECT_EQ(prompt.shown().front().text, q(text::kMsgIdentify));
    EXPECT_EQ(clockUpdates, 1) << "the clock ticked while the box was open";
    setPrompt(&prompt);
    EXPECT_TRUE(w.requestClose());
}

TEST_F(PanelWindow, ShowingAndHidingTheMotorButtonsMovesNothing) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    auto settle = [] {
        // Posted layout requests are flushed three times, since one pass can post another, before
        // rectangles are read.
        for (int i = 0; i < 3; ++i) QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    };
    settle();
    // The motor box, the link group's values and the middle column.
    const int watched[] = {1081, 1080, 1079, 1048, 1061, 1083, 1075, 1046, 1092};
    auto where = [&] {
        QList<QRect> r;
        // Positions are mapped into window coordinates, so a move of any enclosing box is caught
        // too.
        for (int id : watched) r << QRect(w.control(id)->mapTo(&w, QPoint(0, 0)), w.control(id)->size());
        return r;
    };
    const QList<QRect> idle = where();
    const QRect motorIdle(w.control(1165)->mapTo(&w, QPoint(0, 0)), w.control(1165)->size());
    PanelModel& m = w.model();
    for (bool shown : {true, false}) {
        m.setVisible(1104, shown); // START, STOP and RESET as when connected, the motor picture as when not
        m.setVisible(1163, shown);
        m.setVisible(1105, shown);
        m.setVisible(1165, !shown);
        w.pumpNow();
        settle();
        // With the buttons shown and hidden alike, every rectangle must equal the idle one.
        EXPECT_EQ(where(), idle) << "buttons shown: " << shown;
    }
    EXPECT_EQ(QRect(w.control(1165)->mapTo(&w, QPoint(0, 0)), w.control(1165)->size()), motorIdle);
    EXPECT_TRUE(w.requestClose());
}

// Follows a commissioned simulator from the show-time connect through live values, a protection
// trip and a manual disconnect.
TEST_F(PanelWindow, LiveAgainstTheSimulatedRelay) {
    sim::SimOptions simOptions;
    simOptions.commissioned = true; // motor running at its rated current
    sim::RelaySimulator relay(simOptions);
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, true); // connects once the window is shown
    // 99 is no valid index, so the second power box stays unselected and its label empty.
    SaveProfileInt(QStringLiteral("pow2"), 99);
    CCPL_RELVO7Dlg w(options);
    // Construction alone must not connect; auto-connect waits for show.
    EXPECT_EQ(PanelConnected.load(), 0) << "nothing connects before the window is on the screen";
    w.show();

    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 15000));
    EXPECT_EQ(text(w, 1081), q(text::kStatusConnected));
    EXPECT_EQ(text(w, 1051), q(text::kCaptionDisconnect));
    // While connected the settings button is disabled and 1166 enabled, the reverse of idle.
    EXPECT_FALSE(w.control(1000)->isEnabled());
    EXPECT_TRUE(w.control(1166)->isEnabled());
    EXPECT_TRUE(w.control(1105)->isVisible()); // version 55 has RESET

    // Live values, the power labels (the second box has no valid choice), the title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(w, 1061) != q(text::kNoValue); }, 15000)) << text(w, 1061).toStdString();
    EXPECT_TRUE(text(w, 1061).endsWith(QStringLiteral(" \u0410"))); // Cyrillic A
    // Waits for the first power label to leave its idle text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(w, 1157) != q(text::kIdleZero); }, 15000));
    EXPECT_EQ(text(w, 1158), QString());
    EXPECT_GT(w.control<CXProgressCtrl>(1035)->GetPos(), 0);
    // The firmware version enters the title once identification has read it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowTitle().contains(QStringLiteral("Firmware[55]")); }, 15000));
    EXPECT_TRUE(w.control(1104)->isVisible() || w.control(1163)->isVisible()); // remote control allowed
    // The activity picture's tooltip carries this connection's link statistics.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.control(1082)->toolTip().contains(QStringLiteral("Udane: ")); }, 5000));
    // The tooltip must carry a non-zero transaction count.
    EXPECT_FALSE(w.control(1082)->toolTip().contains(QStringLiteral("Transakcje: 0\n")));

    // A trip shows the fault LED and an alarm row.
    relay.trip(sim::Protection::OverCurrent);
    auto* list = w.control<CXListCtrl>(1046);
    // Both the alarm row and the fault LED must appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() > 0 && w.control<CXLed>(1059)->GetState(); }, 15000));
    EXPECT_FALSE(list->GetItemText(0, 0).isEmpty());
    EXPECT_EQ(list->item(0, 0)->toolTip(), list->GetItemText(0, 0)) << "the full name on hover";
    EXPECT_NE(AlarmMask.load(), 0u);

    // Disconnect: idle again.
    qobject_cast<QPushButton*>(w.control(1051))->click();
    // Everything is idle as soon as the click returns: flag, values, alarm list, RESET visibility
    // and title.
    EXPECT_EQ(PanelConnected.load(), 0);
    EXPECT_EQ(text(w, 1061), q(text::kNoValue));
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FALSE(w.control(1105)->isVisible());
    EXPECT_EQ(w.windowTitle(), q(text::kTitleBase));
    EXPECT_TRUE(w.requestClose());
}

TEST_F(PanelWindow, AutomaticConnectionComesBackByItselfWithoutABoxThatHoldsTheWindow) {
    sim::SimOptions simOptions;
    simOptions.commissioned = true;
    auto relay = std::make_unique<sim::RelaySimulator>(simOptions);
    const int port = relay->startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, true);
    CCPL_RELVO7Dlg w(options);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 15000));
    ASSERT_NE(w.linkKeeper(), nullptr);

    // The relay's link goes away: disconnected, no box, the status says it
    // tries again, and the lost link stands in the alarm list and LED since
    // the loss, with no values; "Odłącz" would give it up.
    relay.reset();
    // Dropping the simulator closes the TCP link; detection may take up to 30 s.
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 0; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString status = text(w, 1081);
            // The status shows either a retry countdown or a running attempt.
            return status.startsWith(QStringLiteral("Próba za ")) || status == QStringLiteral("Łączenie...");
        },
        10000))
        << text(w, 1081).toStdString();
    auto* list = w.control<CXListCtrl>(1046);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), q(text::kLinkLostRow));
    EXPECT_FALSE(list->GetItemText(0, 3).isEmpty()) << "since when";
    EXPECT_TRUE(w.control<CXLed>(1059)->GetState());
    // The lost link is the only alarm bit set, matching the single list row.
    EXPECT_EQ(AlarmMask.load(), 1u << 16);
    EXPECT_EQ(text(w, 1061), q(text::kNoValue));
    // The button still offers the disconnect, which stops the retries.
    EXPECT_EQ(text(w, 1051), q(text::kCaptionDisconnect));
    EXPECT_FALSE(w.control(1000)->isEnabled());
    // Back on the same address: the panel connects again, polling included.
    relay = std::make_unique<sim::RelaySimulator>(simOptions);
    // The new simulator binds the same port, so the keeper's next attempt finds it.
    ASSERT_EQ(relay->startTcp("127.0.0.1", port), port);
    // The long limit covers the keeper's wait between attempts.
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 90000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(w, 1061) != q(text::kNoValue); }, 15000));
    EXPECT_EQ(text(w, 1081), q(text::kStatusConnected));
    // The lost-link row is removed once the link is back.
    EXPECT_EQ(list->rowCount(), 0) << "the lost-link row goes with the link back";
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.shown().front().text.toStdString();

    // "Odłącz" by hand ends the watching: nothing connects again.
    qobject_cast<QPushButton*>(w.control(1051))->click();
    EXPECT_EQ(PanelConnected.load(), 0);
    // A manual disconnect drops the keeper itself, not just the link.
    EXPECT_EQ(w.linkKeeper(), nullptr);
    EXPECT_EQ(text(w, 1081), q(text::kStatusDisconnected));
    EXPECT_TRUE(w.requestClose());
}

// Without auto-connect there is no keeper: the lost link ends disconnected, with one box carrying
// the link-lost text.
TEST_F(PanelWindow, WithoutAutomaticConnectionALostLinkIsReportedInABox) {
    auto relay = std::make_unique<sim::RelaySimulator>();
    const int port = relay->startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, false);
    CCPL_RELVO7Dlg w(options);
    w.show();
    ASSERT_TRUE(connectByButton(w));
    EXPECT_EQ(w.linkKeeper(), nullptr);
    relay.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompt.shown().size() == 1; }, 30000));
    EXPECT_EQ(prompt.shown().front().text, q(text::kMsgLinkLost));
    EXPECT_EQ(PanelConnected.load(), 0);
    EXPECT_TRUE(w.requestClose());
}

// The TCP connection stays open while the relay stops answering, so the loss is found by the
// per-second supervision, driven here through onTimer.
TEST_F(PanelWindow, ASilentRelayWithoutAutomaticConnectionIsShownLostAndComesBack) {
    sim::SimOptions simOptions;
    simOptions.commissioned = true;
    sim::RelaySimulator relay(simOptions);
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, false);
    Settings().nTimeout = 200;
    CCPL_RELVO7Dlg w(options);
    w.show();
    ASSERT_TRUE(connectByButton(w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return text(w, 1061) != q(text::kNoValue); }, 15000));

    // The relay stops answering; the supervision counts the PanelTimer's
    // seconds (driven here): five of grace, the sixth finds it lost.
    relay.silenceFor(600000);
    // Waits for a failed read, so the driven seconds count as silent ones.
    ASSERT_TRUE(QTest::qWaitFor([] { return LastReadOk.load() == 0; }, 15000));
    // Five seconds of grace; the sixth declares the link lost.
    for (int second = 0; second < 6; ++second) w.onTimer();
    w.pumpNow();
    EXPECT_EQ(text(w, 1081), q(text::kStatusNoReply));
    EXPECT_EQ(text(w, 1061), q(text::kNoValue)) << "no values, not zeros";
    EXPECT_EQ(text(w, 1083), q(text::kNoValue));
    auto* list = w.control<CXListCtrl>(1046);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), q(text::kLinkLostRow));
    EXPECT_TRUE(w.control<CXLed>(1059)->GetState());
    // One more second must not add a second lost-link row.
    w.onTimer();
    w.pumpNow();
    EXPECT_EQ(list->rowCount(), 1) << "not added again each second";
    // Without auto-connect this state is shown in the panel, with no box.
    EXPECT_TRUE(prompt.shown().isEmpty());

    // It answers again: values, status and an empty alarm list come back.
    relay.silenceFor(0);
    // A reply that was under way when the silence ended can still fail one
    // read, so the supervision's second is driven only after a good one.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (LastReadOk.load() == 1) w.onTimer();
        w.pumpNow();
        return text(w, 1081) == q(text::kStatusConnected) && text(w, 1061) != q(text::kNoValue) &&
               list->rowCount() == 0;
    }, 15000)) << text(w, 1081).toStdString();
    // The link was never dropped; PanelConnected is still 1.
    EXPECT_EQ(PanelConnected.load(), 1);
    prompt.addAnswer(PromptYes);
    EXPECT_TRUE(w.close());
}

// A connect password that is cancelled or wrong must leave the panel idle with no keeper and no
// retry; the right one authorises reconnects for the rest of the run.
TEST_F(PanelWindow, StartupPasswordCancelledOrWrongLeavesThePanelDisconnectedAndNothingRetries) {
    sim::RelaySimulator relay;
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, true);
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeConnect;
    ASSERT_TRUE(StoreNewPassword(Settings(), QStringLiteral("Silnik-42")));
    // An empty answer list stands for Escape; the lowercase variant is wrong because letter case
    // counts.
    const QList<std::optional<QString>> refusals[] = {{}, {QStringLiteral("silnik-42")}}; // Escape, wrong
    for (const auto& answers : refusals) {
        password.answers = answers;
        password.asked = 0;
        CCPL_RELVO7Dlg w(options);
        w.show();
        // The prompt is asked once on show; the following events are processed so any follow-up
        // would have happened.
        ASSERT_TRUE(QTest::qWaitFor([&] { return password.asked == 1; }, 5000));
        QApplication::processEvents();
        for (int second = 0; second < 5; ++second) w.onTimer(); // the keeper's chances, had there been one
        EXPECT_EQ(w.linkKeeper(), nullptr);
        EXPECT_FALSE(w.engine().reconnecting());
        EXPECT_EQ(PanelConnected.load(), 0);
        EXPECT_EQ(text(w, 1051), q(text::kCaptionConnect));
        EXPECT_EQ(text(w, 1081), q(text::kStatusDisconnected));
        EXPECT_EQ(password.asked, 1);
        EXPECT_TRUE(w.requestClose());
    }

    // The right password: connected; after a lost link the keeper connects
    // again with it, without asking (authorised in this run).
    password.answers = {QStringLiteral("Silnik-42")};
    password.asked = 0;
    auto live = std::make_unique<sim::RelaySimulator>();
    // The first simulator is stopped so the new one can bind the same port.
    relay.stop();
    ASSERT_EQ(live->startTcp("127.0.0.1", port), port);
    CCPL_RELVO7Dlg w(options);
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 15000));
    live.reset();
    // Dropping the simulator loses the link; a new one on the same port lets the keeper reconnect.
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 0; }, 30000));
    live = std::make_unique<sim::RelaySimulator>();
    ASSERT_EQ(live->startTcp("127.0.0.1", port), port);
    ASSERT_TRUE(QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 30000));
    // Still one prompt: the keeper reuses the authorisation.
    EXPECT_EQ(password.asked, 1);

    // "Odłącz" by hand ends it: the next connect asks again.
    qobject_cast<QPushButton*>(w.control(1051))->click();
    // A manual disconnect withdraws the authorisation as well as the keeper.
    EXPECT_FALSE(w.engine().connectAuthorised());
    EXPECT_EQ(w.linkKeeper(), nullptr);
    EXPECT_TRUE(w.requestClose());
}

// The attempt runs in the background: no busy cursor, buttons enabled, clock ticking; either
// Odłącz or Zakończ must stop it.
TEST_F(PanelWindow, AReconnectionAttemptLeavesTheWindowAliveAndTheButtonsTakeItBack) {
    sim::RelaySimulator relay;
    const int port = relay.startTcp();
    ASSERT_GT(port, 0);
    useSimulator(port, true);
    Settings().nTimeout = 1000;
    Settings().nRetries = 3; // one pass: three reads of a second each
    relay.silenceFor(600000);
    for (const int takeBack : {1051, 1049}) {
        CCPL_RELVO7Dlg w(options);
        w.show();
        // The start-up's connect is the keeper's first attempt, in the background.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.engine().reconnecting(); }, 5000));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Connect, Zakończ, about and database buttons stay enabled during the attempt.
        for (int id : {1051, 1049, 1050, 1117}) EXPECT_TRUE(w.control(id)->isEnabled()) << id;
        EXPECT_EQ(text(w, 1051), q(text::kCaptionDisconnect));
        EXPECT_EQ(text(w, 1081), QStringLiteral("Łączenie..."));
        const QString clock = text(w, 1060);
        EXPECT_TRUE(QTest::qWaitFor([&] { return text(w, 1060) != clock; }, 2500)) << "the clock ticks";
        // Checked again just before the click, so the take-back meets a running attempt.
        ASSERT_TRUE(w.engine().reconnecting());
        qobject_cast<QPushButton*>(w.control(takeBack))->click();
        EXPECT_FALSE(w.engine().reconnecting()) << "the attempt stopped";
        EXPECT_EQ(w.linkKeeper(), nullptr);
        if (takeBack == 1049) {
            EXPECT_TRUE(w.isClosed()) << "\"Zakończ\" closes at once";
            continue;
        }
        EXPECT_EQ(text(w, 1051), q(text::kCaptionConnect));
        EXPECT_EQ(text(w, 1081), q(text::kStatusDisconnected));
        EXPECT_EQ(w.control<CXListCtrl>(1046)->rowCount(), 0);
        EXPECT_TRUE(w.control(1000)->isEnabled());
        EXPECT_TRUE(w.requestClose());
    }
    // No box at any point, neither for the failing attempts nor for the take-back.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

// Nothing listens at start, so the first failure raises a box naming the address and port; the
// hook brings a relay up while that box is open and expects the retries to connect before it is
// answered.
TEST_F(PanelWindow, AtStartupWithoutARelayTheBoxNamesThePortAndTheRetriesGoOnUnderIt) {
    auto relay = std::make_unique<sim::RelaySimulator>();
    const int port = relay->startTcp();
    ASSERT_GT(port, 0);
    relay.reset(); // nobody listens there yet
    useSimulator(port, true);
    CCPL_RELVO7Dlg* window = nullptr;
    bool connectedUnderTheBox = false;
    HookedPrompt hooked(prompt, [&](const PromptRequest&) {
        // The relay comes up while nobody has clicked OK yet.
        relay = std::make_unique<sim::RelaySimulator>();
        // If the port cannot be bound again the hook gives up, leaving connectedUnderTheBox false.
        if (relay->startTcp("127.0.0.1", port) != port) return;
        connectedUnderTheBox = QTest::qWaitFor([] { return PanelConnected.load() == 1; }, 30000);
        (void)window;
    });
    setPrompt(&hooked);
    CCPL_RELVO7Dlg w(options);
    window = &w;
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompt.shown().isEmpty(); }, 15000));
    const QString shown = prompt.shown().front().text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Modbus TCP/IP - Nie można podłączyć się do węzła IP:127.0.0.1")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::number(port))) << shown.toStdString();
    EXPECT_TRUE(connectedUnderTheBox);
    // Failed attempts before the relay came up raised no further boxes.
    EXPECT_EQ(prompt.shown().size(), 1) << "told once, not at every attempt";
    setPrompt(&prompt);
    // The link is up, so closing asks and the queued Yes is needed.
    prompt.addAnswer(PromptYes);
    EXPECT_TRUE(w.close());
}


// Sixteen pixels are left for the window manager's frame on the 1024-pixel width.
TEST_F(PanelWindow, FitsA1024By768ScreenWithoutScrollingSideways) {
    CCPL_RELVO7Dlg w(options);
    w.show();
    // The frame of a window manager takes a few pixels on each side.
    EXPECT_LE(w.panelFullSize().width(), 1024 - 16);
    EXPECT_TRUE(w.requestClose());
}

} // namespace
} // namespace relvo7::panel::ui
