/*
 * The database dialog's texts for picking a span of days, its loading messages, the summary table
 * and saving or printing the chart picture. Most of them take %1, %2, %3 placeholders in the
 * QString::arg style; kSummaryMotorFormat takes %d and %s printf-style fields instead.
 */
#pragma once
// The database dialog's texts for spans of days, summaries and pictures (UTF-8).

namespace relvo7::history {

inline constexpr const char* kSpanLabel = "Zakres:";
inline constexpr const char* kSpanOneDay = "Jeden dzień";
inline constexpr const char* kSpanWeek = "Ostatnie 7 dni";
inline constexpr const char* kSpanMonth = "Ostatnie 30 dni";
inline constexpr const char* kSpanFromTo = "Od – do";
inline constexpr const char* kSpanFrom = "od";
inline constexpr const char* kSpanTo = "do";
inline constexpr const char* kSpanShow = "Pokaż";
inline constexpr const char* kSpanTipShow = "Pokaż wybrany zakres dni lub zaznaczone dni listy jako jeden wykres";
// %1 is the count of files read so far, %2 the total.
inline constexpr const char* kSpanLoading = "Wczytywanie zakresu: %1 z %2 plików…";
inline constexpr const char* kSpanNoFiles = "Brak zapisów w wybranym zakresie.";
// %1 lists what was left out as damaged.
inline constexpr const char* kSpanSkipped = "Pominięte (uszkodzone): %1";
// %1 and %2 are the first and last day of the span.
inline constexpr const char* kSpanCaption = "Zakres: %1 – %2";
// %1 days, %2 files, %3 samples.
inline constexpr const char* kSpanStatus = "%1 dni, %2 plików, %3 próbek";
inline constexpr const char* kGroupSummary = "Podsumowanie";
inline constexpr const char* kSummaryChannel = "Kanał";
inline constexpr const char* kSummaryMin = "Min";
inline constexpr const char* kSummaryMax = "Maks";
inline constexpr const char* kSummaryMean = "Średnia";
// Heads the summary column for time spent above a channel's upper marker.
inline constexpr const char* kSummaryAbove = "> znacznik";
// printf-style fields: two integers for starts and stops, then the running time as a string.
inline constexpr const char* kSummaryMotorFormat = "Rozruchy: %d   Wyłączenia: %d   Czas pracy: %s";
inline constexpr const char* kLabelMarker = "Znacznik:";
inline constexpr const char* kTipMarker = "Górny znacznik kanału: podsumowanie podaje czas powyżej niego";
inline constexpr const char* kSavePicture = "Zapisz obraz…";
inline constexpr const char* kPrint = "Drukuj…";
inline constexpr const char* kSavePictureCaption = "Zapisz wykres jako obraz";
// Qt file-dialog filter: two entries, PNG and PDF, separated by ";;".
inline constexpr const char* kSavePictureFilter = "Obraz PNG (*.png);;Dokument PDF (*.pdf)";
// %1 is the relay's name on the picture.
inline constexpr const char* kPictureRelay = "Przekaźnik: %1";
inline constexpr const char* kPictureDay = "Dzień: %1";

} // namespace relvo7::history
