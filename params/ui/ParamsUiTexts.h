#pragma once
// The texts of the version choice and the parameters dialog, exactly as the
// relay's users know them (copied by script; do not retype). The "О" of "ОK"
// is the Cyrillic capital O.
namespace relvo7::params::ui::texts {

// CFirmwareDlg title
inline constexpr char16_t kFirmwareTitle[] = u"Wersja RELVO-7";
// static text, first line
inline constexpr char16_t kFirmwareChoose[] = u"Wybierz wersję oprogramowania RELVO-7";
// static text, after two line breaks (then "ОK" in double quotes)
inline constexpr char16_t kFirmwarePress[] = u"Naciśnij ОK, aby potwierdzić.";
// confirm button 1172 of CFirmwareDlg
inline constexpr char16_t kFirmwareOk[] = u"ОK";
// 1178
inline constexpr char16_t kExpandAll[] = u"+ rozwiń wszystko";
// 1177
inline constexpr char16_t kCollapseAll[] = u"- zwiń wszystko";
// 1176
inline constexpr char16_t kFactory[] = u"Przywróć ustawienia fabryczne";
// 1169
inline constexpr char16_t kSaveToFile[] = u"Zapisz do pliku";
// 1170
inline constexpr char16_t kLoadFromFile[] = u"Wczytaj z pliku";
// check box 1175
inline constexpr char16_t kWriteChangedOnly[] = u"Zapisz wyłącznie zmienione parametry";
// 1174
inline constexpr char16_t kWriteAll[] = u"Zapisz wszystkie parametry do urządzenia";
// 1173
inline constexpr char16_t kReadAll[] = u"Odczytaj wszystkie parametry z urządzenia";
// 1179
inline constexpr char16_t kRestart[] = u"Zrestartować urządzenie";
// 1172
inline constexpr char16_t kClose[] = u"Zakończ";
// group box of 1169 and 1170
inline constexpr char16_t kFileGroup[] = u"Ustawienia pliku relvo7";
// group box of 1173 to 1175 and the progress bar
inline constexpr char16_t kTransferGroup[] = u"Odczyt / Zapis";
// beside progress bar 1105
inline constexpr char16_t kProgressLabel[] = u"Czytanie / pisanie:";

} // namespace relvo7::params::ui::texts
