/*
 * Builds the default settings record, converts it to and from its stored form of 1128
 * little-endian bytes, and offers small helpers over it: bounded UTF-16 text fields, the Modbus
 * TCP port test, resetting out-of-range link values, and the alarm mask for analog inputs used as
 * buttons. Encoding and decoding share one field walk, VisitFields, so both always use the same
 * order. Each word takes 4 bytes and each text 520, which matches the struct offsets asserted in
 * the header.
 */
#include "SettingsRecord.h"

#include "core/LinkLimits.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace relvo7 {

SettingsRecord DefaultSettingsRecord()
{
    SettingsRecord r;
    // Zeroing every byte, padding included, leaves both text fields as empty strings and every
    // field not set below at 0.
    std::memset(&r, 0, sizeof r);
    // Worked value: red 134 = 0x86, green 148 = 0x94, blue 168 = 0xA8 gives 0x00A89486.
    r.clrBackground = MakeColorRef(134, 148, 168);
    r.clrText = MakeColorRef(0, 0, 0);
    r.clrParameter = MakeColorRef(0, 0, 255);
    r.nDeviceAddress = 1;
    r.nTcpPort = 502;
    r.nIpAddress = 0x7F000001; // 127.0.0.1
    r.nBaudIndex = 0;          // 9600 bit/s
    r.nDataBitsIndex = 3;      // 8 bits
    r.nParityIndex = 0;        // none
    r.nStopBitsIndex = 2;      // 2 stop bits
    r.nTimeout = 500;
    r.nRetries = 3;
    // 1 selects the program's own colours (the three above), not the desktop's.
    r.bGraphicStyle = 1;
    return r;
}

namespace {

// Walks the record's fields in stored order; every field is a 32-bit word or
// a text of 260 UTF-16 units, so two visitors cover the whole layout.
template <class Rec, class Word, class Text>
void VisitFields(Rec& r, Word word, Text text)
{
    // The calls must follow the offsets asserted in SettingsRecord.h: 22 words × 4 = 88 bytes plus
    // 2 texts × 520 = 1040 bytes makes exactly kSettingsRecordSize. A field added to the struct
    // needs a call here in offset order, or both pointer walks stop short of the buffer's end.
    word(r.clrBackground);
    word(r.clrText);
    word(r.clrParameter);
    word(r.nDeviceAddress);
    word(r.nTcpPort);
    word(r.nIpAddress);
    text(r.szPortName);
    word(r.nBaudIndex);
    word(r.nDataBitsIndex);
    word(r.nParityIndex);
    word(r.nStopBitsIndex);
    word(r.nTimeout);
    word(r.nRetries);
    word(r.bTopMost);
    word(r.bAutoStart);
    word(r.bGraphicStyle);
    word(r.bPassword);
    text(r.szPassword);
    word(r.bAutoConnect);
    word(r.nPasswordScope);
    word(r.bAnalogTemp1);
    word(r.bAnalogTemp2);
    word(r.bAnalogCurrent);
    word(r.bAnalogVoltage);
}

// Byte i takes bits 8i to 8i+7, so 0x7F000001 is written as 01 00 00 7F on any host.
void PutLe32(std::byte* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::byte((v >> (8 * i)) & 0xFF);
}

// Inverse of PutLe32: bytes 01 00 00 7F read back as 0x7F000001.
std::uint32_t GetLe32(const std::byte* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

} // namespace

// The span's fixed extent makes the caller supply exactly 1128 bytes. The walk advances p with no
// bounds check and fills every one of them.
void EncodeSettingsRecord(const SettingsRecord& record, std::span<std::byte, kSettingsRecordSize> out)
{
    std::byte* p = out.data();
    VisitFields(
        record,
        [&](auto v) {
            // Signed fields convert modulo 2^32, so an address of -1 is stored as FF FF FF FF.
            PutLe32(p, std::uint32_t(v));
            p += 4;
        },
        [&](const char16_t (&t)[kSettingsTextChars]) {
            // All 260 units are written, zeros after the terminator included, each as its low byte
            // followed by its high byte.
            for (char16_t c : t) {
                p[0] = std::byte(c & 0xFF);
                p[1] = std::byte(c >> 8);
                p += 2;
            }
        });
}

// Decodes into a local record and copies it out only at the end, so a failed length check leaves
// the caller's record as it was.
bool DecodeSettingsRecord(std::span<const std::byte> bytes, SettingsRecord& record)
{
    // This check is what keeps the unchecked pointer walk below inside `bytes`.
    if (bytes.size() != kSettingsRecordSize)
        return false;
    SettingsRecord r;
    const std::byte* p = bytes.data();
    VisitFields(
        r,
        [&]<class T>(T& v) {
            // The generic lambda converts back to each field's own type; for the signed fields
            // 0xFFFFFFFF becomes -1.
            v = T(GetLe32(p));
            p += 4;
        },
        [&](char16_t (&t)[kSettingsTextChars]) {
            for (char16_t& c : t) {
                c = char16_t(std::uint16_t(p[0]) | (std::uint16_t(p[1]) << 8));
                p += 2;
            }
            t[kSettingsTextChars - 1] = 0; // a stored text always ends within its places
        });
    // Example: a stored 0xFF keeps only 0x3E, and a stored 0x41 becomes 0.
    r.nPasswordScope &= PasswordScopeAll;
    record = r;
    return true;
}

// The length is the index of the first zero, or 260 when the field holds none.
std::size_t SettingsTextLength(const char16_t (&field)[kSettingsTextChars])
{
    return std::u16string_view(field, std::find(field, field + kSettingsTextChars, u'\0') - field).size();
}

bool AssignSettingsText(char16_t (&field)[kSettingsTextChars], std::u16string_view text)
{
    // A text of 260 or more units leaves no place for the terminator. An embedded zero would make
    // the stored text shorter than the one given. In both cases the field is left untouched.
    if (text.size() >= kSettingsTextChars || text.find(u'\0') != std::u16string_view::npos)
        return false;
    // Clearing all places first keeps the tail zero, so the encoded bytes never carry what an
    // earlier, longer text left behind.
    std::fill(std::begin(field), std::end(field), u'\0');
    std::copy(text.begin(), text.end(), field);
    return true;
}

bool IsModbusTcpPort(const SettingsRecord& record)
{
    // Exact, case-sensitive comparison of the text up to its first zero, so "modbus tcp" or a
    // trailing space selects a serial port instead.
    return std::u16string_view(record.szPortName, SettingsTextLength(record.szPortName)) == kModbusTcpPortName;
}

// Each check uses a range test from core/LinkLimits.h. The entries come in the order address, TCP
// port, time-out, and the vector is empty when all three are in range.
std::vector<UnworkableValue> ReplaceUnworkableValues(SettingsRecord& record)
{
    const SettingsRecord defaults = DefaultSettingsRecord();
    std::vector<UnworkableValue> replaced;
    if (!IsDeviceAddress(record.nDeviceAddress)) {
        // Both values widen to int64, so a 32-bit unsigned port or time-out keeps its full stored
        // value in the report.
        replaced.push_back({UnworkableValue::DeviceAddress, record.nDeviceAddress, defaults.nDeviceAddress});
        record.nDeviceAddress = defaults.nDeviceAddress;
    }
    if (!IsTcpPort(record.nTcpPort)) {
        replaced.push_back({UnworkableValue::TcpPort, record.nTcpPort, defaults.nTcpPort});
        record.nTcpPort = defaults.nTcpPort;
    }
    if (!IsIoTimeout(record.nTimeout)) {
        replaced.push_back({UnworkableValue::Timeout, record.nTimeout, defaults.nTimeout});
        record.nTimeout = defaults.nTimeout;
    }
    return replaced;
}

std::uint32_t AnalogButtonAlarmBits(const SettingsRecord& record)
{
    // Each enabled input adds its bits, and all four off gives 0. With only current and voltage
    // on, the result is (1 << 25) | (1 << 26) = 0x06000000.
    std::uint32_t bits = 0;
    if (record.bAnalogTemp1)
        bits |= (1u << 8) | (1u << 19) | (1u << 20); // At1, ES1, EO1
    if (record.bAnalogTemp2)
        bits |= (1u << 9) | (1u << 21) | (1u << 22); // At2, ES2, EO2
    if (record.bAnalogCurrent)
        bits |= 1u << 25; // AAi
    if (record.bAnalogVoltage)
        bits |= 1u << 26; // AAU
    return bits;
}

} // namespace relvo7
