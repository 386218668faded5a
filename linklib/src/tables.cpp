// The relay's alarm and measurement tables and the version constants.
// Texts are UTF-16 literals; "AU\u0427" ends in a Cyrillic Che, "M\u03A9" holds a Greek
// capital omega, rows 25 and 26 of the measurement table use an en dash.
#include "relvo7link.h"

// The header's 16-bit text type: char16_t literals on Linux, wide ones on Windows.
#ifdef _WIN32
#define TEXT16(s) L##s
#else
// Pasting u onto the literal makes a char16_t string. For example, TEXT16("A") becomes u"A", a
// two-unit array holding 'A' and the terminating zero. On Windows the L prefix gives wchar_t,
// which is also 16 bits there, so the tables below keep a 16-bit element type on both systems.
#define TEXT16(s) u##s
#endif

extern "C" {

// The four version numbers are plain constants inside the extern "C" block, so they have C
// language linkage. Callers read them as they stand, and nothing in this file combines or checks
// them.
const uint32_t dll_nVerDll = 31;
const uint32_t dll_nVerDevAdr = 217;
const uint32_t dll_nVerMinor = 10;
const uint32_t dll_nVerMajor = 55;

// Row i is bit i of the relay's alarm word: {nValueAdr, nDivider, pszUnit, pszCode, pszText}.
const _tagSTRUCT_ERR_INFO dll_nErrInfo[RELVO7_ERR_INFO_COUNT] = {
    {300, 10, TEXT16("A"), TEXT16("Ai^"), TEXT16("Zabezpieczenie nadprądowe fazowe")},
    {301, 0, TEXT16(""), TEXT16("Adt"), TEXT16("Zabezpieczenie przed przeciążeniem termicznym")},
    {302, 10, TEXT16("A"), TEXT16("Ai_"), TEXT16("Zabezpieczenie ziemnozwarciowe")},
    {303, 0, TEXT16("%"), TEXT16("AiO"), TEXT16("Zabezpieczenie przed przekroczeniem krotności")},
    {304, 10, TEXT16("A"), TEXT16("Aio"), TEXT16("Zabezpieczenie przed niezrównoważeniem składowej przeciwnej")},
    {305, 10, TEXT16("A"), TEXT16("Ai="), TEXT16("Zabezpieczenie przed minimalnym prądem fazowym")},
    {306, 10, TEXT16("A"), TEXT16("APP"), TEXT16("Wydłużony rozruch")},
    {307, 10, TEXT16("A"), TEXT16("APb"), TEXT16("Zablokowanie wirnika")},
    {308, 0, TEXT16("*C"), TEXT16("At1"), TEXT16("Temperatura czujnika 1")},
    {309, 0, TEXT16("*C"), TEXT16("At2"), TEXT16("Temperatura czujnika 2")},
    {310, 0, TEXT16(""), TEXT16("AUЧ"), TEXT16("Zabezpieczenie przed nieprawidłową kolejnością faz")},
    {311, 10, TEXT16("A"), TEXT16("ACo"), TEXT16("Prąd przy odłączonym przekaźniku")},
    {312, 0, TEXT16("V"), TEXT16("AU="), TEXT16("Minimalne napięcie liniowe")},
    {313, 0, TEXT16("V"), TEXT16("AU^"), TEXT16("Maksymalne napięcie liniowe")},
    {314, 0, TEXT16("V"), TEXT16("AU*"), TEXT16("Asymetria")},
    {315, 10, TEXT16("MΩ"), TEXT16("Ari"), TEXT16("Izolacja uzwojeń")},
    {0, 0, TEXT16(""), TEXT16("Adu"), TEXT16("Zdalne sterowanie")},
    {0, 0, TEXT16(""), TEXT16("EAd"), TEXT16("Zatrzymanie silnika bez ponownego rozruchu")},
    {0, 0, TEXT16(""), TEXT16("EOd"), TEXT16("Zatrzymanie silnika z ponownym rozruchem")},
    {0, 0, TEXT16(""), TEXT16("ES1"), TEXT16("Zwarcie czujnika 1")},
    {0, 0, TEXT16(""), TEXT16("EO1"), TEXT16("Przerwanie czujnika 1")},
    {0, 0, TEXT16(""), TEXT16("ES2"), TEXT16("Zwarcie czujnika 2")},
    {0, 0, TEXT16(""), TEXT16("EO2"), TEXT16("Przerwanie czujnika 2")},
    {0, 0, TEXT16(""), TEXT16("EiU"), TEXT16("Zanik fazy")},
    {0, 0, TEXT16(""), TEXT16("EEP"), TEXT16("Eeprom uszkodzony")},
    {325, 10, TEXT16("mA"), TEXT16("AAi"), TEXT16("Analogowy 0-20 mA prądu")},
    {326, 10, TEXT16("V"), TEXT16("AAU"), TEXT16("Napięcie analogowe 0-10 V")},
    {0, 0, TEXT16(""), TEXT16("---"), TEXT16("---")},
    {0, 0, TEXT16(""), TEXT16("---"), TEXT16("---")},
    {0, 0, TEXT16(""), TEXT16("---"), TEXT16("---")},
    {0, 0, TEXT16(""), TEXT16("---"), TEXT16("---")},
    {0, 0, TEXT16(""), TEXT16("ind"), TEXT16("Rozruch nie nastąpi")},
};

// Row r is value r of every measurement block and sample: {nDivider, pszCode, pszUnit, pszText}.
const _tagSTRUCT_MEASURE_INFO dll_nMeasureInfo[RELVO7_MEASURE_INFO_COUNT] = {
    {10, TEXT16("iF1"), TEXT16("A"), TEXT16("Wartość skuteczna prądu fazowego F1")},
    {10, TEXT16("iF2"), TEXT16("A"), TEXT16("Wartość skuteczna prądu fazowego F2")},
    {10, TEXT16("iF3"), TEXT16("A"), TEXT16("Wartość skuteczna prądu fazowego F3")},
    {10, TEXT16("iF0"), TEXT16("A"), TEXT16("Składowa zerowa prądu")},
    {10, TEXT16("iS1"), TEXT16("A"), TEXT16("Wartość średnia prądu F1")},
    {10, TEXT16("iS2"), TEXT16("A"), TEXT16("Wartość średnia prądu F2")},
    {10, TEXT16("iS3"), TEXT16("A"), TEXT16("Wartość średnia prądu F3")},
    {10, TEXT16("in1"), TEXT16("A"), TEXT16("Największa wartość średniego prądu F1")},
    {10, TEXT16("in2"), TEXT16("A"), TEXT16("Największa wartość średniego prądu F2")},
    {10, TEXT16("in3"), TEXT16("A"), TEXT16("Największa wartość średniego prądu F3")},
    {10, TEXT16("iPU"), TEXT16("A"), TEXT16("Prąd rozruchowy silnika")},
    {10, TEXT16("iPE"), TEXT16("A"), TEXT16("Prąd przeciążeniowy (średni dla wszystkich faz)")},
    {1, TEXT16("tPU"), TEXT16("s"), TEXT16("Czas rozruchu")},
    {10, TEXT16("ioP"), TEXT16("A"), TEXT16("Składowa przeciwna prądu")},
    {1, TEXT16("UF1"), TEXT16("V"), TEXT16("Wartość skuteczna napięcia fazowego F1")},
    {1, TEXT16("UF2"), TEXT16("V"), TEXT16("Wartość skuteczna napięcia fazowego F2")},
    {1, TEXT16("UF3"), TEXT16("V"), TEXT16("Wartość skuteczna napięcia fazowego F3")},
    {1, TEXT16("UL1"), TEXT16("V"), TEXT16("Wartość skuteczna napięcia liniowego AB")},
    {1, TEXT16("UL2"), TEXT16("V"), TEXT16("Wartość skuteczna napięcia liniowego BC")},
    {1, TEXT16("UL3"), TEXT16("V"), TEXT16("Wartość skuteczna napięcia liniowego CA")},
    {1, TEXT16("UPP"), TEXT16("V"), TEXT16("Napięcie składowej zgodnej")},
    {1, TEXT16("UoP"), TEXT16("V"), TEXT16("Napięcie składowej przeciwnej")},
    {1, TEXT16("UnP"), TEXT16("V"), TEXT16("Napięcie składowej zerowej")},
    {1, TEXT16("dt1"), TEXT16("*C"), TEXT16("Temperatura czujnika 1")},
    {1, TEXT16("dt2"), TEXT16("*C"), TEXT16("Temperatura czujnika 2")},
    {10, TEXT16("ini"), TEXT16("mA"), TEXT16("Wejście analogowe – prądowe")},
    {10, TEXT16("inU"), TEXT16("V"), TEXT16("Wejście analogowe – napięciowe")},
    {1, TEXT16("Str"), TEXT16("h"), TEXT16("Licznik czasu pracy urządzenia")},
    {10, TEXT16("FFF"), TEXT16("Hz"), TEXT16("Częstotliwość sieci")},
    {1, TEXT16("tOP"), TEXT16("s"), TEXT16("Czas pracy do odłączenia na skutek przeciążenia")},
    {1, TEXT16("tAP"), TEXT16("s"), TEXT16("Czas do zakończenia opóźnienia SPZ")},
    {1, TEXT16("ttP"), TEXT16("s"), TEXT16("Czas oczekiwania po odłączeniu na skutek przeciążenia")},
    {10, TEXT16("rid"), TEXT16("MΩ"), TEXT16("Rezystancja izolacji")},
    {1, TEXT16(""), TEXT16("%"), TEXT16("Grzanie")},
    {100, TEXT16(""), TEXT16("kVA"), TEXT16("Moc całkowita")},
    {100, TEXT16(""), TEXT16("kW"), TEXT16("Moc aktywna")},
    {100, TEXT16(""), TEXT16("kVAr"), TEXT16("Moc reaktywna")},
    {100, TEXT16(""), TEXT16("kVA"), TEXT16("Faza 1 Moc całkowita")},
    {100, TEXT16(""), TEXT16("kVA"), TEXT16("Faza 2 Moc całkowita")},
    {100, TEXT16(""), TEXT16("kVA"), TEXT16("Faza 3 Moc całkowita")},
    {100, TEXT16(""), TEXT16("kW"), TEXT16("Faza 1 Moc czynna")},
    {100, TEXT16(""), TEXT16("kW"), TEXT16("Faza 2 Moc czynna")},
    {100, TEXT16(""), TEXT16("kW"), TEXT16("Faza 3 Moc czynna")},
    {100, TEXT16(""), TEXT16("kVAr"), TEXT16("Faza 1 Moc bierna")},
    {100, TEXT16(""), TEXT16("kVAr"), TEXT16("Faza 2 Moc bierna")},
    {100, TEXT16(""), TEXT16("kVAr"), TEXT16("Faza 3 Moc bierna")},
    {100, TEXT16(""), TEXT16(""), TEXT16("Faza 1 Cosinus fi")},
    {100, TEXT16(""), TEXT16(""), TEXT16("Faza 2 Cosinus fi")},
    {100, TEXT16(""), TEXT16(""), TEXT16("Faza 3 Cosinus fi")},
};

}  // extern "C"
