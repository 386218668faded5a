#pragma once
// The texts the parameter logic shows, exactly as the relay's users know them
// (copied by script; do not retype). "\r\n" breaks lines as in the message boxes.
namespace relvo7::params::texts {

// item: an integer refused under the step rule of register 201
inline constexpr char16_t kRangeStepText[] = u"Wartość powinna znajdować się w przedziale od %d do %d z odstępem 5.";
// item: any other refused integer
inline constexpr char16_t kRangeIntText[] = u"Wartość powinna znajdować się w przedziale od %d do %d.";
// item: a refused one-decimal value
inline constexpr char16_t kRangeDecimalText[] = u"Wartość powinna znajdować się w przedziale od %.1f do %.1f.";
// caption of the item's range message
inline constexpr char16_t kApplicationTitle[] = u"CPL_RELVO7";
// a register that could not be read (register, displayed name)
inline constexpr char16_t kReadErrorText[] = u"Błąd pobrania parametru 'adres:%d'\r\n\"%s\"";
// a register that could not be written or stored (register, displayed name)
inline constexpr char16_t kWriteErrorText[] = u"Błąd zapisu parametru 'adres:%d'\r\n\"%s\"";
inline constexpr char16_t kCaptionWarning[] = u"Uwaga";
inline constexpr char16_t kCaptionRestart[] = u"UWAGA";
// caption of completion messages
inline constexpr char16_t kDialogTitle[] = u"Parametry RELVO-7";
inline constexpr char16_t kReadDoneText[] = u"Proces odczytu parametrów z urządzenia został zakończony.";
inline constexpr char16_t kWriteDoneText[] = u"Proces zapisu parametrów do urządzenia został zakończony.";
inline constexpr char16_t kRestartQuestion[] = u"Będzie ponownie uruchomić urządzenie.\r\nJeżeli silnik jest włączony, to wyłączy się.\r\nZe zrozumieniem wszystko chcesz kontynuować?";
inline constexpr char16_t kSaveDoneText[] = u"Zapis pliku ustawień zakończony sukcesem.";
inline constexpr char16_t kLoadDoneText[] = u"Pobieranie pliku ustawień zakończone sukcesem.";
inline constexpr char16_t kFactoryQuestion[] = u"Przywrócenie ustawień fabrycznych spowoduje zastąpienie wszystkich parametrów panelu sterowania i utratę niezapisanych danych. Przy tym parametry znajdujące się w pamięci urządzenia pozostają niezmienne. Czy chcesz kontynuować?";
inline constexpr char16_t kCloseQuestion[] = u"Nie wszystkie zmiany zostały zapisane. Czy na pewno chcesz zakończyć?";
inline constexpr char16_t kErrorCaption[] = u"Błąd";

// Our own texts: a save that failed as a whole, and a load that found nothing
// to load (the profile functions had no error path for either).
inline constexpr char16_t kFileSaveFailedText[] = u"Nie można zapisać pliku ustawień \"%1\".\r\n%2";
inline constexpr char16_t kFileUnreadableText[] = u"Nie można odczytać pliku ustawień \"%1\".\r\n%2";
inline constexpr char16_t kFileNotSettingsText[] =
    u"Plik \"%1\" nie jest plikiem ustawień RELVO-7: brak sekcji [RELVO7config].\r\nParametry panelu pozostały bez zmian.";
inline constexpr char16_t kFileTooLargeText[] =
    u"Plik \"%1\" nie jest plikiem ustawień RELVO-7: jest za duży.\r\nParametry panelu pozostały bez zmian.";
// A load that would bring nothing: no key of the tree's version (path, version).
inline constexpr char16_t kFileNoParametersText[] =
    u"Plik \"%1\" nie zawiera żadnego parametru wersji %2.\r\nParametry panelu pozostały bez zmian.";
// A file saved for another software version (path, the file's version, the tree's version).
inline constexpr char16_t kFileVersionQuestion[] =
    u"Plik \"%1\" zapisano dla wersji oprogramowania %2, a parametry są ustawiane dla wersji %3.\r\n"
    u"Z pliku zostaną wczytane tylko parametry wersji %3; wersja urządzenia (rejestr 217) pozostanie bez zmian."
    u"\r\nCzy wczytać ten plik?";
// The end of a load that refused values (version, one line for each).
inline constexpr char16_t kLoadRefusedText[] =
    u"Pobieranie pliku ustawień zakończone. Nie wczytano wartości, których wersja %1 nie dopuszcza:\r\n%2";
inline constexpr char16_t kRefusedOutOfRange[] = u"%1: %2 (dozwolone od %3 do %4)";
inline constexpr char16_t kRefusedNotNumber[] = u"%1: \"%2\" nie jest liczbą";
// Why a register failed, the line under the per-register question.
inline constexpr char16_t kFailureException[] = u"Urządzenie odrzuciło żądanie: wyjątek Modbus %1%2.";
inline constexpr char16_t kExceptionIllegalFunction[] = u" (niedozwolona funkcja)";
inline constexpr char16_t kExceptionIllegalAddress[] = u" (niedozwolony adres rejestru)";
inline constexpr char16_t kExceptionIllegalValue[] = u" (niedozwolona wartość)";
inline constexpr char16_t kExceptionDeviceFailure[] = u" (awaria urządzenia)";
inline constexpr char16_t kFailureExceptionUnknown[] = u"Urządzenie odrzuciło żądanie wyjątkiem Modbus.";
inline constexpr char16_t kFailureTimeout[] = u"Urządzenie nie odpowiedziało w wyznaczonym czasie.";
// a write whose reply did not come may still have been carried out
inline constexpr char16_t kFailureTimeoutWrite[] =
    u"Urządzenie nie odpowiedziało w wyznaczonym czasie; wartość mogła jednak zostać zapisana.";
inline constexpr char16_t kFailureNoLink[] = u"Brak połączenia z urządzeniem (kod %1).";
inline constexpr char16_t kFailureBadReply[] = u"Nieprawidłowa odpowiedź urządzenia (kod %1).";
inline constexpr char16_t kFailureTooWide[] = u"Wartość %1 nie mieści się w 16-bitowym rejestrze; nie została wysłana.";
// The end of a write, under kWriteDoneText (how many, which failed).
inline constexpr char16_t kWrittenCount[] = u"Zapisano parametrów: %1.";
inline constexpr char16_t kWriteFailedList[] = u"Nie zapisano:\r\n%1";
// What a write changed on the relay ("[152] ind: 40 → 0; ...").
inline constexpr char16_t kChangedOnRelay[] = u"Zmienione w urządzeniu: %1.";
// The filter of the file dialogs in Qt's form.
inline constexpr char16_t kFileFilter[] = u"Plik ustawień RELVO-7 (*.relvo7)";

} // namespace relvo7::params::texts
