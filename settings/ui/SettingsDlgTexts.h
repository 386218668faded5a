/*
 * Holds the settings dialog's visible texts as namespace-scope constants, so the dialog code names
 * each caption instead of repeating literals. Each one is an inline const QString built with
 * QStringLiteral, so every translation unit that includes the header shares a single object whose
 * text is fixed at compile time. Changing a caption here changes it wherever the dialog uses that
 * constant.
 */
#pragma once
// Captions of the settings dialog's controls, by control identifier.
#include <QString>

namespace relvo7::SettingsDlgTexts {

// Captions named by a control number keep that number as it stands; the ones added without a
// number (the RS-485 texts, group titles and colour labels) are named by their role instead.
inline const QString Control1006 = QStringLiteral("port COM:");
inline const QString Control1007 = QStringLiteral("Prędkość (bit/s):");
inline const QString Control1008 = QStringLiteral("Bity danych:");
inline const QString Control1009 = QStringLiteral("Parzystość:");
inline const QString Control1010 = QStringLiteral("Bity stopu:");
// The three RS-485 texts belong together: a row label, the check box text and its tooltip, which
// says that only built-in ports need the RTS direction switching and USB converters do not.
inline const QString Rs485Caption = QStringLiteral("RS-485:");
inline const QString Rs485Box = QStringLiteral("port RS-485 komputera (RTS przy nadawaniu)");
inline const QString Rs485Tip = QStringLiteral(
    "Dla wbudowanych portów RS-485 (komputery przemysłowe, nakładki): jądro przełącza kierunek linii sygnałem RTS. "
    "Konwertery USB-RS-485 przełączają się same i tego nie potrzebują.");
inline const QString Control1168 = QStringLiteral("Adres IP:");
inline const QString Control1030 = QStringLiteral("Port:");
inline const QString Control1027 = QStringLiteral("Adres urządzenia:");
inline const QString Control1012 = QStringLiteral("Limit czasu odpowiedzi [ms]:");
inline const QString Control1167 = QStringLiteral("Liczba ponownych zapytań:");
inline const QString Control1014 = QStringLiteral("Nad innymi oknami");
inline const QString Control1029 = QStringLiteral("Automatyczne uruchomienie z Windows");
inline const QString Control1025 = QStringLiteral("Automatyczne podłączenie");
inline const QString Control1019 = QStringLiteral("Zabezpiecz hasłem");
// These five captions read as completions of the GroupAskFor heading, one for each case in which
// the program asks for the password.
inline const QString Control1020 = QStringLiteral("uruchomienia programu");
inline const QString Control1021 = QStringLiteral("otwarcia okna ustawień");
inline const QString Control1022 = QStringLiteral("zmiany parametrów RELVO-7");
inline const QString Control1026 = QStringLiteral("podłączenia do RELVO-7");
inline const QString Control1024 = QStringLiteral("zarządzania bazą danych");
inline const QString Control1016 = QStringLiteral("Windows zwykły");
inline const QString Control1017 = QStringLiteral("Windows graficzny");
// Four constants here and at Control1023 hold the same word, but each is its own object, so
// editing one changes only the control that uses it.
inline const QString Control1005 = QStringLiteral("Zmień");
inline const QString Control1004 = QStringLiteral("Zmień");
inline const QString Control1028 = QStringLiteral("Zmień");
inline const QString Control1173 = QStringLiteral("Temperatura 1");
inline const QString Control1174 = QStringLiteral("Temperatura 2");
inline const QString Control1175 = QStringLiteral("Prąd analogowy");
inline const QString Control1176 = QStringLiteral("Napięcie analogowe");
inline const QString Control1002 = QStringLiteral("Zapisz i zakończ");
inline const QString Control1001 = QStringLiteral("Ustawienia domyślne");
inline const QString Control1023 = QStringLiteral("Zmień");
inline const QString Control1116 = QStringLiteral("Zakończ");
inline const QString GroupCommunication = QStringLiteral("Ustawienia komunikacji");
inline const QString GroupSystem = QStringLiteral("Ustawienia systemowe");
inline const QString GroupSecurity = QStringLiteral("Bezpieczeństwo:");
inline const QString GroupAskFor = QStringLiteral("Pytaj o hasło w przypadku:");
inline const QString GroupInterface = QStringLiteral("Ustawienia interfejsu");
// Labels for the three colour rows; each sits beside one of the "Zmień" buttons above.
inline const QString ColourBackground = QStringLiteral("Kolor tła:");
inline const QString ColourText = QStringLiteral("Kolor tekstu:");
inline const QString ColourParameter = QStringLiteral("Kolor parametru:");
inline const QString GroupAnalog = QStringLiteral("Przycisk analogowy");

} // namespace relvo7::SettingsDlgTexts
