// CSettingsDlg driven through its controls.
#include "ShellTestFixture.h"
#include "settings/ui/CPasswordDlg.h"
#include "settings/ui/CSettingsDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace relvo7::test {
namespace {

// open gives the dialog a fixed serial list, by default ttyS0 and ttyUSB0, instead of the
// system's. It also sends the dialog's change-password request to the scripted newPassword, and
// shows the dialog so visibility and focus checks mean something.
class SettingsDlgTest : public ShellTest {
protected:
    std::unique_ptr<CSettingsDlg> open(QStringList devices = {QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")})
    {
        CSettingsDlg::Options options;
        options.serialDevices = devices;
        options.newPassword = &newPassword;
        auto dlg = std::make_unique<CSettingsDlg>(nullptr, options);
        dlg->show();
        return dlg;
    }
    template <class W>
    W* child(QWidget& dlg, int id)
    {
        // Controls are found by object names equal to their numeric ids. A missing one is
        // reported, but the null pointer is still returned.
        W* w = dlg.findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    void click(QWidget& dlg, int id) { QTest::mouseClick(child<QAbstractButton>(dlg, id), Qt::LeftButton); }
    // Select-all, Backspace and then keystrokes run every character through the field's validator,
    // as typing does. The IP address test below relies on this.
    void type(QWidget& dlg, int id, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(dlg, id);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    bool enabled(QWidget& dlg, int id) { return child<QWidget>(dlg, id)->isEnabled(); }
    // Reads the profile from disk into a fresh default record, apart from the live Settings().
    // Tests can then tell what was saved from what is only in force for this run.
    SettingsRecord stored()
    {
        SettingsRecord r = DefaultSettingsRecord();
        EXPECT_TRUE(LoadSettings(r));
        return r;
    }

    ScriptedPasswordEntry newPassword;
};

// With no serial devices, only Modbus TCP is listed and chosen. The serial controls 1007–1010 are
// disabled, and the address 1168 and port 1030 are enabled. The port combo 1006 stays enabled so a
// path can still be typed.
TEST_F(SettingsDlgTest, WithoutSerialPortsOnlyModbusTcpIsListedAndChosen)
{
    auto dlg = open({});
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    ASSERT_EQ(ports->count(), 1);
    EXPECT_EQ(ports->currentText(), QStringLiteral("Modbus TCP"));
    for (int id : {1007, 1008, 1009, 1010})
        EXPECT_FALSE(enabled(*dlg, id)) << id;
    EXPECT_TRUE(enabled(*dlg, 1168));
    EXPECT_TRUE(enabled(*dlg, 1030));
    EXPECT_TRUE(enabled(*dlg, 1006));
}

TEST_F(SettingsDlgTest, TransportRuleFollowsThePortChoice)
{
    // The saved name matches the listed ttyUSB0 although its letter case differs.
    AssignSettingsText(Settings().szPortName, QStringLiteral("TTYUSB0")); // letter case ignored
    auto dlg = open();
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    // Three entries: the two given devices, then Modbus TCP last, at index 2.
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->currentText(), QStringLiteral("ttyUSB0"));
    EXPECT_FALSE(enabled(*dlg, 1168));
    EXPECT_FALSE(enabled(*dlg, 1030));
    EXPECT_TRUE(enabled(*dlg, 1007));

    ports->setCurrentIndex(2); // "Modbus TCP"
    for (int id : {1007, 1008, 1009, 1010})
        EXPECT_FALSE(enabled(*dlg, id)) << id;
    EXPECT_TRUE(enabled(*dlg, 1168));
    EXPECT_TRUE(enabled(*dlg, 1030));
    EXPECT_TRUE(enabled(*dlg, 1006));

    // Back on a serial port, all five serial controls are enabled again and the IP address is
    // disabled.
    ports->setCurrentIndex(0);
    for (int id : {1006, 1007, 1008, 1009, 1010})
        EXPECT_TRUE(enabled(*dlg, id)) << id;
    EXPECT_FALSE(enabled(*dlg, 1168));
}

// The RS-485 flag is kept by SaveSerialRs485 and LoadSerialRs485, outside SettingsRecord. It is
// enabled only for a serial port, and it is written only when button 1002 saves.
TEST_F(SettingsDlgTest, Rs485IsASerialOptionKeptBesideTheRecord)
{
    AssignSettingsText(Settings().szPortName, QStringLiteral("ttyS0"));
    ASSERT_TRUE(SaveSerialRs485(true));
    auto dlg = open();
    auto* rs485 = dlg->findChild<QCheckBox*>(QStringLiteral("rs485"));
    ASSERT_NE(rs485, nullptr);
    EXPECT_TRUE(rs485->isChecked());
    EXPECT_TRUE(rs485->isEnabled());
    child<QComboBox>(*dlg, 1006)->setCurrentIndex(2); // "Modbus TCP"
    EXPECT_FALSE(rs485->isEnabled());
    child<QComboBox>(*dlg, 1006)->setCurrentIndex(0);
    QTest::mouseClick(rs485, Qt::LeftButton, {}, QPoint(8, rs485->height() / 2));
    EXPECT_FALSE(rs485->isChecked());
    EXPECT_TRUE(LoadSerialRs485()); // nothing is written before "Zapisz i zakończ"
    click(*dlg, 1002);
    EXPECT_FALSE(LoadSerialRs485());
    EXPECT_EQ(SettingsText(stored().szPortName), QStringLiteral("ttyS0"));
}

// A saved port missing from the list is added as an extra entry, so the list has 4. It stays
// chosen, with the portAbsent label naming it, and saving keeps it. Choosing a listed port hides
// the label and stores the new name.
TEST_F(SettingsDlgTest, AbsentPortStaysChosenShownAsNotPresentUntilAnotherIsChosen)
{
    AssignSettingsText(Settings().szPortName, QStringLiteral("ttyACM7")); // an adapter not plugged in
    {
        auto dlg = open();
        QComboBox* ports = child<QComboBox>(*dlg, 1006);
        EXPECT_EQ(ports->currentText(), QStringLiteral("ttyACM7"));
        EXPECT_EQ(ports->count(), 4); // ttyACM7, ttyS0, ttyUSB0, Modbus TCP
        auto* absent = dlg->findChild<QLabel*>(QStringLiteral("portAbsent"));
        ASSERT_NE(absent, nullptr);
        EXPECT_TRUE(absent->isVisible());
        EXPECT_TRUE(absent->text().contains(QStringLiteral("ttyACM7")));
        EXPECT_TRUE(enabled(*dlg, 1007)); // still a serial line
        click(*dlg, 1002);
        EXPECT_EQ(SettingsText(stored().szPortName), QStringLiteral("ttyACM7"));
    }
    auto dlg = open();
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    ports->setCurrentIndex(ports->findText(QStringLiteral("ttyS0")));
    EXPECT_FALSE(dlg->findChild<QLabel*>(QStringLiteral("portAbsent"))->isVisible());
    click(*dlg, 1002);
    EXPECT_EQ(SettingsText(stored().szPortName), QStringLiteral("ttyS0"));
}

TEST_F(SettingsDlgTest, PasswordRuleAndPlaceholder)
{
    // Any non-empty stored password is enough for the field to show a fixed placeholder rather
    // than the password itself.
    AssignSettingsText(Settings().szPassword, QStringLiteral("x"));
    auto dlg = open();
    QLineEdit* box = child<QLineEdit>(*dlg, 1018);
    EXPECT_EQ(box->text(), QStringLiteral("Qm4#tV9!pL2&"));
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(box->isReadOnly());
    // Password controls stay disabled until protection box 1019 is ticked. Unticking it disables
    // them again and leaves the placeholder as it was.
    const int guarded[] = {1018, 1023, 1020, 1021, 1022, 1026, 1024};
    for (int id : guarded)
        EXPECT_FALSE(enabled(*dlg, id)) << id;
    click(*dlg, 1019);
    for (int id : guarded)
        EXPECT_TRUE(enabled(*dlg, id)) << id;
    // While the controls are enabled, widget 1125 must carry the "locked" property as true.
    EXPECT_TRUE(child<QWidget>(*dlg, 1125)->property("locked").toBool());
    click(*dlg, 1019);
    for (int id : guarded)
        EXPECT_FALSE(enabled(*dlg, id)) << id;
    EXPECT_EQ(box->text(), QStringLiteral("Qm4#tV9!pL2&"));
}

TEST_F(SettingsDlgTest, PlainStyleKeepsTheCustomColours)
{
    Settings().clrBackground = 0x00102030;
    Settings().clrText = 0x00405060;
    Settings().clrParameter = 0x00708090;
    {
        auto dlg = open();
        // The plain style disables the three colour buttons without any prompt. Saving then writes
        // bGraphicStyle 0 but keeps the custom colours in the record.
        click(*dlg, 1016); // "Windows zwykły"
        for (int id : {1005, 1004, 1028})
            EXPECT_FALSE(enabled(*dlg, id)) << id;
        EXPECT_TRUE(prompt.shown().isEmpty()); // the plain style says nothing
        click(*dlg, 1002);
    }
    const SettingsRecord r = stored();
    EXPECT_EQ(r.bGraphicStyle, 0);
    EXPECT_EQ(r.clrBackground, 0x00102030u);
    EXPECT_EQ(r.clrText, 0x00405060u);
    EXPECT_EQ(r.clrParameter, 0x00708090u);

    // Choosing the graphic style again shows them, with the restart notice.
    auto dlg = open();
    // Choosing the graphic style brings the saved background back into the form, re-enables the
    // colour buttons and shows one restart notice captioned "RELVO-7".
    click(*dlg, 1017);
    EXPECT_EQ(dlg->form().background, 0x00102030u);
    EXPECT_TRUE(enabled(*dlg, 1005));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, SettingsTexts::StyleRestart);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("RELVO-7"));
}

TEST_F(SettingsDlgTest, StyleSwitchDropsAnUnsavedColourChange)
{
    Settings().clrBackground = 0x00102030;
    auto dlg = open();
    // The scripted chooser answer is taken by the next colour button, 1005 (background).
    dialogs.addColorAnswer(0x00AABBCC);
    click(*dlg, 1005);
    EXPECT_EQ(dlg->form().background, 0x00AABBCCu);
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The chooser opens with the record's current colour preselected.
    EXPECT_EQ(dialogs.shown()[0].color, 0x00102030u); // current colour preselected
    click(*dlg, 1016);
    click(*dlg, 1017);
    // Switching to plain and back resets the form's background to the record's value, dropping the
    // chosen but unsaved colour.
    EXPECT_EQ(dlg->form().background, 0x00102030u);
    // A cancelled chooser keeps the colour.
    click(*dlg, 1004);
    EXPECT_EQ(dlg->form().text, Settings().clrText);
}

TEST_F(SettingsDlgTest, DefaultsThenCloseLeaveTheProfileUntouchedAndThePasswordInForce)
{
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeStart | PasswordScopeConnect;
    Settings().nTimeout = 999;
    Settings().bAutoConnect = 1;
    AssignSettingsText(Settings().szPassword, QStringLiteral("Stare-Haslo"));
    ASSERT_TRUE(SaveSettings());
    // A byte snapshot of the saved profile, or an empty array if it cannot be read, compared after
    // the dialog closes.
    const QByteArray before = [&] {
        QFile f(profilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    auto dlg = open();
    prompt.addAnswer(PromptNo);
    // Button 1001 asks before restoring defaults. The scripted No leaves the timeout at 999.
    click(*dlg, 1001);
    EXPECT_EQ(Settings().nTimeout, 999u); // "Nie": nothing happens
    prompt.addAnswer(PromptYes);
    click(*dlg, 1001);
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[1].caption, SettingsTexts::DefaultsTitle);
    EXPECT_EQ(prompt.shown()[1].text, SettingsTexts::DefaultsQuestion);
    // Yes resets the form and the live record to defaults, e.g. timeout 500 and auto-connect off,
    // and the timeout field shows 500.
    EXPECT_EQ(Settings().nTimeout, 500u);
    EXPECT_EQ(Settings().bAutoConnect, 0);
    EXPECT_EQ(child<QLineEdit>(*dlg, 1012)->text(), QStringLiteral("500"));
    // The password protection is no default: it stays as it was, and the
    // dialog still shows it on, nobody having given the password.
    EXPECT_EQ(Settings().bPassword, 1);
    EXPECT_EQ(Settings().nPasswordScope, std::uint32_t(PasswordScopeStart | PasswordScopeConnect));
    EXPECT_EQ(StoredPassword(Settings()), QStringLiteral("Stare-Haslo"));
    EXPECT_TRUE(child<QCheckBox>(*dlg, 1019)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*dlg, 1026)->isChecked());
    EXPECT_EQ(password.asked, 0);
    // Button 1116 closes without saving, as Rejected. The profile bytes must then equal the
    // snapshot, so the defaults were never written.
    click(*dlg, 1116);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);

    QFile f(profilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Connecting still asks, and a cancelled entry still refuses.
    EXPECT_FALSE(PasswordGuard(PasswordScopeConnect));
    EXPECT_EQ(password.asked, 1);
}

// Removing protection needs the password in force. The ask counter traces it: wrong answer on 1019
// (1), then, with the queue empty, a cancel on 1026 (2) and on change-password 1023 (3). The
// new-password entry is never reached. Adding Database with 1024 asks nothing.
TEST_F(SettingsDlgTest, LiftingTheProtectionNeedsThePassword)
{
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeConnect | PasswordScopeParameters;
    AssignSettingsText(Settings().szPassword, QStringLiteral("Stare-Haslo"));
    auto dlg = open();
    QCheckBox* protect = child<QCheckBox>(*dlg, 1019);
    QCheckBox* connecting = child<QCheckBox>(*dlg, 1026);

    // Wrong, then cancelled: the boxes are ticked again, nothing changes.
    password.answers = {QStringLiteral("stare-haslo")};
    click(*dlg, 1019);
    EXPECT_TRUE(protect->isChecked());
    EXPECT_TRUE(dlg->form().password);
    click(*dlg, 1026);
    EXPECT_TRUE(connecting->isChecked());
    EXPECT_TRUE(dlg->form().scope & PasswordScopeConnect);
    // A new password only from someone who knows the one in force.
    click(*dlg, 1023);
    EXPECT_EQ(newPassword.asked, 0);
    EXPECT_EQ(password.asked, 3);
    // Adding a guarded action asks nothing.
    click(*dlg, 1024);
    EXPECT_TRUE(dlg->form().scope & PasswordScopeDatabase);
    EXPECT_EQ(password.asked, 3);

    // The right password, once, opens every change for this run of the dialog.
    password.answers = {QStringLiteral("Stare-Haslo")};
    // The right password on the fourth ask unlocks the rest of this dialog run, so unticking 1019
    // asks nothing more and the count stays 4.
    click(*dlg, 1026);
    EXPECT_FALSE(connecting->isChecked());
    click(*dlg, 1019);
    EXPECT_FALSE(protect->isChecked());
    EXPECT_EQ(password.asked, 4);
    click(*dlg, 1002);
    EXPECT_EQ(stored().bPassword, 0);

    // Opened through the password (the settings window is guarded): nothing more to ask.
    Settings().bPassword = 1;
    Settings().nPasswordScope = PasswordScopeSettings | PasswordScopeConnect;
    // Protection with the Settings bit set means the window itself is guarded. The dialog then
    // treats the password as already given and unticks 1019 without asking.
    auto guarded = open();
    click(*guarded, 1019);
    EXPECT_FALSE(child<QCheckBox>(*guarded, 1019)->isChecked());
    EXPECT_EQ(password.asked, 4);
}

TEST_F(SettingsDlgTest, ChangePasswordWritesTheLiveRecordAtOnce)
{
    Settings().bPassword = 1;
    AssignSettingsText(Settings().szPassword, QStringLiteral("Stare-Haslo"));
    ASSERT_TRUE(SaveSettings());
    auto dlg = open();
    // Answers are used one per click: 256 characters, which StoreNewPassword refuses; a cancel;
    // then a valid password.
    newPassword.answers = {QString(256, QLatin1Char('z')), std::nullopt, QStringLiteral("Nowe-Haslo-1")};
    click(*dlg, 1023); // too long: refused
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, PasswordTexts::CannotStoreTitle);
    EXPECT_EQ(prompt.shown()[0].text, PasswordTexts::CannotStore);
    EXPECT_EQ(StoredPassword(Settings()), QStringLiteral("Stare-Haslo"));
    click(*dlg, 1023); // cancelled
    EXPECT_EQ(StoredPassword(Settings()), QStringLiteral("Stare-Haslo"));
    click(*dlg, 1023);
    // The accepted password goes into the live record at once. Closing with 1116 leaves the
    // profile holding the old one.
    EXPECT_EQ(StoredPassword(Settings()), QStringLiteral("Nowe-Haslo-1"));
    click(*dlg, 1116);
    // In force for this run, not yet in the profile.
    EXPECT_EQ(StoredPassword(Settings()), QStringLiteral("Nowe-Haslo-1"));
    EXPECT_EQ(StoredPassword(stored()), QStringLiteral("Stare-Haslo"));
}

TEST_F(SettingsDlgTest, ChangeRunsThePasswordDialogInSetMode)
{
    // Without options the dialog runs the real CPasswordDlg. The handler types matching
    // 12-character text into both fields and presses "1".
    auto dlg = std::make_unique<CSettingsDlg>(nullptr); // the real password dialog
    dlg->show();
    click(*dlg, 1019); // protection on enables "Zmień"
    CPasswordDlg::Mode mode = CPasswordDlg::EnterMode;
    WhenModal<CPasswordDlg>([&](CPasswordDlg* p) {
        mode = p->mode();
        QTest::keyClicks(p->findChild<QLineEdit*>(QStringLiteral("1027")), QStringLiteral("Dialog-Haslo"));
        QTest::keyClicks(p->findChild<QLineEdit*>(QStringLiteral("1029")), QStringLiteral("Dialog-Haslo"));
        QTest::mouseClick(p->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    click(*dlg, 1023);
    EXPECT_EQ(mode, CPasswordDlg::SetMode);
    EXPECT_EQ(StoredPassword(Settings()), QStringLiteral("Dialog-Haslo"));
}

TEST_F(SettingsDlgTest, SaveStoresEveryFieldAndAppliesAutostart)
{
    // The list is sorted in natural order: ttyS2, ttyS10, ttyUSB0, then Modbus TCP at index 3. So
    // index 1 chooses ttyS10.
    auto dlg = open({QStringLiteral("ttyUSB0"), QStringLiteral("ttyS10"), QStringLiteral("ttyS2")});
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    EXPECT_EQ(ports->itemText(0), QStringLiteral("ttyS2")); // natural order
    EXPECT_EQ(ports->itemText(1), QStringLiteral("ttyS10"));
    ports->setCurrentIndex(1);
    child<QComboBox>(*dlg, 1007)->setCurrentIndex(1);
    child<QComboBox>(*dlg, 1008)->setCurrentIndex(0);
    child<QComboBox>(*dlg, 1009)->setCurrentIndex(2);
    child<QComboBox>(*dlg, 1010)->setCurrentIndex(1);
    type(*dlg, 1027, QStringLiteral("247"));
    type(*dlg, 1012, QStringLiteral("50"));
    type(*dlg, 1167, QStringLiteral("5"));
    // The IP and port fields are enabled only under Modbus TCP. The test switches there to type
    // them, then back to ttyS10; the typed values stay in the form.
    ports->setCurrentIndex(3); // Modbus TCP, to edit the address and port
    type(*dlg, 1168, QStringLiteral("10.1.2.3"));
    type(*dlg, 1030, QStringLiteral("65535"));
    ports->setCurrentIndex(1);
    for (int id : {1014, 1029, 1025, 1019, 1020, 1022, 1024, 1173, 1176})
        click(*dlg, id);
    // The three answers are used in click order: 1005 background, 1004 text, 1028 parameter
    // colour.
    dialogs.addColorAnswer(0x00010203);
    dialogs.addColorAnswer(0x00040506);
    dialogs.addColorAnswer(0x00070809);
    click(*dlg, 1005);
    click(*dlg, 1004);
    click(*dlg, 1028);
    click(*dlg, 1002);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());

    // The live record and the one read back from disk must agree on every field.
    for (const SettingsRecord& r : {Settings(), stored()}) {
        EXPECT_EQ(SettingsText(r.szPortName), QStringLiteral("ttyS10"));
        EXPECT_EQ(r.nBaudIndex, 1u);
        EXPECT_EQ(r.nDataBitsIndex, 0u);
        EXPECT_EQ(r.nParityIndex, 2u);
        EXPECT_EQ(r.nStopBitsIndex, 1u);
        EXPECT_EQ(r.nDeviceAddress, 247);
        EXPECT_EQ(r.nTimeout, 50u);
        EXPECT_EQ(r.nRetries, 5u);
        EXPECT_EQ(r.nIpAddress, 0x0A010203u);
        EXPECT_EQ(r.nTcpPort, 65535u);
        EXPECT_EQ(r.bTopMost, 1);
        EXPECT_EQ(r.bAutoStart, 1);
        EXPECT_EQ(r.bAutoConnect, 1);
        EXPECT_EQ(r.bPassword, 1);
        // The ticked scope boxes give Start, Parameters and Database, using the bit values shown
        // by the password guard test.
        EXPECT_EQ(r.nPasswordScope, 0x02u | 0x08u | 0x20u);
        EXPECT_EQ(r.bGraphicStyle, 1);
        EXPECT_EQ(r.clrBackground, 0x00010203u);
        EXPECT_EQ(r.clrText, 0x00040506u);
        EXPECT_EQ(r.clrParameter, 0x00070809u);
        EXPECT_EQ(r.bAnalogTemp1, 1);
        EXPECT_EQ(r.bAnalogTemp2, 0);
        EXPECT_EQ(r.bAnalogCurrent, 0);
        EXPECT_EQ(r.bAnalogVoltage, 1);
    }
    EXPECT_TRUE(QFile::exists(autostartFolder() + QStringLiteral("/CPL_RELVO7.desktop")));
    EXPECT_TRUE(prompt.shown().isEmpty());

    // Reopened, the dialog shows what was saved.
    Settings() = DefaultSettingsRecord();
    ASSERT_TRUE(LoadSettings());
    auto again = open({QStringLiteral("ttyS2"), QStringLiteral("ttyS10")});
    EXPECT_EQ(child<QComboBox>(*again, 1006)->currentText(), QStringLiteral("ttyS10"));
    EXPECT_EQ(child<QLineEdit>(*again, 1168)->text(), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(child<QLineEdit>(*again, 1027)->text(), QStringLiteral("247"));
    EXPECT_TRUE(child<QCheckBox>(*again, 1022)->isChecked());
    EXPECT_FALSE(child<QCheckBox>(*again, 1021)->isChecked());
    EXPECT_TRUE(child<QCheckBox>(*again, 1176)->isChecked());
}

TEST_F(SettingsDlgTest, FailedSaveIsReportedAndTheLiveRecordKeepsTheValues)
{
    // A plain file named "blocker" cannot be a folder, so the profile path under it cannot be
    // written and the save fails.
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetProfileFilePath(path(QStringLiteral("blocker/CPL_RELVO7.conf")));
    auto dlg = open();
    type(*dlg, 1012, QStringLiteral("750"));
    click(*dlg, 1029); // autostart on, but the save fails: no entry
    click(*dlg, 1002);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("Błąd"));
    EXPECT_EQ(prompt.shown()[0].text, SettingsTexts::SaveFailed);
    EXPECT_EQ(prompt.shown()[0].icon, PromptIcon::Error);
    // The failed save is reported with an error captioned "Błąd", yet the dialog still closes. The
    // live record keeps the typed 750, and no autostart entry is created.
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Settings().nTimeout, 750u);
    EXPECT_FALSE(QFile::exists(autostartFolder() + QStringLiteral("/CPL_RELVO7.desktop")));
}

TEST_F(SettingsDlgTest, UnreadableNumberKeepsTheDialogOpen)
{
    auto dlg = open();
    type(*dlg, 1167, QString()); // empty
    // The field takes digits only, so "x" is refused and the field stays empty.
    QTest::keyClicks(child<QLineEdit>(*dlg, 1167), QStringLiteral("x")); // refused by the digits-only rule
    EXPECT_EQ(child<QLineEdit>(*dlg, 1167)->text(), QString());
    click(*dlg, 1002);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, SettingsTexts::InvalidNumber);
    type(*dlg, 1167, QStringLiteral("3"));
    type(*dlg, 1012, QString()); // an empty time-out says its range
    click(*dlg, 1002);
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[1].text, SettingsTexts::InvalidTimeout);
    prompt.clear();
    // None of the refused saves has written a profile.
    EXPECT_FALSE(QFile::exists(profilePath()));
    // 99999999999 is past 32 bits. The save is refused with one prompt, and the live timeout stays
    // 500 even though 100 was typed, so a refused save applies no field.
    type(*dlg, 1027, QStringLiteral("99999999999")); // beyond 32 bits
    type(*dlg, 1012, QStringLiteral("100"));
    click(*dlg, 1002);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(Settings().nTimeout, 500u);
    // A relay answers to 1 to 247 only: anything else would reach no relay or another one.
    for (const char* address : {"0", "248", "15021", "257"}) {
        prompt.clear();
        type(*dlg, 1027, QString::fromLatin1(address));
        click(*dlg, 1002);
        EXPECT_TRUE(dlg->isVisible()) << address;
        ASSERT_EQ(prompt.shown().size(), 1) << address;
        EXPECT_EQ(prompt.shown()[0].text, SettingsTexts::InvalidDeviceAddress) << address;
        // After the refusal, focus must be on the address field, unless the dialog window is not
        // active and so cannot hold focus.
        EXPECT_TRUE(child<QLineEdit>(*dlg, 1027)->hasFocus() || !dlg->isActiveWindow()) << address;
    }
    EXPECT_EQ(Settings().nDeviceAddress, 1);
    type(*dlg, 1027, QStringLiteral("1"));
    // A time-out no reply fits in, and a TCP port beyond 16 bits, are refused
    // with their range, never stored (nor cut to 16 bits).
    child<QComboBox>(*dlg, 1006)->setCurrentIndex(2); // Modbus TCP
    const std::pair<int, const char*> refused[] = {
        {1012, "0"}, {1012, "49"}, {1012, "60001"}, {1030, "0"}, {1030, "65536"}, {1030, "80587"}};
    // Each refusal shows its field's range in the message. The field is then given a valid value
    // so the next case fails only on its own field.
    for (const auto& [id, text] : refused) {
        prompt.clear();
        type(*dlg, id, QString::fromLatin1(text));
        click(*dlg, 1002);
        EXPECT_TRUE(dlg->isVisible()) << id << " " << text;
        ASSERT_EQ(prompt.shown().size(), 1) << id << " " << text;
        const QString& message = prompt.shown()[0].text;
        EXPECT_EQ(message, id == 1012 ? SettingsTexts::InvalidTimeout : SettingsTexts::InvalidTcpPort);
        EXPECT_TRUE(message.contains(id == 1012 ? QStringLiteral("od 50 do 60000") : QStringLiteral("od 1 do 65535")))
            << message.toStdString();
        type(*dlg, id, id == 1012 ? QStringLiteral("500") : QStringLiteral("502"));
    }
    EXPECT_EQ(Settings().nTimeout, 500u);
    EXPECT_EQ(Settings().nTcpPort, 502u);
    EXPECT_FALSE(QFile::exists(profilePath()));
}

TEST_F(SettingsDlgTest, TypedPseudoTerminalPathIsStoredAndKeptWhenTheDialogOpensAgain)
{
    // A new pseudo-terminal is granted and unlocked, so ptsname gives a device path that really
    // exists while the test runs.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString pty = QString::fromLocal8Bit(ptsname(master)); // e.g. /dev/pts/7, as relvo7-sim --rtu-pty prints it

    auto dlg = open();
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    // After Modbus TCP, typing a path in the combo's editor must bring the serial controls back
    // and disable the IP field.
    ports->setCurrentIndex(2); // "Modbus TCP" first: typing a path brings the serial line back
    EXPECT_FALSE(enabled(*dlg, 1007));
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), pty);
    EXPECT_TRUE(enabled(*dlg, 1007));
    EXPECT_FALSE(enabled(*dlg, 1168));
    click(*dlg, 1002);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(SettingsText(stored().szPortName), pty);

    // Opened again with the system's list: the path still exists, so it stays chosen.
    CSettingsDlg again(nullptr, CSettingsDlg::Options{});
    EXPECT_EQ(child<QComboBox>(again, 1006)->currentText(), pty);
    ::close(master);
}

TEST_F(SettingsDlgTest, ChoosingFromTheListReplacesWhatWasTyped)
{
    auto dlg = open();
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), QStringLiteral("/dev/ttyUSB9"));
    // Index 1 of the default list is ttyUSB0. Picking it must replace the typed "/dev/ttyUSB9" in
    // what is saved.
    emit ports->activated(1); // the operator picks ttyUSB0 from the popup
    click(*dlg, 1002);
    EXPECT_EQ(SettingsText(stored().szPortName), QStringLiteral("ttyUSB0"));
}

TEST_F(SettingsDlgTest, PortPathTooLongIsRefusedNotCut)
{
    auto dlg = open();
    QComboBox* ports = child<QComboBox>(*dlg, 1006);
    ports->lineEdit()->selectAll();
    // "/dev/" plus kMaxPortNameChars characters is five more than the limit. The name is refused
    // with PortNameTooLong and nothing is written.
    QTest::keyClicks(ports->lineEdit(), QStringLiteral("/dev/") + QString(kMaxPortNameChars, QLatin1Char('x')));
    click(*dlg, 1002);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, SettingsTexts::PortNameTooLong);
    EXPECT_FALSE(QFile::exists(profilePath()));

    // The longest name that opens is accepted whole.
    const QString longest = QStringLiteral("/dev/") + QString(kMaxPortNameChars - 5, QLatin1Char('y'));
    ports->lineEdit()->selectAll();
    QTest::keyClicks(ports->lineEdit(), longest);
    click(*dlg, 1002);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(SettingsText(stored().szPortName), longest);
}

// A by-id folder holds one link to an existing file and one to a missing path. The listing must
// contain the live link as a full path and the given names. The saved path is added only in the
// first case, where it is an existing device file. PortEntries puts Modbus TCP last.
TEST(LinuxSerialDevicesTest, ByIdLinksAsFullPathsAndAnExistingSavedPath)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString byId = root.filePath(QStringLiteral("by-id"));
    ASSERT_TRUE(QDir().mkpath(byId));
    const QString device = root.filePath(QStringLiteral("ttyUSB3"));
    QFile(device).open(QIODevice::WriteOnly);
    const QString link = byId + QStringLiteral("/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    ASSERT_TRUE(QFile::link(device, link));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("gone")), byId + QStringLiteral("/usb-unplugged")));

    struct Case {
        QString saved;
        bool listed;
    } cases[] = {{device, true}, {root.filePath(QStringLiteral("gone")), false}, {QStringLiteral("ttyS4"), false}};
    for (const Case& c : cases) {
        const QStringList entries =
            PortEntries(LinuxSerialDevices({QStringLiteral("ttyS0"), QStringLiteral("ttyACM0")}, byId, c.saved));
        EXPECT_TRUE(entries.contains(link)) << entries.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(entries.contains(QStringLiteral("ttyACM0")));
        EXPECT_EQ(entries.contains(c.saved), c.listed) << c.saved.toStdString();
        EXPECT_EQ(entries.last(), SettingsTexts::ModbusTcp);
    }
    // A missing by-id folder with no names and no saved path gives an empty list, with no Modbus
    // TCP entry.
    EXPECT_EQ(LinuxSerialDevices({}, root.filePath(QStringLiteral("no-such-folder")), QString()), QStringList());
}

// On a serial port the TCP fields are disabled. In both styles their palette must give disabled
// text a different colour from active text.
TEST_F(SettingsDlgTest, DisabledAddressFieldsLookDisabled)
{
    AssignSettingsText(Settings().szPortName, QStringLiteral("ttyUSB0"));
    for (bool graphic : {true, false}) {
        Settings().bGraphicStyle = graphic ? 1 : 0;
        auto dlg = open();
        for (int id : {1168, 1030}) {
            QLineEdit* e = child<QLineEdit>(*dlg, id);
            ASSERT_FALSE(e->isEnabled()) << id;
            const QPalette& p = e->palette();
            EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text))
                << id << " graphic " << graphic;
        }
    }
}

TEST_F(SettingsDlgTest, IpAddressIsCheckedWhileTypingAndOnSave)
{
    // With no serial devices, Modbus TCP is chosen and the IP field is enabled.
    auto dlg = open({});
    QLineEdit* ip = child<QLineEdit>(*dlg, 1168);
    const std::pair<QString, QString> typed[] = {
        {QStringLiteral("300.1.1.1"), QStringLiteral("30.1.1.1")},    // the third digit would pass 255
        {QStringLiteral("256.0.0.1"), QStringLiteral("25.0.0.1")},
        {QStringLiteral("1.2.3.4.5"), QStringLiteral("1.2.3.45")},    // no fifth number
        {QStringLiteral("192.168.1.50"), QStringLiteral("192.168.1.50")},
        {QStringLiteral("10.0.0.255"), QStringLiteral("10.0.0.255")},
    };
    for (const auto& [keys, shown] : typed) {
        type(*dlg, 1168, keys);
        EXPECT_EQ(ip->text(), shown) << keys.toStdString();
    }
    // An address not finished is refused on save with a message about the address.
    type(*dlg, 1168, QStringLiteral("10.1.2"));
    click(*dlg, 1002);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, SettingsTexts::InvalidIpAddress);
    EXPECT_TRUE(prompt.shown()[0].text.contains(QStringLiteral("adres IP")));
    EXPECT_FALSE(QFile::exists(profilePath()));
}

TEST_F(SettingsDlgTest, EscapeDoesNotCloseTheDialog)
{
    auto dlg = open();
    // Escape must not reject the dialog.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
}

} // namespace
} // namespace relvo7::test
