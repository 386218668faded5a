// The profile store: "system" and the small values in group "settings".
#include "ShellTestFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "core/LinkLimits.h"

#include <sys/stat.h>

namespace relvo7::test {
namespace {

unsigned Mode(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

class SettingsStoreTest : public ShellTest {
protected:
    void writeRaw(const QString& name, const QVariant& value)
    {
        QSettings s(profilePath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("settings/") + name, value);
        s.sync();
    }
    QByteArray readRaw(const QString& name)
    {
        QSettings s(profilePath(), QSettings::IniFormat);
        return s.value(QStringLiteral("settings/") + name).toByteArray();
    }
};

// The fixture points the store at a profile file that has not been written yet, so the "system"
// value is missing. Loading must then fail and leave every field of the live record as it was, so
// the 4321 set here survives.
TEST_F(SettingsStoreTest, MissingValueLeavesRecordAndFails)
{
    Settings().nTimeout = 4321;
    EXPECT_FALSE(LoadSettings());
    EXPECT_EQ(Settings().nTimeout, 4321u);
}

// Fills three fields, one number and two texts, so the save has to carry both kinds. The Polish
// password checks that non-ASCII text survives the round trip.
TEST_F(SettingsStoreTest, SaveWritesExactly1128BytesAndLoadsThemBack)
{
    Settings().nDeviceAddress = 17;
    AssignSettingsText(Settings().szPortName, QStringLiteral("Modbus TCP"));
    AssignSettingsText(Settings().szPassword, QStringLiteral("Tajne-Hasło"));
    ASSERT_TRUE(SaveSettings());
    // Reads the stored bytes straight from the INI file, past the store's own decoding, so the
    // size and layout are checked as written.
    const QByteArray stored = readRaw(QStringLiteral("system"));
    ASSERT_EQ(stored.size(), 1128);
    // Bytes 12 to 15 hold the device address as a little-endian 32-bit value: 17 is 0x11 followed
    // by three zero bytes.
    EXPECT_EQ(stored.mid(12, 4), QByteArray("\x11\x00\x00\x00", 4));

    // The live record is reset first, so each value checked below can only have come back from the
    // file.
    ResetSettings();
    ASSERT_TRUE(LoadSettings());
    EXPECT_EQ(Settings().nDeviceAddress, 17);
    EXPECT_TRUE(IsModbusTcpPort(Settings()));
    EXPECT_EQ(SettingsText(Settings().szPassword), QStringLiteral("Tajne-Hasło"));
}

TEST_F(SettingsStoreTest, WrongSizedOrForeignValuesFallBackToDefaults)
{
    // Sizes one byte under and one byte over 1128, an empty array, a text and a plain number. Each
    // must be refused.
    const QList<QVariant> bad = {QByteArray(1127, '\x01'), QByteArray(1129, '\x01'), QByteArray(),
                                 QStringLiteral("not a record"), 1128};
    for (const QVariant& value : bad) {
        writeRaw(QStringLiteral("system"), value);
        // Uses the overload that loads into a caller's record. The marker 42 in nRetries shows
        // that a refused load leaves that record untouched.
        SettingsRecord r = DefaultSettingsRecord();
        r.nRetries = 42;
        // The streamed type name tells which of the bad values failed the check.
        EXPECT_FALSE(LoadSettings(r)) << value.typeName();
        EXPECT_EQ(r.nRetries, 42u);
    }
    // After a save the value is whole again.
    ASSERT_TRUE(SaveSettings(DefaultSettingsRecord()));
    EXPECT_EQ(readRaw(QStringLiteral("system")).size(), 1128);
}

TEST_F(SettingsStoreTest, ValuesNoLinkWorksWithAreReplacedAtLoadingAndNamed)
{
    // One row per stored profile. replaced is how many of the three checked values the load must
    // swap for defaults.
    struct Case {
        std::int32_t address;
        std::uint32_t port, timeout;
        int replaced;
    } cases[] = {
        {0, 80587, 0, 3},       // broadcast address, a port beyond 16 bits, no time at all
        {248, 0, 60001, 3},
        {247, 65535, 50, 0},    // the edges of the ranges load as stored
        {1, 1, 60000, 0},
        {17, 502, 49, 1},
    };
    // Traced for the last row: address 17 and port 502 are in range, but a timeout of 49 is under
    // 50. Only the timeout is replaced, by 500, so one entry is reported.
    for (const Case& c : cases) {
        SettingsRecord saved = DefaultSettingsRecord();
        saved.nDeviceAddress = c.address;
        saved.nTcpPort = c.port;
        saved.nTimeout = c.timeout;
        // nRetries is not range-checked, so it must load exactly as stored.
        saved.nRetries = 7; // the rest loads as stored
        ASSERT_TRUE(SaveSettings(saved));
        std::vector<UnworkableValue> replaced;
        ResetSettings();
        // ResetSettings just before loading makes sure every value checked comes from the profile,
        // not from the record that was just saved.
        ASSERT_TRUE(LoadSettings(&replaced));
        EXPECT_EQ(int(replaced.size()), c.replaced) << c.address << " " << c.port << " " << c.timeout;
        const SettingsRecord& r = Settings();
        // The fallbacks are 1 for the address, 502 for the port and 500 ms for the timeout. A
        // value that passes its range check stays unchanged.
        EXPECT_EQ(r.nDeviceAddress, IsDeviceAddress(c.address) ? c.address : 1);
        EXPECT_EQ(r.nTcpPort, IsTcpPort(c.port) ? c.port : 502u);
        EXPECT_EQ(r.nTimeout, IsIoTimeout(c.timeout) ? c.timeout : 500u);
        EXPECT_EQ(r.nRetries, 7u);
    }
    // What the start-up says: each value with its range and the value used;
    // the profile itself keeps them until the user saves.
    SettingsRecord saved = DefaultSettingsRecord();
    // Only the timeout and the port leave their ranges, so the report built from replaced holds
    // two entries.
    saved.nTimeout = 0;
    saved.nTcpPort = 70000;
    ASSERT_TRUE(SaveSettings(saved));
    std::vector<UnworkableValue> replaced;
    ASSERT_TRUE(LoadSettings(&replaced));
    const QString text = UnworkableValuesText(replaced);
    // The expected texts are Polish and must match exactly. Each gives the stored value, the
    // allowed range and the value used instead.
    EXPECT_TRUE(text.contains(QStringLiteral("port TCP 70000 (dozwolone od 1 do 65535): użyto 502"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("limit czasu odpowiedzi 0 ms (dozwolone od 50 do 60000 ms): użyto 500 ms")))
        << text.toStdString();
    // Decodes the file's bytes directly. The port is still 70000 there, which shows that loading
    // replaces values only in memory and never rewrites the profile.
    SettingsRecord raw;
    const QByteArray bytes = readRaw(QStringLiteral("system"));
    ASSERT_TRUE(DecodeSettingsRecord(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))), raw));
    EXPECT_EQ(raw.nTcpPort, 70000u);
}

TEST_F(SettingsStoreTest, ProfileFileIsOwnerOnly)
{
    // The first write creates the profile file, and it must come out with mode 0600, readable and
    // writable by the owner only.
    ASSERT_TRUE(SaveProfileInt(QStringLiteral("pow1"), 3));
    // Mode returns 0 when stat fails, so a missing file also fails this check.
    EXPECT_EQ(Mode(profilePath()), 0600u);
    // A file that was opened up is closed again at the next write.
    QFile::setPermissions(profilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(Mode(profilePath()), 0600u);
    // An existing profile with a broader mode is tightened when it is read at start-up.
    ASSERT_TRUE(QFile::setPermissions(profilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                         QFile::ReadOther));
    ASSERT_EQ(Mode(profilePath()), 0644u);
    // Loading alone, with no write, also resets a 0644 file to 0600.
    EXPECT_TRUE(LoadSettings());
    EXPECT_EQ(Mode(profilePath()), 0600u);
}

TEST_F(SettingsStoreTest, SmallValuesBesideTheRecord)
{
    // A missing key returns the default passed by the caller, here 0.
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow2"), 0), 0);
    ASSERT_TRUE(SaveProfileInt(QStringLiteral("pow2"), 14));
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow2"), 0), 14);
    // Writes a text under the key. It cannot be read as a number, so the caller's default of 5
    // comes back.
    writeRaw(QStringLiteral("pow3"), QStringLiteral("garbage"));
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow3"), 5), 5);

    // A missing binary key reads back as an empty array.
    EXPECT_TRUE(LoadProfileBinary(QStringLiteral("pdb")).isEmpty());
    const QByteArray pdb(28, '\x07');
    ASSERT_TRUE(SaveProfileBinary(QStringLiteral("pdb"), pdb));
    EXPECT_EQ(LoadProfileBinary(QStringLiteral("pdb")), pdb);
    // The record is untouched by the small values.
    ASSERT_TRUE(SaveSettings());
    EXPECT_EQ(LoadProfileBinary(QStringLiteral("pdb")), pdb);
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow2"), 0), 14);

    // The RS-485 mode: off when missing or not 1, and the record keeps its 1128 bytes.
    EXPECT_FALSE(LoadSerialRs485());
    // The RS-485 flag lives under its own key, so the record stays at 1128 bytes.
    ASSERT_TRUE(SaveSerialRs485(true));
    EXPECT_TRUE(LoadSerialRs485());
    EXPECT_EQ(readRaw(QStringLiteral("system")).size(), 1128);
    // Any stored value other than 1 reads as off, and so does a text such as "yes".
    writeRaw(QStringLiteral("rs485"), QStringLiteral("yes"));
    EXPECT_FALSE(LoadSerialRs485());
}

TEST_F(SettingsStoreTest, SaveReportsAnUnwritableProfile)
{
    // Creates "blocker" as an ordinary empty file. A profile path beneath it then needs a folder
    // where a file already stands, so it cannot be created.
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetProfileFilePath(path(QStringLiteral("blocker/Tarnwell/CPL_RELVO7.conf")));
    // Both the record save and the small-value save must report the failure by returning false.
    EXPECT_FALSE(SaveSettings());
    EXPECT_FALSE(SaveProfileInt(QStringLiteral("pow1"), 1));
}

TEST_F(SettingsStoreTest, DefaultProfileIsTarnwellCplRelvo7InTheUsersConfigFolder)
{
    // An empty path switches the store back to its default location.
    SetProfileFilePath(QString());
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/Tarnwell/CPL_RELVO7.conf");
    EXPECT_EQ(ProfileFilePath(), expected);
    // When XDG_CONFIG_HOME is unset, the variable reads as an empty string, and any string starts
    // with an empty string, so this check also passes.
    EXPECT_TRUE(ProfileFilePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
}

} // namespace
} // namespace relvo7::test
