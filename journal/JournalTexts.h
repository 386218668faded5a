/*
 * Holds the fault journal's fixed strings: dialog messages and captions, the file chooser's filter
 * and default name, printf-style formats for durations, dates and clock readings, and HTML
 * fragments for report rows and cells.
 */
#pragma once
// The fault journal's own texts: messages, the file question and the report's
// pieces (UTF-8 here; the report converts them to its 8-bit code page).
namespace relvo7::panel::text {

inline constexpr const char* kJournalRefused = "Twój RELVO nie obsługuje ten typ komendy.";
inline constexpr const char* kJournalFailed = "Błąd zapisu dziennika awarii.\r\nMożliwe przyczyny:\r\nBrak podłączenia do urządzenia;\r\nNie wystarczająca ilość wolnego miejsca na dysku.";
// Head and tail carry no placeholder. A path shown with them has to be joined in between them, and
// the tail's blank line sets the question apart from it.
inline constexpr const char* kJournalSavedHead = "Dziennik awarii RELVO-7 został zapisany w:\r\n";
inline constexpr const char* kJournalSavedTail = "\r\n\r\nCzy chcesz otworzyć zapisany dziennik?";
inline constexpr const char* kJournalTitle = "Dziennik awarii RELVO";
inline constexpr const char* kJournalDeviceName = "RELVO-7 (standard)";
inline constexpr const char* kJournalFileFilter = "Plik w formacie HTML (*.html)";
inline constexpr const char* kJournalDefaultName = "event_relvo";
inline constexpr const char* kJournalNoValue = "------";
inline constexpr const char* kJournalNoTime = "-- h : -- m";
// %.2u pads to at least two digits, so 3 hours and 7 minutes give "03 h : 07 m". Values of three
// or more digits print in full, and the arguments must be unsigned.
inline constexpr const char* kJournalTimeFormat = "%.2u h : %.2u m";
// Takes three unsigned values. %.4u pads the last one to four digits, so 7 prints as 0007.
inline constexpr const char* kJournalDateFormat = "%.2u.%.2u.%.4u";
inline constexpr const char* kJournalClockFormat = "%.2u:%.2u:%.2u";
inline constexpr const char* kJournalRowOpen = "\r\n<tr>";
inline constexpr const char* kJournalRowClose = "\r\n</tr>";
inline constexpr const char* kJournalErrorCaption = "Błąd";
// The three cell fragments share their markup and differ only in content. This one takes an int
// through %d, the empty cell has none, and the text cell takes a char string through %s. Like the
// row fragments, each starts with \r\n.
inline constexpr const char* kJournalNumberCell = "\r\n<td valign=\"middle\" align=\"left\" bgcolor=\"#8080FF\">&nbsp;<font color=#FFFFFF>%d</font>&nbsp;</td>";
inline constexpr const char* kJournalEmptyCell = "\r\n<td valign=\"middle\" align=\"left\" bgcolor=\"#8080FF\">&nbsp;<font color=#FFFFFF></font>&nbsp;</td>";
inline constexpr const char* kJournalTextCell = "\r\n<td valign=\"middle\" align=\"left\" bgcolor=\"#8080FF\">&nbsp;<font color=#FFFFFF>%s</font>&nbsp;</td>";

} // namespace relvo7::panel::text
