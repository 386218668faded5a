#pragma once
// The spreadsheet export's texts as the operator sees them (UTF-8).

namespace relvo7 {

// caption of the export's messages
inline constexpr const char* kExportCaption = "Baza danych RELVO-7";
inline constexpr const char* kExportErrorCaption = "Błąd";
inline constexpr const char* kExportCannotOpenDayFile = "Nie można otworzyć pliku bazy danych.";
// then the quoted file name, then kExportCorruptAfter
inline constexpr const char* kExportCorruptBefore = "Plik ";
inline constexpr const char* kExportCorruptAfter = " jest uszkodzony.";
// path, error source, error description
inline constexpr const char* kExportCannotCreate = "Nie można utworzyć pliku.\r\n('%s')\r\n\r\n%s:\r\n%s";
inline constexpr const char* kExportOutOfMemory = "Za mało pamięci";
// error source, error description
inline constexpr const char* kExportCannotAddRow = "Nie można dodać danych do bazy danych.\r\n\r\n%s:\r\n%s";
inline constexpr const char* kExportSuccessQuestion = "Zapis pliku zakończony powodzeniem.\r\nCzy chcesz otworzyć ten plik?";
// the day file's name without its extension
inline constexpr const char* kExportDefaultName = "Table_%s";
inline constexpr const char* kExportFilterXls = "Pliki Excel (*.xls)";
inline constexpr const char* kExportFilterXlsx = "Skoroszyt Excel (*.xlsx)";
inline constexpr const char* kExportColumnDate = "Data";
inline constexpr const char* kExportColumnTime = "Czas";
// the database dialog's button 1169
inline constexpr const char* kExportButton = "Eksportuj do Excel";
// the database dialog's context-menu entry
inline constexpr const char* kExportMenuEntry = "Prześlij dane do Excel";
// Not the relay's own: the CSV choice of the save dialog and the note that a
// day spans several sheets (an .xls sheet holds 65 536 rows).
inline constexpr const char* kExportFilterCsv = "Plik CSV, tekst rozdzielany przecinkami (*.csv)";
inline constexpr const char* kExportSheetsNote = "Dane zajmują %d %s (od Table1 do Table%d), ponieważ arkusz programu Excel 97–2003 mieści najwyżej 65 536 wierszy.";
// Not the relay's own: what an export left out (or noticed), after the
// success question's first line, one line per day file.
inline constexpr const char* kExportLeftOutIntro = "Nie wszystkie dane trafiły do pliku:";
// file name, then the reason
inline constexpr const char* kExportFileLeftOut = "• %s: plik pominięty, %s.";
inline constexpr const char* kExportReasonCorrupt = "jest uszkodzony";
inline constexpr const char* kExportReasonOtherVersion = "zapisała go inna wersja programu";
inline constexpr const char* kExportReasonCannotOpen = "nie można go otworzyć";
// file name, number of the first record not read (from 1), records left out, bytes left out
inline constexpr const char* kExportRecordsLeftOut =
    "• %s: plik uszkodzony od rekordu nr %s; pominięto to, co dalej (rekordy: %s, bajty: %s).";
// file name, the date its name states, the header's date
inline constexpr const char* kExportNameDateNote = "• %s: nazwa wskazuje dzień %s, nagłówek %s; wiersze mają datę z nagłówka.";
// a span's default name: first and last day
inline constexpr const char* kExportSpanName = "%s-%s";
// The progress dialog of a long export (its button is Qt's "Anuluj").
inline constexpr const char* kExportProgress = "Zapisywanie danych do pliku %s…";
inline constexpr const char* kExportCancelButton = "Anuluj";

} // namespace relvo7
