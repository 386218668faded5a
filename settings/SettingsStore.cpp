/*
 * Keeps the settings record and a few small values in the per-user profile through QSettings,
 * under the group "settings". Every read and write opens its own QSettings through OpenProfile.
 * That is an INI file when SetProfileFilePath has set a path, and the native per-user profile
 * otherwise; a mutex guards the path so any thread may open the profile. Writes go through
 * WriteValue, which keeps a file-backed profile owner-only both before and after syncing. The live
 * record is a function-local static reached through Settings(). LoadSettings decodes "system" into
 * it or into a given copy, and SaveSettings encodes a record and writes it.
 */
#include "SettingsStore.h"

#include "core/LinkLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <QSettings>

#include <memory>

namespace relvo7 {

namespace {

// Every value this code reads or writes lives under this group.
const QString kGroup = QStringLiteral("settings");
const QString kSystem = QStringLiteral("system");

// Guards only g_profilePathOverride; the QSettings objects themselves are never shared between
// calls.
std::mutex g_pathMutex;
QString g_profilePathOverride;

QString OverridePath()
{
    std::lock_guard lock(g_pathMutex);
    return g_profilePathOverride;
}

// Each caller gets its own QSettings, destroyed when its unique_ptr goes out of scope, so no
// profile object outlives one read or write.
std::unique_ptr<QSettings> OpenProfile()
{
    const QString path = OverridePath();
    if (!path.isEmpty())
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Tarnwell"), QStringLiteral("CPL_RELVO7"));
}

// Read and write for the owner, no access for group or others (0600 on Unix).
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// The profile holds the password: make sure the file exists with owner-only
// permissions before anything is written into it, and stays so afterwards
// (QSettings replaces the file on every write).
void PrepareOwnerOnlyFile(const QString& fileName)
{
    // An empty file name means there is no file behind the profile, so there is nothing to
    // protect.
    if (fileName.isEmpty())
        return;
    QFileInfo info(fileName);
    // Creates the folder for a first save. NewOnly opens only a file that does not yet exist, so a
    // file that appears in between is not truncated.
    QDir().mkpath(info.absolutePath());
    if (!info.exists()) {
        QFile f(fileName);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            f.close();
    }
    // Applied to an existing file as well, which narrows a profile that someone opened up earlier.
    QFile::setPermissions(fileName, kOwnerOnly);
}

// The native profile of a Windows build is the registry, not a file.
bool IsFileBacked(const QSettings& s)
{
#ifdef Q_OS_WIN
    // On Windows only the native format lives in the registry; an IniFormat override is still a
    // file.
    return s.format() != QSettings::NativeFormat;
#else
    Q_UNUSED(s);
    return true;
#endif
}

// Order: prepare the file, set, sync, then check. Reading status() after sync() is what reports a
// failed write.
bool WriteValue(const QString& name, const QVariant& value)
{
    auto s = OpenProfile();
    if (IsFileBacked(*s))
        PrepareOwnerOnlyFile(s->fileName());
    s->beginGroup(kGroup);
    s->setValue(name, value);
    s->endGroup();
    s->sync();
    const bool ok = s->status() == QSettings::NoError && s->isWritable();
    // Set again after sync because the write may have produced a new file. The returned result
    // does not depend on this call.
    if (IsFileBacked(*s) && QFileInfo::exists(s->fileName()))
        QFile::setPermissions(s->fileName(), kOwnerOnly);
    return ok;
}

QVariant ReadValue(const QString& name)
{
    auto s = OpenProfile();
    s->beginGroup(kGroup);
    // Returns an invalid QVariant when the name is not stored.
    return s->value(name);
}

} // namespace

QString SettingsText(const char16_t (&field)[kSettingsTextChars])
{
    // Only the units before the first zero reach the QString, never the zero tail.
    return QString::fromUtf16(field, qsizetype(SettingsTextLength(field)));
}

bool AssignSettingsText(char16_t (&field)[kSettingsTextChars], const QString& text)
{
    // QString's UTF-16 units are passed on unchanged, so a text of 260 or more units, or one
    // holding a zero, is refused by the other overload.
    return AssignSettingsText(field, std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                         std::size_t(text.size())));
}

SettingsRecord& Settings()
{
    // Initialised once, on the first call (thread-safe by the language rules), so code that runs
    // before LoadSettings sees the defaults.
    static SettingsRecord record = DefaultSettingsRecord();
    return record;
}

bool LoadSettings(SettingsRecord& record, std::vector<UnworkableValue>* replaced)
{
    // The start-up reads the record first: a profile someone opened up is
    // closed again here, not only at the next save.
    {
        auto s = OpenProfile();
        if (IsFileBacked(*s) && QFileInfo::exists(s->fileName()))
            QFile::setPermissions(s->fileName(), kOwnerOnly);
    }
    // `record` is assigned only after the read, the type check, the decode and the range repair
    // have all succeeded; any failure returns false with it unchanged.
    const QVariant v = ReadValue(kSystem);
    // A value stored as any other type, such as text from a hand-edited file, counts as missing.
    if (!v.isValid() || v.typeId() != QMetaType::QByteArray)
        return false;
    const QByteArray bytes = v.toByteArray();
    SettingsRecord loaded;
    // Views the QByteArray's chars as bytes. Any length other than 1128 fails inside
    // DecodeSettingsRecord.
    if (!DecodeSettingsRecord(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size()))), loaded))
        return false;
    const std::vector<UnworkableValue> changed = ReplaceUnworkableValues(loaded);
    // `replaced` is filled only on success; every false return above leaves it as it was.
    if (replaced)
        *replaced = changed;
    record = loaded;
    return true;
}

QString UnworkableValuesText(const std::vector<UnworkableValue>& replaced)
{
    // Each replaced value adds one line that starts with CRLF. An empty vector still yields the
    // fixed head and tail.
    QString lines;
    for (const UnworkableValue& r : replaced) {
        switch (r.field) {
        case UnworkableValue::DeviceAddress:
            lines += QStringLiteral("\r\n- adres urządzenia %1 (dozwolone od %2 do %3): użyto %4")
                         .arg(r.stored).arg(kDeviceAddressMin).arg(kDeviceAddressMax).arg(r.used);
            break;
        case UnworkableValue::TcpPort:
            lines += QStringLiteral("\r\n- port TCP %1 (dozwolone od %2 do %3): użyto %4")
                         .arg(r.stored).arg(kTcpPortMin).arg(kTcpPortMax).arg(r.used);
            break;
        case UnworkableValue::Timeout:
            lines += QStringLiteral("\r\n- limit czasu odpowiedzi %1 ms (dozwolone od %2 do %3 ms): użyto %4 ms")
                         .arg(r.stored).arg(kIoTimeoutMinMs).arg(kIoTimeoutMaxMs).arg(r.used);
            break;
        }
    }
    return QStringLiteral("Zapisane ustawienia zawierają wartości, z którymi połączenie z urządzeniem nie może "
                          "działać; zamiast nich użyto wartości domyślnych:") +
           lines +
           QStringLiteral("\r\nPopraw je w oknie \u201eUstawienia\u201d i zapisz (\u201eZapisz i zakończ\u201d).");
}

bool SaveSettings(const SettingsRecord& record)
{
    // Starts from 1128 zero bytes, all of which the encoder then overwrites.
    QByteArray bytes(int(kSettingsRecordSize), '\0');
    EncodeSettingsRecord(record, std::span<std::byte, kSettingsRecordSize>(
                                     reinterpret_cast<std::byte*>(bytes.data()), kSettingsRecordSize));
    return WriteValue(kSystem, bytes);
}

bool LoadSettings(std::vector<UnworkableValue>* replaced) { return LoadSettings(Settings(), replaced); }
bool LoadSettings() { return LoadSettings(Settings()); }
void ResetSettings() { Settings() = DefaultSettingsRecord(); }
bool SaveSettings() { return SaveSettings(Settings()); }

int LoadProfileInt(const QString& name, int defaultValue)
{
    bool ok = false;
    // A missing value, or text that is not a whole number, gives defaultValue.
    const int value = ReadValue(name).toInt(&ok);
    return ok ? value : defaultValue;
}

bool SaveProfileInt(const QString& name, int value) { return WriteValue(name, value); }

// Only a stored 1 means on; any other number, or a missing value, is off.
bool LoadSerialRs485() { return LoadProfileInt(QStringLiteral("rs485"), 0) == 1; }
bool SaveSerialRs485(bool on) { return SaveProfileInt(QStringLiteral("rs485"), on ? 1 : 0); }

QByteArray LoadProfileBinary(const QString& name)
{
    const QVariant v = ReadValue(name);
    // Anything not stored as a byte array, including a missing value, gives an empty array.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

bool SaveProfileBinary(const QString& name, const QByteArray& bytes) { return WriteValue(name, bytes); }

// Opens a profile only to ask where QSettings keeps it, which is the override file when one is
// set.
QString ProfileFilePath() { return OpenProfile()->fileName(); }

void SetProfileFilePath(const QString& path)
{
    std::lock_guard lock(g_pathMutex);
    // Read by the next OpenProfile; an empty path makes OpenProfile fall back to the native
    // profile.
    g_profilePathOverride = path;
}

} // namespace relvo7
