/*
 * Holds the history dialog's and chart's fixed texts as constants. Some of them are printf formats
 * and some are pieces joined around a file name.
 */
#pragma once
// The database dialog's and chart's texts as the operator sees them (UTF-8).

namespace relvo7::history {

inline constexpr const char* kTitle = "Baza danych RELVO-7";
inline constexpr const char* kCaptionError = "Błąd";
// This and the next two suffixes start with a space, and kFilePrefix ends with one, so kFilePrefix
// + name + suffix reads with single spaces.
inline constexpr const char* kCorruptAsk = " jest uszkodzony. Usunąć?";
inline constexpr const char* kOtherVersionAsk = " nie odpowiada bieżącej wersji programu. Usunąć?";
inline constexpr const char* kCorrupt = " jest uszkodzony.";
inline constexpr const char* kFilePrefix = "Plik ";
// Has no trailing punctuation, unlike kSaveFailed.
inline constexpr const char* kDeleteFailed = "Usunięcie pliku nie powiodło się";
inline constexpr const char* kCaptionDeleteFailed = "Błąd usunięcia";
inline constexpr const char* kCaptionDeleteOne = "Usunięcie baz danych";
inline constexpr const char* kCaptionWarning = "Uwaga";
inline constexpr const char* kSaveFailed = "Zapisanie zmian nie powiodło się.";
// Ends in ": ", so whatever is appended follows a colon and a space.
inline constexpr const char* kCaptionPrefix = "Файл: ";
// Takes two ints, both printed with at least two digits.
inline constexpr const char* kLabelHours = "godz.%.2d:%.2d";
// Below an hour the label carries the hour too: "min.50:37" alone does not say which hour.
inline constexpr const char* kLabelMinutes = "%.2d:%.2d:%.2d";
inline constexpr const char* kGroupList = "Lista baz danych";
inline constexpr const char* kGroupHistory = "Historia awarii";
inline constexpr const char* kRefresh = "Odśwież";
inline constexpr const char* kDelete = "Usuń";
inline constexpr const char* kDeleteAll = "Usuń wszystkie";
inline constexpr const char* kExport = "Eksportuj do Excel";
inline constexpr const char* kExportMenu = "Prześlij dane do Excel";
inline constexpr const char* kTipRecord = "Kontynuuj zapis danych";
inline constexpr const char* kTipPause = "Wstrzymaj zapis danych";
inline constexpr const char* kTipStop = "Zakończ zapis danych";
inline constexpr const char* kTipCursor = "Informacyjne okienko kursora";
// The tip names both the button and the Ctrl + mouse-wheel shortcut.
inline constexpr const char* kTipZoom = "Powiększ / Pomniejsz lub Ctrl + (rolka myszy w górę / w dół)";
inline constexpr const char* kTipZoomRect = "Powiększ / pomniejsz zaznaczony obszar";
inline constexpr const char* kTipWholeDay = "Cały wykres";
inline constexpr const char* kTipPanLeft = "Przesuń wykres w lewo lub obróć rolkę myszy w górę";
inline constexpr const char* kTipPanRight = "Przesuń wykres w prawo lub obróć rolkę myszy w dół";
// The unit "[s]" is part of the label.
inline constexpr const char* kIntervalLabel = "Interwał zapisu [s]";
inline constexpr const char* kAutoRecord = "automatyczne zapisywanie podczas uruchomienia";
inline constexpr const char* kSave = "Zapisz";
inline constexpr const char* kClose = "Zakończ";
inline constexpr const char* kLabelChannels = "Wybór danych graficznych:";
inline constexpr const char* kLabelColour = "Kolor:";
inline constexpr const char* kLabelMax = "Max:";
inline constexpr const char* kNoQuantityText = "Nie";
inline constexpr const char* kColName = "Nazwa";
inline constexpr const char* kColDate = "Data";
inline constexpr const char* kColTime = "Czas";
// A column heading text of three '#' characters.
inline constexpr const char* kColCode = "###";
// Takes two strings: the first goes inside the quotes and the second after "z dnia". The "\r\n"
// breaks the message box text into two lines.
inline constexpr const char* kDeleteOneAsk = "Plik \"%s\" z dnia %s zostanie usunięty\r\nPo usunięciu dane zostaną bezpowrotnie utracone. Czy na pewno chcesz usunąć?";
// Contains no format fields, so it takes no arguments.
inline constexpr const char* kDeleteAllAsk = "WSZYSTKIE bazy danych zostaną usunięte.\r\nPo usunięciu dane zostaną bezpowrotnie utracone. Czy na pewno chcesz usunąć?";

} // namespace relvo7::history
