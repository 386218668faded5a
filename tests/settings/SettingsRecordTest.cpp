// The stored form of the settings record: byte layout, defaults, text fields
// and what a damaged value does.
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace relvo7 {
namespace {

using Bytes = std::array<std::byte, kSettingsRecordSize>;

// Encodes into a zero-filled array, so any byte that EncodeSettingsRecord leaves unwritten reads
// as zero in the checks below.
Bytes Encode(const SettingsRecord& r)
{
    Bytes out{};
    EncodeSettingsRecord(r, out);
    return out;
}

// Copies bytes from..from+count-1 as ints, so gtest prints a mismatch as numbers; the range is not
// checked, so from + count must stay within kSettingsRecordSize.
std::vector<int> Slice(const Bytes& b, std::size_t from, std::size_t count)
{
    std::vector<int> v;
    for (std::size_t i = from; i < from + count; ++i)
        v.push_back(int(b[i]));
    return v;
}

TEST(SettingsRecord, DefaultRecordBytes)
{
    // The default record is checked in five regions: words at 0..23, port name text at 24..543,
    // words at 544..583, password text at 584..1103 and words at 1104..1127.
    const Bytes b = Encode(DefaultSettingsRecord());
    const std::vector<int> head = {0x86, 0x94, 0xA8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,
                                   0x01, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x7F};
    EXPECT_EQ(Slice(b, 0, 24), head);
    const std::vector<int> serial = {0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0x02, 0x00, 0x00, 0x00, 0xF4, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(Slice(b, 544, 24), serial);
    // Port name and password empty, options off, graphic style on.
    for (std::size_t i = 24; i < 544; ++i)
        ASSERT_EQ(int(b[i]), 0) << i;
    // The password area is 520 bytes, the same size as the port name area at 24..543.
    for (std::size_t i = 584; i < 1104; ++i)
        ASSERT_EQ(int(b[i]), 0) << i;
    // Four 32-bit flags stored low byte first at 568, 572, 576 and 580; only the word at 576 is 1,
    // the slot GoldenRecord fills from bGraphicStyle.
    EXPECT_EQ(Slice(b, 568, 16), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
    // bAutoConnect, nPasswordScope and the four analog flags are all zero by default, so the
    // default scope is 0.
    EXPECT_EQ(Slice(b, 1104, 24), std::vector<int>(24, 0));
}

TEST(SettingsRecord, ModbusTcpPortNameIsTenCharactersThenZeros)
{
    SettingsRecord r = DefaultSettingsRecord();
    // A longer name first, so the zeros after "Modbus TCP" are really cleared.
    ASSERT_TRUE(AssignSettingsText(r.szPortName, QStringLiteral("a-much-longer-serial-device-name")));
    // Writing the shorter name over the longer one checks that assignment clears the old tail
    // instead of leaving characters behind the new terminator.
    ASSERT_TRUE(AssignSettingsText(r.szPortName, QStringLiteral("Modbus TCP")));
    EXPECT_TRUE(IsModbusTcpPort(r));
    const Bytes b = Encode(r);
    const char16_t* expected = u"Modbus TCP";
    for (int i = 0; i < 10; ++i) {
        // Each UTF-16 unit is stored low byte first at 24 + 2*i; for example, 'M' is 0x004D, so
        // byte 24 is 0x4D and byte 25 is 0.
        EXPECT_EQ(int(b[24 + 2 * i]), int(expected[i] & 0xFF));
        EXPECT_EQ(int(b[25 + 2 * i]), int(expected[i] >> 8));
    }
    // Ten units end at byte 44 (24 + 2*10), and the rest of the field up to 543 must be zero.
    for (std::size_t i = 44; i < 544; ++i)
        ASSERT_EQ(int(b[i]), 0) << i;
}

TEST(SettingsRecord, AllFiveScopeBitsAre0x3E)
{
    std::uint32_t scope = 0;
    for (PasswordScope bit : {PasswordScopeStart, PasswordScopeSettings, PasswordScopeParameters,
                              PasswordScopeConnect, PasswordScopeDatabase})
        scope |= bit;
    // 0x3E sets bits 1 through 5, so bit 0 belongs to none of the five scopes.
    EXPECT_EQ(scope, 0x3Eu);
    EXPECT_EQ(scope, std::uint32_t(PasswordScopeAll));
}

TEST(SettingsRecord, EncodeDecodeRoundTripKeepsEveryField)
{
    SettingsRecord r = DefaultSettingsRecord();
    r.clrBackground = 0x00123456;
    r.clrText = 0x00ABCDEF;
    r.clrParameter = 0x00010203;
    // A negative address must come back as -7 after decoding.
    r.nDeviceAddress = -7;
    r.nTcpPort = 1502;
    r.nIpAddress = 0xC0A80A14;
    AssignSettingsText(r.szPortName, QStringLiteral("ttyUSB3"));
    r.nBaudIndex = 1;
    r.nDataBitsIndex = 2;
    r.nParityIndex = 2;
    r.nStopBitsIndex = 1;
    r.nTimeout = 1234;
    r.nRetries = 9;
    r.bTopMost = r.bAutoStart = r.bPassword = r.bAutoConnect = 1;
    r.bGraphicStyle = 0;
    // Characters outside Latin-1 check that both bytes of each UTF-16 unit survive the round trip.
    AssignSettingsText(r.szPassword, QStringLiteral("Zażółć-Gęślą"));
    // 0x2A sets bits 1, 3 and 5, a subset of PasswordScopeAll, so decoding keeps it as written.
    r.nPasswordScope = 0x2A;
    r.bAnalogTemp1 = r.bAnalogVoltage = 1;
    const Bytes b = Encode(r);
    SettingsRecord back = DefaultSettingsRecord();
    ASSERT_TRUE(DecodeSettingsRecord(b, back));
    // Comparing the re-encoded bytes covers every field in one check, but a pair of fields swapped
    // the same way in both directions would still pass; the golden tests below catch that.
    EXPECT_EQ(Encode(back), b);
    EXPECT_EQ(SettingsText(back.szPassword), QStringLiteral("Zażółć-Gęślą"));
    EXPECT_EQ(back.nDeviceAddress, -7);
}

// A golden record written by offset, with a distinct value in every field:
// encode must give it byte for byte and decode must put each value in its own
// field, so two swapped fields (the same swap on both sides) cannot hide
// behind a round trip.
struct GoldenWord {
    // Byte offset of a 32-bit word in the record, which GoldenBytes writes low byte first.
    std::size_t offset;
    std::uint32_t value;
};
// Each value matches the field that GoldenRecord sets; for example, offset 16 holds 0xC351, which
// is 50001, the TCP port, and offset 12 holds 0xF7, which is 247, the device address.
constexpr GoldenWord kGoldenWords[] = {
    {0, 0x00112233},    {4, 0x00445566},    {8, 0x00778899},    {12, 0x000000F7},   {16, 0x0000C351},
    {20, 0x0A0B0C0D},   {544, 0x00000001},  {548, 0x00000002},  {552, 0x00000004},  {556, 0x00000003},
    {560, 0x00000BB8},  {564, 0x00000007},  {568, 0x00000011},  {572, 0x00000012},  {576, 0x00000013},
    {580, 0x00000014},  {1104, 0x00000015}, {1108, 0x0000002A}, {1112, 0x00000016}, {1116, 0x00000017},
    {1120, 0x00000018}, {1124, 0x00000019},
};
// The 'ż' has a nonzero high byte, so a codec that dropped or swapped the second byte of a unit
// would fail.
constexpr char16_t kGoldenPort[] = u"ttyUSB7-ż";
constexpr char16_t kGoldenPassword[] = u"Hasło-Ω9";

Bytes GoldenBytes()
{
    Bytes b{};
    for (const GoldenWord& w : kGoldenWords)
        for (int i = 0; i < 4; ++i)
            b[w.offset + i] = std::byte((w.value >> (8 * i)) & 0xFF);
    // The view is built from the array's pointer, so it stops at the terminator, and only the
    // characters are written; the bytes after them stay zero from the array's initialisation.
    auto text = [&b](std::size_t offset, std::u16string_view t) {
        for (std::size_t i = 0; i < t.size(); ++i) {
            b[offset + 2 * i] = std::byte(t[i] & 0xFF);
            b[offset + 2 * i + 1] = std::byte(t[i] >> 8);
        }
    };
    text(24, kGoldenPort);
    text(584, kGoldenPassword);
    return b;
}

SettingsRecord GoldenRecord()
{
    // Starting from the defaults and then overriding every field means no default value can pass
    // for a golden one.
    SettingsRecord r = DefaultSettingsRecord();
    r.clrBackground = 0x00112233;
    r.clrText = 0x00445566;
    r.clrParameter = 0x00778899;
    r.nDeviceAddress = 247;
    r.nTcpPort = 50001;
    r.nIpAddress = 0x0A0B0C0D; // 10.11.12.13
    AssignSettingsText(r.szPortName, kGoldenPort);
    r.nBaudIndex = 1;
    r.nDataBitsIndex = 2;
    r.nParityIndex = 4;
    r.nStopBitsIndex = 3;
    r.nTimeout = 3000;
    r.nRetries = 7;
    // Flags get distinct values such as 0x11 rather than 0 or 1, so encode and decode must keep
    // the whole word, not just truth.
    r.bTopMost = 0x11;
    r.bAutoStart = 0x12;
    r.bGraphicStyle = 0x13;
    r.bPassword = 0x14;
    AssignSettingsText(r.szPassword, kGoldenPassword);
    r.bAutoConnect = 0x15;
    r.nPasswordScope = 0x2A;
    r.bAnalogTemp1 = 0x16;
    r.bAnalogTemp2 = 0x17;
    r.bAnalogCurrent = 0x18;
    r.bAnalogVoltage = 0x19;
    return r;
}

TEST(SettingsRecord, GoldenRecordEncodesByteForByte)
{
    const Bytes golden = GoldenBytes();
    const Bytes encoded = Encode(GoldenRecord());
    // ASSERT stops at the first differing byte and reports its offset, which points straight at
    // the misplaced field.
    for (std::size_t i = 0; i < kSettingsRecordSize; ++i)
        ASSERT_EQ(int(encoded[i]), int(golden[i])) << "byte " << i;
}

TEST(SettingsRecord, GoldenRecordDecodesIntoEachField)
{
    // A zero record means a field that decode skips stays zero and fails against the nonzero
    // golden value.
    SettingsRecord r{};
    ASSERT_TRUE(DecodeSettingsRecord(GoldenBytes(), r));
    const SettingsRecord want = GoldenRecord();
    EXPECT_EQ(r.clrBackground, want.clrBackground);
    EXPECT_EQ(r.clrText, want.clrText);
    EXPECT_EQ(r.clrParameter, want.clrParameter);
    EXPECT_EQ(r.nDeviceAddress, want.nDeviceAddress);
    EXPECT_EQ(r.nTcpPort, want.nTcpPort);
    EXPECT_EQ(r.nIpAddress, want.nIpAddress);
    // Texts are compared up to their terminator, so the result does not depend on anything after
    // it.
    EXPECT_EQ(std::u16string_view(r.szPortName, SettingsTextLength(r.szPortName)), kGoldenPort);
    EXPECT_EQ(r.nBaudIndex, want.nBaudIndex);
    EXPECT_EQ(r.nDataBitsIndex, want.nDataBitsIndex);
    EXPECT_EQ(r.nParityIndex, want.nParityIndex);
    EXPECT_EQ(r.nStopBitsIndex, want.nStopBitsIndex);
    EXPECT_EQ(r.nTimeout, want.nTimeout);
    EXPECT_EQ(r.nRetries, want.nRetries);
    EXPECT_EQ(r.bTopMost, want.bTopMost);
    EXPECT_EQ(r.bAutoStart, want.bAutoStart);
    EXPECT_EQ(r.bGraphicStyle, want.bGraphicStyle);
    EXPECT_EQ(r.bPassword, want.bPassword);
    EXPECT_EQ(std::u16string_view(r.szPassword, SettingsTextLength(r.szPassword)), kGoldenPassword);
    EXPECT_EQ(r.bAutoConnect, want.bAutoConnect);
    EXPECT_EQ(r.nPasswordScope, want.nPasswordScope);
    EXPECT_EQ(r.bAnalogTemp1, want.bAnalogTemp1);
    EXPECT_EQ(r.bAnalogTemp2, want.bAnalogTemp2);
    EXPECT_EQ(r.bAnalogCurrent, want.bAnalogCurrent);
    EXPECT_EQ(r.bAnalogVoltage, want.bAnalogVoltage);
}

TEST(SettingsRecord, WrongLengthsAreIgnored)
{
    const Bytes good = Encode(DefaultSettingsRecord());
    // 1127 and 1129 are one byte either side of the valid size; 0 and 4096 cover an empty buffer
    // and a far larger one.
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(1127), std::size_t(1129), std::size_t(4096)}) {
        std::vector<std::byte> bytes(size, std::byte{0x5A});
        // A valid prefix is copied in, so only the length differs from a good record; any surplus
        // bytes are 0x5A.
        std::copy_n(good.begin(), std::min(size, good.size()), bytes.begin());
        SettingsRecord r = DefaultSettingsRecord();
        r.nTimeout = 777; // must survive
        // A rejected buffer must return false and leave the target record as it was, which
        // nTimeout = 777 shows.
        EXPECT_FALSE(DecodeSettingsRecord(bytes, r)) << size;
        EXPECT_EQ(r.nTimeout, 777u) << size;
    }
}

TEST(SettingsRecord, DamagedTextsAndScopeAreMadeSafe)
{
    Bytes b{};
    // All 0xFF gives text fields with no terminator and a scope with bits outside the five.
    b.fill(std::byte{0xFF});
    SettingsRecord r{};
    ASSERT_TRUE(DecodeSettingsRecord(b, r));
    // An unterminated text is cut to kSettingsTextChars - 1 characters, so it still ends with a
    // terminator.
    EXPECT_EQ(SettingsTextLength(r.szPortName), kSettingsTextChars - 1);
    EXPECT_EQ(SettingsTextLength(r.szPassword), kSettingsTextChars - 1);
    // For this input the scope becomes PasswordScopeAll rather than keeping bits that are not
    // defined.
    EXPECT_EQ(r.nPasswordScope, std::uint32_t(PasswordScopeAll));
}

TEST(SettingsRecord, TextAssignmentLimits)
{
    SettingsRecord r = DefaultSettingsRecord();
    // 259 characters is the largest text that fits, leaving room for the terminator.
    EXPECT_TRUE(AssignSettingsText(r.szPassword, QString(259, QLatin1Char('x'))));
    EXPECT_EQ(SettingsTextLength(r.szPassword), 259u);
    // Text that is too long is rejected, and the old contents stay as they were.
    EXPECT_FALSE(AssignSettingsText(r.szPassword, QString(260, QLatin1Char('y'))));
    EXPECT_EQ(SettingsText(r.szPassword), QString(259, QLatin1Char('x'))); // untouched
    // An empty string is accepted and clears the field.
    EXPECT_TRUE(AssignSettingsText(r.szPassword, QString()));
    EXPECT_EQ(SettingsTextLength(r.szPassword), 0u);
}

TEST(SettingsRecord, AnalogButtonsRemoveTheirAlarmBits)
{
    SettingsRecord r = DefaultSettingsRecord();
    EXPECT_EQ(AnalogButtonAlarmBits(r), 0u);
    r.bAnalogTemp1 = 1;
    // Each analog flag maps to a fixed set of alarm bits; Temp1 gives bits 8, 19 and 20.
    EXPECT_EQ(AnalogButtonAlarmBits(r), (1u << 8) | (1u << 19) | (1u << 20));
    r = DefaultSettingsRecord();
    r.bAnalogTemp2 = 1;
    EXPECT_EQ(AnalogButtonAlarmBits(r), (1u << 9) | (1u << 21) | (1u << 22));
    r = DefaultSettingsRecord();
    r.bAnalogCurrent = r.bAnalogVoltage = 1;
    // With both flags set, the result is the OR of the bits for Current and Voltage.
    EXPECT_EQ(AnalogButtonAlarmBits(r), (1u << 25) | (1u << 26));
}

} // namespace
} // namespace relvo7
