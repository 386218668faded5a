#pragma once
// What the settings dialog shows, as plain values: the dialog keeps one of
// these in step with its controls and moves it to and from the record with
// LoadControls / StoreControls. Headless so the rules are tested without
// windows.
#include "SettingsRecord.h"
#include "core/LinkLimits.h"

#include <QString>
#include <QStringList>
#include <array>

namespace relvo7 {

namespace SettingsTexts {
inline const QString Title = QStringLiteral("Ustawienia");
inline const QString ModbusTcp = QStringLiteral("Modbus TCP");
inline const QString PasswordPlaceholder = QStringLiteral("Qm4#tV9!pL2&");
inline const QString SaveFailed = QStringLiteral("Nie można zapisać ustawień. Ponów próbę później.");
inline const QString DefaultsTitle = QStringLiteral("Przywrócenie ustawień fabrycznych");
inline const QString DefaultsQuestion = QStringLiteral(
    "UWAGA: Wszystkie ustawienia zostaną zastąpione przez ustawienia fabryczne. Czy chcesz kontynuować?");
inline const QString StyleTitle = QStringLiteral("RELVO-7");
inline const QString StyleRestart =
    QStringLiteral("Ustawienia interfejsu zaczną obowiązywać po ponownym uruchomieniu programu.");
inline const QString InvalidNumber = QStringLiteral("Wprowadź liczbę całkowitą.");
inline const QString InvalidDeviceAddress = QStringLiteral("Adres RELVO to liczba od 1 do 247.");
inline const QString InvalidTcpPort = QStringLiteral("Port TCP to liczba od %1 do %2.").arg(kTcpPortMin).arg(kTcpPortMax);
inline const QString InvalidTimeout =
    QStringLiteral("Limit czasu odpowiedzi to liczba milisekund od %1 do %2: przy krótszym urządzenie nie zdąży "
                   "odpowiedzieć.")
        .arg(kIoTimeoutMinMs)
        .arg(kIoTimeoutMaxMs);
inline const QString PortNameTooLong =
    QStringLiteral("Nazwa portu jest za długa. Podaj nazwę lub ścieżkę urządzenia krótszą niż 250 znaków.");
inline const QString PortAbsent =
    QStringLiteral("Port „%1” nie jest teraz podłączony. Pozostaje wybrany, dopóki nie wybierzesz innego.");
inline const QString PortAbsentEntry = QStringLiteral("nie podłączony");
inline const QString InvalidIpAddress =
    QStringLiteral("Wprowadź poprawny adres IP: cztery liczby od 0 do 255 oddzielone kropkami (np. 192.168.1.50).");
} // namespace SettingsTexts

// Fixed list contents; the positions are the indexes COM_Setup takes.
QStringList BaudEntries();     // "9600", "19200"
QStringList DataBitsEntries(); // "5" .. "8"
QStringList ParityEntries();   // "Nie", "Nieparzysty", "Parzysty"
QStringList StopBitsEntries(); // "1", "1.5", "2"

// Entries of the port list: the serial device names found (busy ones
// included) in natural order ("ttyS2" before "ttyS10"), then "Modbus TCP".
// A saved serial port that is not among them (an adapter not plugged in) is
// listed all the same, so the saved choice stands until the user picks
// another; `absent`, when given, receives its name (empty when none).
QStringList PortEntries(const QStringList& deviceNames, const QString& savedName = QString(),
                        QString* absent = nullptr);

// The serial devices Linux users have, as the port list shows them: the
// names the system reports (ttyS*, ttyUSB*, ttyACM*, ...), the stable links of `byIdFolder` (/dev/serial/by-id) as full paths, which
// survive re-plugging, and `savedName` when it is a path that still exists
// (a pseudo-terminal chosen earlier), so that reopening the dialog keeps it.
QStringList LinuxSerialDevices(const QStringList& systemNames, const QString& byIdFolder,
                               const QString& savedName);

// Longest port name or path the link library opens (and the record holds).
constexpr int kMaxPortNameChars = 249;

// The five scope check boxes in dialog order and their bits.
constexpr std::array<PasswordScope, 5> kScopeBits = {PasswordScopeStart, PasswordScopeSettings,
                                                     PasswordScopeParameters, PasswordScopeConnect,
                                                     PasswordScopeDatabase};

struct SettingsForm {
    QStringList ports;
    int port = 0; // selected entry of the port list
    QString typedPort; // a name or path typed into the list's edit field; wins over `port` when set
    QString absentPort; // the saved port, listed though it is not plugged in (empty: none)
    int baud = 0, dataBits = 0, parity = 0, stopBits = 0;
    std::uint32_t ipAddress = 0;
    // Digit-only edits, as typed.
    QString tcpPort, deviceAddress, timeout, retries;
    bool topMost = false, autoStart = false, autoConnect = false, password = false;
    std::uint32_t scope = 0;
    bool graphicStyle = true;
    // The dialog's colours while "Windows graficzny" is chosen.
    ColorRef background = 0, text = 0, parameter = 0;
    bool analogTemp1 = false, analogTemp2 = false, analogCurrent = false, analogVoltage = false;
    // The serial port in the kernel's RS-485 mode (kept beside the record: LoadSerialRs485).
    bool rs485 = false;

    // The port the form stands for: the typed text, else the chosen entry.
    QString portName() const
    {
        if (!typedPort.trimmed().isEmpty())
            return typedPort.trimmed();
        return port >= 0 && port < ports.size() ? ports[port] : QString();
    }
    bool tcpSelected() const { return portName() == SettingsTexts::ModbusTcp; }
    // The chosen port is the saved one that is not plugged in.
    bool portAbsent() const
    {
        return !absentPort.isEmpty() && portName().compare(absentPort, Qt::CaseInsensitive) == 0;
    }
};

// LoadControls: the record's values with the port entry whose text equals
// szPortName (case ignored), or the first entry.
SettingsForm LoadControls(const SettingsRecord& record, const QStringList& ports);

// ApplyColourStyle: choosing "Windows graficzny" shows the record's colours
// again (changes not yet saved are dropped).
void ApplyColourStyle(SettingsForm& form, const SettingsRecord& record);

enum class FormField { None, TcpPort, DeviceAddress, Timeout, Retries, Port };

// The first numeric edit whose text is not a number that fits its field: the
// device address 1 to 247, the time-out and the TCP port within the link's
// ranges (core/LinkLimits.h).
FormField InvalidNumberField(const SettingsForm& form);

// StoreControls, steps 1 and 2: colours only with "Windows graficzny", then
// every other value. Returns the invalid field and leaves the record
// untouched when a number cannot be read or the port name is longer than
// kMaxPortNameChars (it is never cut short).
FormField StoreControls(const SettingsForm& form, SettingsRecord& record);

// The panel's speed label for nBaudIndex: "19200 bit/s" for 1, else "9600 bit/s".
QString SpeedLabelText(std::uint32_t baudIndex);

// IPv4 text <-> nIpAddress (first number in the most significant byte).
QString IpAddressText(std::uint32_t address);
bool ParseIpAddress(const QString& text, std::uint32_t& address);
// What the address field accepts while typing: a dotted IPv4 address or the
// beginning of one (no number above 255, at most four numbers).
QString IpAddressPattern();

} // namespace relvo7
