/*
 * Holds only compile-time texts for the panel window: captions, group headings, buttons, table
 * columns, messages and the power choices. Each is an inline constexpr pointer, so every file that
 * includes this header shares one object whose address and text cannot change. The texts are raw
 * UTF-8 bytes: a Polish letter such as Ą takes two bytes, so "PRĄD" is five bytes long. A reader
 * must decode the bytes as UTF-8 before showing them.
 */
#pragma once
// Every caption, heading and fixed text of the panel window (UTF-8). The
// value formats and idle texts the engine writes are in PanelTexts.h.

namespace relvo7::panel::ui {

inline constexpr const char* kGroupRelayState = "STAN RELVO:";
inline constexpr const char* kCaptionTmlpp = "TMLPP";
inline constexpr const char* kCaptionFunctionRelay = "Przekaźnik funkcyjny";
inline constexpr const char* kCaptionMotorRelay = "Przekaźnik silnika";
inline constexpr const char* kGroupRelayMode = "Tryb pracy przekaźnika funkcyjnego:";
inline constexpr const char* kModeSignalling = "przekaźnik sygnalizacji";
inline constexpr const char* kModeTimer = "przekaźnik czasowy";
inline constexpr const char* kModeStarDelta = "gwiazda/trójkąt";
inline constexpr const char* kGroupFault = "STAN AWARII RELVO:";
inline constexpr const char* kCaptionHeating = "Grzanie:";
inline constexpr const char* kCaptionHeatingScale = "x 5 s";
inline constexpr const char* kGroupCurrent = "PRĄD (Amper)";
inline constexpr const char* kGroupPhaseCurrents = "Skuteczne wartości fazowych prądów";
inline constexpr const char* kCaptionPhase1 = "Faza 1:";
inline constexpr const char* kCaptionPhase3 = "Faza 3:";
inline constexpr const char* kGroupNegativeCurrent = "Składowa przeciwna prądu";
inline constexpr const char* kGroupZeroCurrent = "Składowa zerowa prądu";
inline constexpr const char* kCaptionAverageCurrent = "Wartość średnia prądu:";
inline constexpr const char* kCaptionMax = "max.:";
inline constexpr const char* kCaptionPeriod = "za okres:";
inline constexpr const char* kCaptionStartingCurrent = "Prąd rozruchowy silnika:";
inline constexpr const char* kCaptionOverloadCurrent = "Prąd przeciążeniowy";
inline constexpr const char* kGroupVoltage = "NAPIĘCIE (Volt)";
inline constexpr const char* kGroupPhaseVoltages = "Skuteczne wartości napięć fazowych";
inline constexpr const char* kGroupLineVoltages = "Skuteczne wartości napięć liniowych:";
inline constexpr const char* kCaptionAB = "AB:";
inline constexpr const char* kCaptionBC = "BC:";
inline constexpr const char* kCaptionCA = "CA:";
inline constexpr const char* kGroupNegativeVoltage = "Napięcie składowej przeciwnej:";
inline constexpr const char* kCaptionPositiveVoltage = "Napięcie składowej zgodnej:";
inline constexpr const char* kCaptionZeroVoltage = "Napięcie składowej zerowej";
inline constexpr const char* kGroupTime = "CZAS (sekundy)";
inline constexpr const char* kGroupRestartTime = "Czas do SPZ";
inline constexpr const char* kCaptionStartingTime = "Czas rozruchu:";
inline constexpr const char* kCaptionOverloadTripTime = "Czas do odłączenia na skutek przeciążenia:";
inline constexpr const char* kCaptionOverloadWaitTime = "Czas oczekiwania po odłączeniu na skutek przeciążenia:";
inline constexpr const char* kGroupPowers = "MOCE:";
inline constexpr const char* kGroupExtra = "DODATKOWE PARAMETRY";
inline constexpr const char* kCaptionTemperature1 = "Temperatura czujnika 1:";
inline constexpr const char* kCaptionTemperature2 = "Temperatura czujnika 2:";
// The dash between the words is an en dash, three bytes in UTF-8, not an ASCII hyphen, so a search
// for the text typed with a plain hyphen will not find it.
inline constexpr const char* kCaptionAnalogCurrent = "Wejście analogowe – prądowe:";
inline constexpr const char* kCaptionAnalogVoltage = "Wejście analogowe – napięciowe:";
inline constexpr const char* kCaptionFrequency = "Częstotliwość sieci:";
inline constexpr const char* kCaptionInsulation = "Rezystancja izolacji:";
inline constexpr const char* kGroupMotor = "SILNIK";
inline constexpr const char* kGroupLink = "STAN KOMUNIKACJI Z RELVO:";
inline constexpr const char* kCaptionActivity = "Aktywność:";
inline constexpr const char* kCaptionStatus = "Stan:";
inline constexpr const char* kCaptionSpeed = "Prędkość:";
inline constexpr const char* kCaptionConnectionTime = "Czas podłączenia:";
// Hours, minutes and seconds as two digits each, joined by a colon with a space on each side:
// twelve characters in all.
inline constexpr const char* kIdleConnectionClock = "00 : 00 : 00";
inline constexpr const char* kCaptionAddress = "Adres RELVO:";
inline constexpr const char* kButtonDatabase = "Baza danych";
inline constexpr const char* kButtonSettings = "Ustawienia";
inline constexpr const char* kButtonParameters = "Parametry RELVO";
inline constexpr const char* kButtonJournal = "Dziennik awarii RELVO";
inline constexpr const char* kButtonAbout = "O programie...";
inline constexpr const char* kButtonExit = "Zakończ";
inline constexpr const char* kTemplateDegrees = "0 *С";
inline constexpr const char* kTemplatePercent = "0 %";
inline constexpr const char* kColumnName = "Nazwa";
// A column heading made of three hash signs, taken as it stands; neither printf nor "%1"-style
// filling treats these characters as a place holder.
inline constexpr const char* kColumnCode = "###";
inline constexpr const char* kColumnValue = "Wartość";
inline constexpr const char* kColumnTime = "Czas";
// A printf-style format, unlike the "%1" status text below: %d takes an int and %% prints one
// percent sign, so the value 40 gives "Grzanie: - 40%".
inline constexpr const char* kFmtHeatingTooltip = "Grzanie: - %d%%";
// A question that goes with the kCaptionCloseConnected title; its text asks whether to end the
// program and drop the live connection to the relay.
inline constexpr const char* kMsgCloseConnected = "Uwaga: RELVO jest podłączony, czy na pewno chcesz zakończyć i zerwać połączenie?";
inline constexpr const char* kCaptionCloseConnected = "Uwaga";
inline constexpr const char* kCaptionPhase2 = "Faza 2:";
// The status while the panel connects again by itself ("Automatyczne podłączenie").
inline constexpr const char* kStatusRetryIn = "Próba za %1 s";
// Unlike kStatusRetryIn above, it has no "%1" place holder and is shown as it stands.
inline constexpr const char* kStatusRetrying = "Łączenie...";
// A fixed sentence with no place holder, shown as it stands.
inline constexpr const char* kTrayLinkLost = "Połączenie zostało zerwane! Panel łączy się ponownie.";

// The 15 power quantities of the combo boxes 1154 to 1156, in choice order.
inline constexpr const char* kPowerChoices[] = {
    "Moc całkowita",
    "Moc aktywna",
    "Moc reaktywna",
    "Faza 1 Moc całkowita",
    "Faza 2 Moc całkowita",
    "Faza 3 Moc całkowita",
    "Faza 1 Moc aktywna",
    "Faza 2 Moc aktywna",
    "Faza 3 Moc aktywna",
    "Faza 1 Moc reaktywna",
    "Faza 2 Moc reaktywna",
    "Faza 3 Moc reaktywna",
    "Faza 1 Cosinus fi",
    "Faza 2 Cosinus fi",
    "Faza 3 Cosinus fi",
};
// Must equal the number of entries in kPowerChoices (15). Adding or removing a choice means
// changing both, or code that relies on this number walks past the array or stops short of it.
inline constexpr int kPowerChoiceCount = 15;

// Profile values of the three power choices.
inline constexpr const char* kPowerProfileNames[] = {"pow1", "pow2", "pow3"};

} // namespace relvo7::panel::ui
