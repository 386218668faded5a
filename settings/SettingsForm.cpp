/*
 * Moves values between a SettingsRecord and the plain SettingsForm the settings dialog edits, and
 * builds the dialog's list entries. StoreControls checks the numeric edits through
 * InvalidNumberField and then the port name before writing anything, so a rejected form leaves the
 * record as it was. LinuxSerialDevices gathers port names; PortEntries then adds an unplugged
 * saved port, sorts naturally and appends the TCP entry.
 */
#include "SettingsForm.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace relvo7 {

QStringList BaudEntries() { return {QStringLiteral("9600"), QStringLiteral("19200")}; }
QStringList DataBitsEntries()
{
    return {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")};
}
QStringList ParityEntries()
{
    return {QStringLiteral("Nie"), QStringLiteral("Nieparzysty"), QStringLiteral("Parzysty")};
}
QStringList StopBitsEntries() { return {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")}; }

namespace {

// "ttyS2" before "ttyS10": runs of digits compare by value.
bool NaturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare by value without converting: strip leading zeros, then length, then text.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            // The size() > 1 test keeps one "0", so a run of zeros still compares as zero.
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            // For "ttyS2" and "ttyS10", after "ttyS" the runs "2" and "10" differ in length, so
            // "ttyS2" sorts first; "007" and "7" are equal and the scan continues.
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // When one string runs out, the one with fewer characters left is smaller, so "ttyS" sorts
    // before "ttyS1"; equal strings give false.
    return a.size() - i < b.size() - j;
}

} // namespace

QStringList LinuxSerialDevices(const QStringList& systemNames, const QString& byIdFolder, const QString& savedName)
{
    QStringList names = systemNames;
    const QDir byId(byIdFolder);
    for (const QString& link : byId.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        names << byId.filePath(link);
    // Only an absolute path of at most kMaxPortNameChars that still exists is added; a duplicate
    // of a listed name is removed later by PortEntries.
    if (savedName.startsWith(QLatin1Char('/')) && savedName.size() <= kMaxPortNameChars && QFileInfo::exists(savedName))
        names << savedName;
    return names;
}

QStringList PortEntries(const QStringList& deviceNames, const QString& savedName, QString* absent)
{
    QStringList names = deviceNames;
    const QString saved = savedName.trimmed();
    // An empty saved name or the TCP entry counts as listed and is never added as absent; case is
    // ignored.
    const bool listed = saved.isEmpty() || saved.compare(SettingsTexts::ModbusTcp, Qt::CaseInsensitive) == 0 ||
                        names.contains(saved, Qt::CaseInsensitive);
    if (!listed)
        names << saved;
    if (absent)
        *absent = listed ? QString() : saved;
    // Exact duplicates are removed before sorting; the TCP entry is appended after the sort so it
    // ends the list.
    names.removeAll(QString());
    names.removeDuplicates();
    std::sort(names.begin(), names.end(), NaturalLess);
    names.append(SettingsTexts::ModbusTcp);
    return names;
}

namespace {

bool ParseUnsigned(const QString& text, std::uint32_t& value)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    // The digit loop refuses any character but 0-9 whatever toULongLong accepts, and the empty
    // check refuses ""; on failure value is left unchanged.
    if (!ok || text.isEmpty() || v > std::numeric_limits<std::uint32_t>::max())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    value = std::uint32_t(v);
    return true;
}

bool ParseSigned(const QString& text, std::int32_t& value)
{
    std::uint32_t v = 0;
    // A minus sign never passes the digit check, so negatives fail; values above 2147483647 are
    // refused.
    if (!ParseUnsigned(text, v) || v > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
        return false;
    value = std::int32_t(v);
    return true;
}

} // namespace

SettingsForm LoadControls(const SettingsRecord& r, const QStringList& ports)
{
    SettingsForm f;
    f.ports = ports;
    const QString portName = SettingsText(r.szPortName);
    // No match, including an empty port name, selects entry 0; with an empty list portName() then
    // returns an empty string.
    f.port = 0;
    for (int i = 0; i < ports.size(); ++i) {
        if (ports[i].compare(portName, Qt::CaseInsensitive) == 0) {
            f.port = i;
            break;
        }
    }
    f.baud = int(r.nBaudIndex);
    f.dataBits = int(r.nDataBitsIndex);
    f.parity = int(r.nParityIndex);
    f.stopBits = int(r.nStopBitsIndex);
    f.ipAddress = r.nIpAddress;
    f.tcpPort = QString::number(r.nTcpPort);
    f.deviceAddress = QString::number(r.nDeviceAddress);
    f.timeout = QString::number(r.nTimeout);
    f.retries = QString::number(r.nRetries);
    f.topMost = r.bTopMost != 0;
    f.autoStart = r.bAutoStart != 0;
    f.autoConnect = r.bAutoConnect != 0;
    f.password = r.bPassword != 0;
    // Bits outside PasswordScopeAll are dropped here and again in StoreControls.
    f.scope = r.nPasswordScope & PasswordScopeAll;
    f.graphicStyle = r.bGraphicStyle != 0;
    f.background = r.clrBackground;
    f.text = r.clrText;
    f.parameter = r.clrParameter;
    f.analogTemp1 = r.bAnalogTemp1 != 0;
    f.analogTemp2 = r.bAnalogTemp2 != 0;
    f.analogCurrent = r.bAnalogCurrent != 0;
    f.analogVoltage = r.bAnalogVoltage != 0;
    return f;
}

void ApplyColourStyle(SettingsForm& form, const SettingsRecord& record)
{
    if (!form.graphicStyle)
        return;
    form.background = record.clrBackground;
    form.text = record.clrText;
    form.parameter = record.clrParameter;
}

FormField InvalidNumberField(const SettingsForm& f)
{
    std::uint32_t u = 0;
    std::int32_t s = 0;
    // Checked in this order and the first failure is returned, so one field is reported at a time;
    // retries have no range beyond the uint32 limit.
    if (!ParseSigned(f.deviceAddress, s) || !IsDeviceAddress(s))
        return FormField::DeviceAddress;
    if (!ParseUnsigned(f.timeout, u) || !IsIoTimeout(u))
        return FormField::Timeout;
    if (!ParseUnsigned(f.retries, u))
        return FormField::Retries;
    if (!ParseUnsigned(f.tcpPort, u) || !IsTcpPort(u))
        return FormField::TcpPort;
    return FormField::None;
}

FormField StoreControls(const SettingsForm& f, SettingsRecord& r)
{
    if (const FormField bad = InvalidNumberField(f); bad != FormField::None)
        return bad;
    static_assert(kMaxPortNameChars < int(kSettingsTextChars));
    if (f.portName().size() > kMaxPortNameChars)
        return FormField::Port;
    if (f.graphicStyle) {
        r.clrBackground = f.background;
        r.clrText = f.text;
        r.clrParameter = f.parameter;
    }
    std::int32_t address = 0;
    // InvalidNumberField has already accepted these texts, so this parse and the later ones cannot
    // fail and their results are ignored.
    ParseSigned(f.deviceAddress, address);
    SharedStore(r.nDeviceAddress, address);
    AssignSettingsText(r.szPortName, f.portName());
    // Negative list indexes are stored as 0.
    r.nBaudIndex = std::uint32_t(std::max(f.baud, 0));
    r.nDataBitsIndex = std::uint32_t(std::max(f.dataBits, 0));
    r.nParityIndex = std::uint32_t(std::max(f.parity, 0));
    r.nStopBitsIndex = std::uint32_t(std::max(f.stopBits, 0));
    ParseUnsigned(f.timeout, r.nTimeout);
    ParseUnsigned(f.retries, r.nRetries);
    ParseUnsigned(f.tcpPort, r.nTcpPort);
    r.nIpAddress = f.ipAddress;
    r.bTopMost = f.topMost;
    r.bAutoStart = f.autoStart;
    r.bGraphicStyle = f.graphicStyle;
    r.bPassword = f.password;
    r.bAutoConnect = f.autoConnect;
    r.nPasswordScope = f.scope & PasswordScopeAll;
    r.bAnalogTemp1 = f.analogTemp1;
    r.bAnalogTemp2 = f.analogTemp2;
    r.bAnalogCurrent = f.analogCurrent;
    r.bAnalogVoltage = f.analogVoltage;
    return FormField::None;
}

QString SpeedLabelText(std::uint32_t baudIndex)
{
    return baudIndex == 1 ? QStringLiteral("19200 bit/s") : QStringLiteral("9600 bit/s");
}

QString IpAddressText(std::uint32_t a)
{
    // The first number is the most significant byte: 0xC0A80132 prints as 192.168.1.50.
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

QString IpAddressPattern()
{
    const QString number = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
    // Each number allows 0 to 255 with no leading zero: 25[0-5] covers 250 to 255 and [1-9]?[0-9]
    // covers 0 to 99.
    return number + QStringLiteral("\\.") + number + QStringLiteral("\\.") + number + QStringLiteral("\\.") + number;
}

bool ParseIpAddress(const QString& text, std::uint32_t& address)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    std::uint32_t a = 0;
    for (const QString& p : parts) {
        std::uint32_t v = 0;
        if (!ParseUnsigned(p.trimmed(), v) || v > 255)
            return false;
        a = (a << 8) | v;
    }
    address = a;
    return true;
}

} // namespace relvo7
