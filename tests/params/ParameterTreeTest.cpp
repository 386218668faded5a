// The tree of a software version: shape, order, alternatives, the version
// register, and the factory restore.
#include "ParameterTree.h"
#include "ParameterTexts.h"
#include "ScriptedPrompt.h"

#include <gtest/gtest.h>

using namespace relvo7;
using namespace relvo7::params;

namespace {

// Rows with equal counts build the same shape: 10 and 12, 13 and 19, and 21, 55 and 4000000000.
// Version 20 has a shape of its own, and no version above 21 in this table adds groups or items.
TEST(ParameterTree, ShapeOfEachVersionFamily)
{
    const struct {
        unsigned version;
        int groups, items, last;
    } cases[] = {{10, 16, 69, 218}, {12, 16, 69, 218}, {13, 17, 72, 221}, {19, 17, 72, 221},
                 {20, 19, 80, 229}, {21, 20, 81, 230}, {55, 20, 81, 230}, {4000000000u, 20, 81, 230}};
    for (const auto& c : cases) {
        const ParameterTree tree = BuildParameterTree(c.version);
        EXPECT_EQ(tree.GetPropertyCount(), c.groups) << c.version;
        EXPECT_EQ(tree.itemCount(), c.items) << c.version;
        // Walked by index, the registers run 150.. last without a gap.
        int expected = 150;
        // Walking groups and then items by index must give 150, 151, ... without a gap. So the
        // item count equals last minus 149, e.g. 230 - 149 = 81 for version 21.
        for (int i = 0; i < tree.GetPropertyCount(); ++i)
            for (int j = 0; j < tree.GetProperty(i).GetSubItemsCount(); ++j)
                EXPECT_EQ(tree.GetProperty(i).GetSubItem(j).GetRegister(), expected++) << c.version;
        EXPECT_EQ(expected - 1, c.last) << c.version;
    }
}

// Group names repeat (indexes 1 and 13 share one), so groups can only be told apart by index. Only
// group 0 starts expanded. findItem looks items up by register, and the check on 192 confirms that
// non-ASCII description text is kept intact.
TEST(ParameterTree, GroupsKeepCatalogueNamesAndOnlyTheFirstIsOpen)
{
    const ParameterTree tree = BuildParameterTree(21);
    EXPECT_EQ(tree.GetProperty(0).name(), QString::fromUtf8("Przekładniki prądowe (PP)"));
    EXPECT_EQ(tree.GetProperty(1).name(), QString::fromUtf8("Różne"));
    EXPECT_EQ(tree.GetProperty(13).name(), QString::fromUtf8("Różne"));
    EXPECT_EQ(tree.GetProperty(19).name(), QString::fromUtf8("Kontrola stanu stycznika zewnętrznego"));
    for (int i = 0; i < tree.GetPropertyCount(); ++i)
        EXPECT_EQ(tree.GetProperty(i).initiallyExpanded(), i == 0) << i;
    EXPECT_EQ(tree.findItem(150)->displayedName(), QString::fromUtf8("[150] tPt : Stosowany PP"));
    EXPECT_EQ(tree.findItem(192)->description().contains(QString::fromUtf8("кΩ")), true);
}

TEST(ParameterTree, VersionAlternativesAndTheStepItem)
{
    // Records the refusal messages of the edits below, so they need no answer.
    ScriptedPrompt prompt;
    ScopedPrompt scope(prompt);
    ParameterTree v12 = BuildParameterTree(12);
    ParameterTree v13 = BuildParameterTree(13);
    // The same register behaves differently across versions: 156 accepts 0.1 only in version 12,
    // and 171, 170 and 204 differ in default or maximum. The step check of 201 also holds in
    // version 12, which has no item 219.
    EXPECT_TRUE(v12.findItem(156)->OnUpdateValue(QStringLiteral("0.1")));
    EXPECT_FALSE(v13.findItem(156)->OnUpdateValue(QStringLiteral("0.1")));
    EXPECT_EQ(v12.findItem(171)->defaultValue().integer, 2);
    EXPECT_EQ(v13.findItem(171)->defaultValue().integer, 5);
    EXPECT_EQ(v12.findItem(170)->maximum(), 75);
    EXPECT_EQ(v13.findItem(170)->maximum(), 90);
    EXPECT_EQ(v12.findItem(204)->defaultValue().integer, 0);
    EXPECT_EQ(v13.findItem(204)->defaultValue().integer, 1);
    EXPECT_FALSE(v12.findItem(201)->OnUpdateValue(QStringLiteral("7")));
    EXPECT_EQ(v12.findItem(219), nullptr);
}

TEST(ParameterTree, DisabledItemsAndTheVersionRegister)
{
    ParameterTree v20 = BuildParameterTree(20);
    ParameterTree v21 = BuildParameterTree(21);
    // Register 211 is disabled up to version 20 and enabled from 21, while 207 to 210, 212 and 217
    // stay disabled in 21.
    EXPECT_FALSE(v20.findItem(211)->IsEnabled());
    EXPECT_TRUE(v21.findItem(211)->IsEnabled());
    for (int reg : {207, 208, 209, 210, 212, 217})
        EXPECT_FALSE(v21.findItem(reg)->IsEnabled()) << reg;

    ParameterTree v34 = BuildParameterTree(34);
    // Register 217 holds the version the tree was built for, as its value and as its only allowed
    // value.
    const CValueMinMaxSubProp* version = v34.findItem(217);
    EXPECT_EQ(version->FormatProperty(), QStringLiteral("34"));
    EXPECT_EQ(version->rangeLine(), QStringLiteral("[34 - 34] : [34]"));
}

// A restore puts factory values into the panel, not into the relay: every
// value it changes is marked, so a write of changed parameters sends it and
// closing asks about it. Values already at their factory value stay unmarked.
TEST(ParameterTree, FactoryRestoreMarksWhatItChanges)
{
    // The scripted answers are No for the first restore and Yes for the second.
    ScriptedPrompt prompt({PromptNo, PromptYes});
    ScopedPrompt scope(prompt);
    ParameterTree tree = BuildParameterTree(21);
    // setRegisterValue sets a value from a register number without marking it, as a read does.
    // That is why changedCount counts only 152 at first.
    tree.findItem(151)->setRegisterValue(300);        // as read from the relay
    tree.findItem(155)->setRegisterValue(55);         // one decimal: 5.5
    tree.findItem(217)->setRegisterValue(55);         // the relay's version
    tree.findItem(152)->SetChanged(true, false);      // marked, value already factory

    EXPECT_FALSE(RestoreFactorySettings(tree));       // No: nothing happens
    EXPECT_EQ(tree.findItem(151)->value().integer, 300);
    EXPECT_EQ(tree.changedCount(), 1);

    // Yes brings 151 back to 100, 155 to 4.0 and 217 to 21, the version the tree was built for.
    // Each item it changes is marked, and 152 keeps the mark it had, which gives 4 in all.
    EXPECT_TRUE(RestoreFactorySettings(tree));
    EXPECT_EQ(tree.findItem(151)->value().integer, 100);
    EXPECT_EQ(tree.findItem(155)->FormatProperty(), QStringLiteral("4.0"));
    EXPECT_EQ(tree.findItem(217)->value().integer, 21);
    for (int reg : {151, 155, 217, 152})
        EXPECT_TRUE(tree.findItem(reg)->IsChanged()) << reg;
    EXPECT_EQ(tree.changedCount(), 4);
    EXPECT_TRUE(tree.HasUnsavedChanges());

    // The restore question defaults to No.
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf16(texts::kFactoryQuestion));
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(prompt.shown()[0].defaultButton, PromptNo);
}

} // namespace
