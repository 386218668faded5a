// The panel window's rules that need no window.
#include "ClosingSequence.h"
#include "HeatingTooltip.h"
#include "PanelColours.h"
#include "PanelScroll.h"
#include "PowerChoices.h"
#include "SharedState.h"
#include "settings/ShellTestFixture.h"

#include <gtest/gtest.h>

namespace relvo7::panel::ui {
namespace {

// Only 0 to 14, the fifteen list entries, are kept; anything else, negative or far too large,
// becomes -1, no selection.
TEST(PowerChoice, StoredIndexOutsideTheListLeavesTheBoxUnselected) {
    const std::pair<int, int> cases[] = {{0, 0}, {7, 7}, {14, 14}, {15, -1}, {-1, -1}, {-2, -1}, {1000000, -1}};
    for (auto [stored, shown] : cases) EXPECT_EQ(restoredPowerChoice(stored), shown) << stored;
}

// Runs on the shell fixture, whose profile starts with no power choices, as the first check shows.
class PowerChoiceProfile : public test::ShellTest {};

TEST_F(PowerChoiceProfile, SavedChoicesComeBackAndMissingOnesAreZero) {
    // Keys never saved load as 0, not -1.
    EXPECT_EQ(loadPowerChoices(), (PowerChoices{0, 0, 0}));
    ASSERT_TRUE(savePowerChoices({14, -1, 3}));
    // The choices live under pow1 to pow3, and -1 is written as it is.
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow1"), 99), 14);
    EXPECT_EQ(LoadProfileInt(QStringLiteral("pow2"), 99), -1);
    EXPECT_EQ(loadPowerChoices(), (PowerChoices{14, -1, 3}));
}

// In these rows one pixel is one percent: the result is 130 − (y − 40 − 4), so y 124 gives 130 −
// 80 = 50, and y 40 gives an unclamped 134.
TEST(HeatingTooltip, LevelUnderTheMouse) {
    // Graph 130 px high at panel y 40: 100 % lies 30 px below its top edge.
    EXPECT_EQ(heatingTooltipPercent(130, 40, 40 + 30 + 4), 100);
    EXPECT_EQ(heatingTooltipPercent(130, 40, 40 + 130 + 4), 0);
    EXPECT_EQ(heatingTooltipPercent(130, 40, 40 + 80 + 4), 50);
    EXPECT_EQ(heatingTooltipPercent(130, 40, 40), 134); // above the 100 % line
    EXPECT_EQ(heatingTooltipText(50), "Grzanie: - 50%");
}

// Heights of 30 and 0 leave no span below the 30 px offset of the scale; the result must be 0.
TEST(HeatingTooltip, GraphWithoutRoomForItsScaleGivesZeroNotACrash) {
    EXPECT_EQ(heatingTooltipPercent(30, 0, 10), 0);
    EXPECT_EQ(heatingTooltipPercent(0, 0, 10), 0);
}

// Scrolling is on only when the content exceeds the viewport; the maximum is the hidden part and
// the step a tenth of it: 1200 − 900 = 300 gives 30.
TEST(Scrolling, HiddenPartAndTenthSteps) {
    EXPECT_FALSE(scrollAxis(1200, 1200).enabled);
    EXPECT_FALSE(scrollAxis(1200, 1400).enabled);
    const ScrollAxis a = scrollAxis(1200, 900);
    EXPECT_TRUE(a.enabled);
    EXPECT_EQ(a.maximum, 300);
    EXPECT_EQ(a.step, 30);
    EXPECT_EQ(scrollStep(a, 0, 1), 30);
    EXPECT_EQ(scrollStep(a, 290, 1), 300); // never beyond the end
    EXPECT_EQ(scrollStep(a, 10, -1), 0);   // nor before the start
    // 1200 − 1195 = 5 gives a tenth of 0, which is raised to 1.
    EXPECT_EQ(scrollAxis(1200, 1195).step, 1); // a sliver still moves
}

// Style 1 takes all three colours from the record; style 0 takes the desktop colours, text also
// for values, yet the list keeps the record's background and parameter colours.
TEST(Colours, StyleChoosesProfileOrDesktopColoursButTheListKeepsTheProfiles) {
    SettingsRecord r = DefaultSettingsRecord();
    r.clrBackground = MakeColorRef(10, 20, 30);
    r.clrText = MakeColorRef(40, 50, 60);
    r.clrParameter = MakeColorRef(70, 80, 90);
    const QColor face(200, 200, 200), text(1, 2, 3);

    r.bGraphicStyle = 1;
    PanelColours c = panelColoursFor(r, face, text);
    EXPECT_EQ(c.background, QColor(10, 20, 30));
    EXPECT_EQ(c.text, QColor(40, 50, 60));
    EXPECT_EQ(c.values, QColor(70, 80, 90));

    r.bGraphicStyle = 0;
    c = panelColoursFor(r, face, text);
    EXPECT_EQ(c.background, face);
    EXPECT_EQ(c.text, text);
    EXPECT_EQ(c.values, text);
    EXPECT_EQ(c.listBackground, QColor(10, 20, 30));
    EXPECT_EQ(c.listText, QColor(70, 80, 90));
}

// The closing sequence with its steps recorded in order.
class Closing : public ::testing::Test {
protected:
    // All four running flags start at 1 so each test sees the sequence clear them; every action
    // records its name, and disconnect also drops PanelConnected.
    void SetUp() override {
        PanelConnected.store(0);
        for (auto* f : {&JournalRunning, &PollingThreadRunning, &RecordingThreadRunning, &ParametersThreadRunning})
            f->store(1);
        actions.stopRecording = [this] { steps.push_back("stop recording"); };
        actions.disconnect = [this] {
            steps.push_back("disconnect");
            PanelConnected.store(0);
        };
        actions.release = [this] { steps.push_back("release"); };
        actions.savePowerChoices = [this] { steps.push_back("save"); };
    }
    // The flags are process-wide, so they are reset after each test.
    void TearDown() override {
        PanelConnected.store(0);
        for (auto* f : {&JournalRunning, &PollingThreadRunning, &RecordingThreadRunning, &ParametersThreadRunning})
            f->store(0);
    }
    bool flagsCleared() const {
        return JournalRunning.load() == 0 && PollingThreadRunning.load() == 0 && RecordingThreadRunning.load() == 0 &&
               ParametersThreadRunning.load() == 0;
    }
    ScriptedPrompt prompt;
    ClosingActions actions;
    std::vector<std::string> steps;
};

// Disconnected: no question and no disconnect step; stop, release and save still run in that
// order.
TEST_F(Closing, DisconnectedClosesWithoutAQuestion) {
    EXPECT_EQ(RunClosingSequence(prompt, actions), ClosingOutcome::Closed);
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_EQ(steps, (std::vector<std::string>{"stop recording", "release", "save"}));
    EXPECT_TRUE(flagsCleared());
}

// No cancels the sequence before any step runs, leaving every flag as it was.
TEST_F(Closing, ConnectedAndRefusedRunsOnWithTheRecordingUntouched) {
    PanelConnected.store(1);
    prompt.addAnswer(PromptNo);
    EXPECT_EQ(RunClosingSequence(prompt, actions), ClosingOutcome::Refused);
    ASSERT_EQ(prompt.shown().size(), 1);
    const PromptRequest q = prompt.shown().front();
    EXPECT_EQ(q.caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(q.text, QStringLiteral("Uwaga: RELVO jest podłączony, czy na pewno chcesz zakończyć i zerwać połączenie?"));
    EXPECT_EQ(q.icon, PromptIcon::Warning);
    EXPECT_EQ(q.buttons, unsigned(PromptYes | PromptNo));
    EXPECT_TRUE(steps.empty()) << "answered No: the recording goes on";
    EXPECT_EQ(PanelConnected.load(), 1);
    EXPECT_EQ(PollingThreadRunning.load(), 1); // nothing else was stopped
}

// Yes puts the disconnect between stopping the recording and releasing.
TEST_F(Closing, ConnectedAndConfirmedStopsTheRecordingThenDisconnects) {
    PanelConnected.store(1);
    prompt.addAnswer(PromptYes);
    EXPECT_EQ(RunClosingSequence(prompt, actions), ClosingOutcome::Closed);
    EXPECT_EQ(steps, (std::vector<std::string>{"stop recording", "disconnect", "release", "save"}));
    EXPECT_TRUE(flagsCleared());
}

// A null save action is skipped rather than called; the other steps still run.
TEST_F(Closing, WithoutASaveActionNothingIsSaved) {
    actions.savePowerChoices = nullptr; // the demo run
    EXPECT_EQ(RunClosingSequence(prompt, actions), ClosingOutcome::Closed);
    EXPECT_EQ(steps, (std::vector<std::string>{"stop recording", "release"}));
}

} // namespace
} // namespace relvo7::panel::ui
