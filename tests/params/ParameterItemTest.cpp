// The parameter item: conversions to and from register numbers, the texts it
// shows, and the edit check with its three messages.
#include "ParameterItem.h"
#include "ParameterTexts.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

using namespace relvo7;
using namespace relvo7::params;

namespace {

// Builds an integer item whose name text and description are fixed, so that each edit case below
// differs only in register, default, minimum and maximum.
CValueMinMaxSubProp integerItem(int reg, int def, int min, int max)
{
    return CValueMinMaxSubProp(reg, ItemValue::ofInteger(def), min, max, QStringLiteral("abc : Nazwa"), QString());
}

// Sends every tenth from 0 to 6000 register units (0.0 to 600.0) through RegisterToValue as a
// one-decimal value and back through ValueToRegister. Each number must come back unchanged, so
// float rounding in neither direction may lose a tenth.
TEST(ItemConversions, EveryTenthUpTo600RoundTrips)
{
    for (int tenths = 0; tenths <= 6000; ++tenths) {
        const ItemValue v = RegisterToValue(ItemKind::OneDecimal, tenths);
        ASSERT_EQ(ValueToRegister(v), tenths) << tenths;
    }
}

// The expected numbers show the rule: a decimal is rounded to hundredths and then the hundredths
// digit is dropped. So 4.596 becomes 4.60 and then 46, while 4.57 and 4.56 both give 45. An
// integer goes through as it is, negative included, and a value of the other kind gives 0.
TEST(ItemConversions, MoreDecimalsAreRoundedToHundredthsThenCut)
{
    const struct {
        float value;
        int32_t reg;
    } cases[] = {{4.57f, 45}, {4.56f, 45}, {4.5f, 45}, {0.4f, 4}, {4.0f, 40}, {4.596f, 46}, {10.0f, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(ValueToRegister(ItemValue::ofDecimal(c.value)), c.reg) << c.value;
    EXPECT_EQ(ValueToRegister(ItemValue::ofInteger(-9)), -9);
    EXPECT_FLOAT_EQ(RegisterToValue(ItemKind::OneDecimal, 37).decimal, 3.7f);
    EXPECT_EQ(ValueToRegister(ItemValue::other()), 0);
}

// LeadingInteger skips leading spaces, reads an optional sign and digits, and stops at the first
// other character: " 7x" gives 7 and "3.9" gives 3. Text with no digits gives 0. Numbers past the
// int32 range clamp to its maximum or minimum instead of wrapping.
TEST(ItemConversions, LeadingIntegerOfATyped)
{
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"12", 12}, {"-9", -9}, {"+5", 5}, {" 7x", 7}, {"abc", 0}, {"", 0},
                 {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {"3.9", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(QString::fromUtf8(c.text)), c.value) << c.text;
}

// displayedName puts the register in brackets before the name text. rangeLine writes the limits
// and, in the last bracket, the value the item was built with, all in FormatProperty's format. The
// decimal item's limits are given as tenths (8 and 90), so they show as 0.8 and 9.0. An item of
// the other kind formats as an error marker and has an empty range line.
TEST(ItemTexts, NameRangeLineAndFormat)
{
    CValueMinMaxSubProp item(150, ItemValue::ofInteger(0), 0, 1, QString::fromUtf8("tPt : Stosowany PP"),
                             QStringLiteral("opis"));
    EXPECT_EQ(item.displayedName(), QString::fromUtf8("[150] tPt : Stosowany PP"));
    EXPECT_EQ(item.rangeLine(), QStringLiteral("[0 - 1] : [0]"));
    EXPECT_EQ(item.FormatProperty(), QStringLiteral("0"));

    CValueMinMaxSubProp decimal(155, ItemValue::ofDecimal(4.0f), 8, 90, QStringLiteral("i^S"), QString());
    EXPECT_EQ(decimal.FormatProperty(), QStringLiteral("4.0"));
    EXPECT_EQ(decimal.rangeLine(), QStringLiteral("[0.8 - 9.0] : [4.0]"));

    CValueMinMaxSubProp odd(1, ItemValue::other(), 0, 1, QStringLiteral("x"), QString());
    EXPECT_EQ(odd.FormatProperty(), QStringLiteral("***err***"));
    EXPECT_EQ(odd.rangeLine(), QString());
}

// One row of the integer edit table. reg and the limits build the item, and typed is the text
// given to OnUpdateValue. stored stays the default whenever the edit is refused.
struct EditCase {
    int reg, def, min, max;
    const char* typed;
    bool accepted;
    const char* message; // expected text, or nullptr when accepted
    int stored;          // the value after the edit
};

// Register 201 adds a step of 5 to its check. A value off the step (7, 23) or text that is no
// number gets the message with the step, while 25, on the step but above 20, gets the plain range
// message. Unlike LeadingInteger, the edit needs the whole text to be one integer. Surrounding
// spaces and a plus sign are allowed, but "3x", "4,5" and an overlong number are refused rather
// than cut or clamped.
TEST(ItemEdit, IntegerRangesAndTheStepOfRegister201)
{
    const QString step = QString::fromUtf16(texts::kRangeStepText);
    const EditCase cases[] = {
        {201, 10, 0, 20, "0", true, nullptr, 0},
        {201, 10, 0, 20, "5", true, nullptr, 5},
        {201, 0, 0, 20, "10", true, nullptr, 10},
        {201, 10, 0, 20, "15", true, nullptr, 15},
        {201, 10, 0, 20, "20", true, nullptr, 20},
        {201, 10, 0, 20, "7", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", 10},
        {201, 10, 0, 20, "25", false, "Wartość powinna znajdować się w przedziale od 0 do 20.", 10},
        {201, 10, 0, 20, "23", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", 10},
        {151, 100, 20, 800, "19", false, "Wartość powinna znajdować się w przedziale od 20 do 800.", 100},
        {151, 100, 20, 800, "801", false, "Wartość powinna znajdować się w przedziale od 20 do 800.", 100},
        {151, 100, 20, 800, "20", true, nullptr, 20},
        {151, 100, 20, 800, "800", true, nullptr, 800},
        {194, 0, -9, 9, "-9", true, nullptr, -9},
        {194, 5, -9, 9, " +3 ", true, nullptr, 3},
        // Text that is no whole number is refused, never read as 0, also
        // where 0 is in range (register 201 with its step message).
        {194, 5, -9, 9, "abc", false, "Wartość powinna znajdować się w przedziale od -9 do 9.", 5},
        {194, 5, -9, 9, "", false, "Wartość powinna znajdować się w przedziale od -9 do 9.", 5},
        {194, 5, -9, 9, "-", false, "Wartość powinna znajdować się w przedziale od -9 do 9.", 5},
        {194, 5, -9, 9, "3x", false, "Wartość powinna znajdować się w przedziale od -9 do 9.", 5},
        {194, 5, -9, 9, "4,5", false, "Wartość powinna znajdować się w przedziale od -9 do 9.", 5},
        {201, 10, 0, 20, "abc", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", 10},
        {201, 10, 0, 20, "5.0", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", 10},
        {151, 100, 20, 800, "abc", false, "Wartość powinna znajdować się w przedziale od 20 do 800.", 100},
        {151, 100, 20, 800, "99999999999", false, "Wartość powinna znajdować się w przedziale od 20 do 800.", 100},
    };
    // A fresh prompt and item for each case keep the recorded messages, the stored value and the
    // mark tied to this case alone.
    for (const EditCase& c : cases) {
        ScriptedPrompt prompt;
        ScopedPrompt scope(prompt);
        CValueMinMaxSubProp item = integerItem(c.reg, c.def, c.min, c.max);
        EXPECT_EQ(item.OnUpdateValue(QString::fromUtf8(c.typed)), c.accepted) << c.reg << " " << c.typed;
        EXPECT_EQ(item.value().integer, c.stored) << c.typed;
        // The change mark follows acceptance exactly: a refused edit leaves the item unmarked.
        EXPECT_EQ(item.IsChanged(), c.accepted) << c.typed;
        if (c.message) {
            // ASSERT ends the case on a wrong count, so the [0] accesses below never index an
            // empty list.
            ASSERT_EQ(prompt.shown().size(), 1) << c.typed;
            EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf8(c.message));
            // Every refusal uses the same fixed caption and offers only an OK button.
            EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("CPL_RELVO7"));
            EXPECT_EQ(prompt.shown()[0].buttons, unsigned(PromptOk));
        } else {
            EXPECT_TRUE(prompt.shown().isEmpty()) << c.typed;
        }
    }
    // Ties the step text constant to the step messages compared above.
    EXPECT_TRUE(step.endsWith(QStringLiteral("z odstępem 5.")));
}

// Item 155 holds one decimal between 0.8 and 9.0 and starts at 4.0. Each refusal leaves 4.0 shown
// and brings the one range message with its limits in one-decimal form. "9.04" is refused although
// cutting to tenths would give 9.0, and "4,57" is accepted as 4.5. So the limits are checked
// before the value is cut.
TEST(ItemEdit, OneDecimalBounds)
{
    const struct {
        const char* typed;
        bool accepted;
        const char* shown; // FormatProperty afterwards
    } cases[] = {
        {"0.7", false, "4.0"}, {"9.1", false, "4.0"}, {"0.8", true, "0.8"}, {"9", true, "9.0"},
        {"9.04", false, "4.0"},
        // The decimal comma is the separator Polish users type.
        {"4,5", true, "4.5"}, {" 0,8 ", true, "0.8"}, {",9", true, "0.9"}, {"5,", true, "5.0"},
        {"0,7", false, "4.0"}, {"4,57", true, "4.5"},
        // Anything else is no number: refused, not read as its leading part or 0.
        {"4,5,1", false, "4.0"}, {"4.5,1", false, "4.0"}, {"abc", false, "4.0"}, {"", false, "4.0"},
        {",", false, "4.0"}, {"nan", false, "4.0"}, {"inf", false, "4.0"}, {"8e-1", false, "4.0"},
        {" 2.5 s", false, "4.0"}, {"1e99", false, "4.0"}, {"99999999999999999999999999999999999999999", false, "4.0"},
    };
    // Each case rebuilds the item, so every comparison starts from 4.0 and an unmarked state.
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        ScopedPrompt scope(prompt);
        CValueMinMaxSubProp item(155, ItemValue::ofDecimal(4.0f), 8, 90, QStringLiteral("i^S"), QString());
        EXPECT_EQ(item.OnUpdateValue(QString::fromUtf8(c.typed)), c.accepted) << c.typed;
        EXPECT_EQ(item.FormatProperty(), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(item.IsChanged(), c.accepted) << c.typed;
        // Only refusals have their message checked, and all of them share one text.
        if (!c.accepted) {
            ASSERT_EQ(prompt.shown().size(), 1) << c.typed;
            EXPECT_EQ(prompt.shown()[0].text,
                      QString::fromUtf8("Wartość powinna znajdować się w przedziale od 0.8 do 9.0."));
        }
    }
}

// Typing exactly the text FormatProperty shows is accepted without a mark, while "4", the same
// number written another way, is marked. The decision is made on the text, not on the number.
TEST(ItemEdit, TheTextShownIsAcceptedWithoutAMark)
{
    ScriptedPrompt prompt;
    ScopedPrompt scope(prompt);
    CValueMinMaxSubProp item(155, ItemValue::ofDecimal(4.0f), 8, 90, QStringLiteral("i^S"), QString());
    EXPECT_TRUE(item.OnUpdateValue(QStringLiteral("4.0")));
    EXPECT_FALSE(item.IsChanged());
    // "4" is another text for the same number: accepted and marked, as the grid does.
    EXPECT_TRUE(item.OnUpdateValue(QStringLiteral("4")));
    EXPECT_TRUE(item.IsChanged());
}

// What the row shows is what the relay and the file get: 4.57 is kept as 4.5.
TEST(ItemEdit, AnAcceptedDecimalIsKeptAsTheTenthsItIsWrittenAs)
{
    ScriptedPrompt prompt;
    ScopedPrompt scope(prompt);
    CValueMinMaxSubProp item(155, ItemValue::ofDecimal(4.0f), 8, 90, QStringLiteral("i^S"), QString());
    // The accepted 4.57 is stored as 45 tenths, so the shown text and registerValue agree,
    // following the same hundredths-then-cut rule as ValueToRegister.
    EXPECT_TRUE(item.OnUpdateValue(QStringLiteral("4.57")));
    EXPECT_EQ(item.FormatProperty(), QStringLiteral("4.5"));
    EXPECT_EQ(item.registerValue(), 45);
}

// The grid may ask the item again while its message box runs its own loop:
// the second call neither shows a second message nor stores anything.
class ReenteringPrompt final : public Prompt {
public:
    // Set by the test before the edit, so the nested call reaches the very item whose message is
    // being shown.
    CValueMinMaxSubProp* item = nullptr;
    // The test expects 1, which proves the nested refusal showed no message of its own.
    int asked = 0;
    bool innerResult = false;
    // On the first ask only, edits the same item again with 801, outside 20..800, while the outer
    // check is still inside its message.
    PromptButton ask(const PromptRequest&) override
    {
        ++asked;
        if (asked == 1)
            innerResult = item->OnUpdateValue(QStringLiteral("801"));
        return PromptOk;
    }
};

// The outer "19" is refused with one message. The nested "801" returns true yet stores nothing and
// sets no mark. Once the outer call returns, inMessage is false again, so later edits are checked
// normally.
TEST(ItemEdit, ASecondCheckWhileTheMessageIsUpDoesNothing)
{
    ReenteringPrompt prompt;
    ScopedPrompt scope(prompt);
    CValueMinMaxSubProp item = integerItem(151, 100, 20, 800);
    prompt.item = &item;
    EXPECT_FALSE(item.OnUpdateValue(QStringLiteral("19")));
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_TRUE(prompt.innerResult);
    EXPECT_FALSE(item.inMessage());
    EXPECT_EQ(item.value().integer, 100);
    EXPECT_FALSE(item.IsChanged());
}

// The first argument of SetChanged sets the mark in both calls. The second argument alone decides
// whether the hook runs, and the hook receives the item itself.
TEST(ItemMarks, SetChangedRedrawsOnlyWhenAsked)
{
    CValueMinMaxSubProp item = integerItem(151, 100, 20, 800);
    int redraws = 0;
    item.setRedrawHook([&](const CValueMinMaxSubProp& i) {
        EXPECT_EQ(&i, &item);
        ++redraws;
    });
    item.SetChanged(true, false);
    EXPECT_TRUE(item.IsChanged());
    EXPECT_EQ(redraws, 0);
    item.SetChanged(false, true);
    EXPECT_FALSE(item.IsChanged());
    EXPECT_EQ(redraws, 1);
}

} // namespace
