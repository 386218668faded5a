// START, STOP and RESET against the relay simulator.
#include <cctype>

#include "MotorCommandCases.h"
#include "PanelIds.h"
#include "PanelTestSupport.h"
#include "PanelTexts.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;

namespace {

// Fixture for single commands; every check of what reached the relay looks only at writes to
// register 237, where each motor command code lands.
class MotorCommands : public SimPanelTest {
protected:
    // quietRelay sets register 221 to 0, so switching remote control on has to come after it;
    // waiting for a visible Start button means the engine has read 221=1 before any test presses a
    // button.
    void connectRemote(int version = 55) {
        startSim(version);
        quietRelay();
        sim->setRegister(221, 1);
        connect();
        ASSERT_TRUE(pumpUntil([&] { return view.visible[id::Start]; }));
    }
    // Each call filters a fresh copy of the link's log, so a later call also sees writes made
    // since the last one.
    std::vector<CountingLink::Write> commandWrites() const {
        std::vector<CountingLink::Write> out;
        for (const auto& w : link.writes())
            if (w.reg == 237) out.push_back(w);
        return out;
    }
};

// The prompt log grows across both presses, so a count of 2 after the Yes proves each press asked
// exactly once and the good write added no message.
TEST_F(MotorCommands, StartAnsweredNoSendsNothingAndYesWritesCode2) {
    connectRemote();
    prompt.answers = {PromptNo};
    EXPECT_EQ(engine().startMotor().outcome, CommandOutcome::Declined);
    EXPECT_TRUE(commandWrites().empty());
    ASSERT_EQ(prompt.asked.size(), 1u);
    const PromptRequest& q = prompt.asked[0].request;
    EXPECT_EQ(q.caption.toStdString(), "Potwierdzenie");
    EXPECT_EQ(q.text.toStdString(), text::kMsgConfirmStart);
    EXPECT_EQ(q.buttons, unsigned(PromptYes | PromptNo));
    EXPECT_EQ(q.defaultButton, PromptNo) << "Enter chooses No";
    EXPECT_EQ(q.icon, PromptIcon::None);

    prompt.answers = {PromptYes};
    const CommandResult r = engine().startMotor();
    EXPECT_EQ(r.outcome, CommandOutcome::Written);
    ASSERT_EQ(commandWrites().size(), 1u);
    EXPECT_EQ(commandWrites()[0].value, 2);
    EXPECT_EQ(prompt.asked.size(), 2u) << "no message after a good write";
}

TEST_F(MotorCommands, StopAsksItsOwnQuestionAndWritesCode0) {
    connectRemote();
    prompt.answers = {PromptYes};
    EXPECT_EQ(engine().stopMotor().outcome, CommandOutcome::Written);
    EXPECT_EQ(prompt.texts()[0], text::kMsgConfirmStop);
    ASSERT_EQ(commandWrites().size(), 1u);
    EXPECT_EQ(commandWrites()[0].value, 0);
}

TEST_F(MotorCommands, RefusedWriteShowsTheErrorOnce) {
    connectRemote();
    // Changed after connecting, so the engine still offers Start while the simulated relay now
    // rejects the write; asked[0] is the confirmation and asked[1] the error.
    sim->setRegister(221, 0); // the relay refuses a remote start now
    prompt.answers = {PromptYes};
    const CommandResult r = engine().startMotor();
    EXPECT_EQ(r.outcome, CommandOutcome::WriteFailed);
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_EQ(prompt.texts()[1], text::kMsgWriteError);
    EXPECT_EQ(prompt.asked[1].request.caption.toStdString(), "Błąd");
    EXPECT_EQ(prompt.asked[1].request.icon, PromptIcon::Warning);
    EXPECT_EQ(commandWrites().size(), 1u) << "not repeated";
}

// Version 21 is the lowest version the table lets reset run on; the empty prompt log shows reset
// never asks.
TEST_F(MotorCommands, ResetWritesCode55WithoutAsking) {
    connectRemote(21);
    EXPECT_EQ(engine().resetFault().outcome, CommandOutcome::Written);
    EXPECT_TRUE(prompt.asked.empty());
    ASSERT_EQ(commandWrites().size(), 1u);
    EXPECT_EQ(commandWrites()[0].value, 55);
}

TEST_F(MotorCommands, ResetOnVersion20HidesItselfAndSendsNothing) {
    connectRemote(20);
    EXPECT_EQ(engine().resetFault().outcome, CommandOutcome::Unavailable);
    EXPECT_TRUE(commandWrites().empty());
    // value_or(true) counts a visibility the engine never set as shown, so only an explicit hide
    // passes.
    EXPECT_FALSE(model.control(id::Reset).visible.value_or(true));
}

TEST_F(MotorCommands, WithoutAConnectionTheButtonsHide) {
    // connect() is never called; the model is set opposite to the expected state first, so the
    // pump is seen changing it, and the empty write log covers every register, not only 237.
    startSim();
    model.setVisible(id::Start, true);
    model.setVisible(id::Stop, true);
    model.setVisible(id::MotorPicture, false);
    EXPECT_EQ(engine().startMotor().outcome, CommandOutcome::Unavailable);
    engine().pump(view);
    EXPECT_FALSE(view.visible[id::Start]);
    EXPECT_FALSE(view.visible[id::Stop]);
    EXPECT_TRUE(view.visible[id::MotorPicture]);
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_TRUE(link.writes().empty());
}

// relvo7ctl's table through the panel: a command it refuses is a button the
// panel does not show; an offered one writes its code once the operator agrees.
class MotorCommandTable : public SimPanelTest,
                          public ::testing::WithParamInterface<relvo7::testing::MotorCommandCase> {};

TEST_P(MotorCommandTable, ButtonShownOnlyWhereTheCommandWorksAndWritesItsCode) {
    const auto& c = GetParam();
    SCOPED_TRACE(relvo7::testing::describe(c));
    const std::string verb = c.verb;
    startSim(c.version);
    quietRelay();
    sim->setRegister(221, c.remote);
    // Stop needs a running motor and reset a tripped protection, so the relay's state afterwards
    // shows whether the code took effect.
    if (verb == "stop") sim->startMotor();
    if (verb == "reset") sim->trip(sim::Protection::OverCurrent);
    connect();
    ASSERT_TRUE(waitCycles(1)); // cycle 1 reads register 221
    engine().pump(view);

    const int button = verb == "start" ? id::Start : verb == "stop" ? id::Stop : id::Reset;
    EXPECT_EQ(view.visible[button], c.offered);
    // Reset rows go on even when hidden, so the version-20 row also checks that pressing reset
    // directly writes nothing.
    if (!c.offered && verb != "reset") return; // a hidden button cannot be pressed

    prompt.answers = {c.confirmed ? PromptYes : PromptNo};
    const CommandResult r = verb == "start" ? engine().startMotor()
                            : verb == "stop" ? engine().stopMotor()
                                             : engine().resetFault();
    // Comparing with a one-element vector checks that exactly one write to 237 happened, carrying
    // the row's code.
    std::vector<int32_t> codes;
    for (const auto& w : link.writes())
        if (w.reg == 237) codes.push_back(w.value);
    if (c.written) {
        EXPECT_EQ(r.outcome, CommandOutcome::Written);
        EXPECT_EQ(codes, std::vector<int32_t>{c.code});
        EXPECT_EQ(sim->registerValue(237), c.code);
    } else {
        EXPECT_NE(r.outcome, CommandOutcome::Written);
        EXPECT_TRUE(codes.empty());
    }
    // The simulated motor itself: start runs it, stop halts it and reset clears the fault only
    // when the code was written.
    const sim::SimStatus after = sim->status();
    if (verb == "start") EXPECT_EQ(after.running, c.written);
    if (verb == "stop") EXPECT_EQ(after.running, !c.written);
    if (verb == "reset") EXPECT_EQ(after.fault, !c.written);
}

INSTANTIATE_TEST_SUITE_P(Relvo7ctlTable, MotorCommandTable, ::testing::ValuesIn(relvo7::testing::kMotorCommandCases),
                         [](const auto& info) {
                             // describe gives e.g. "start version 55 221=1 confirmed"; dropping
                             // every non-alphanumeric character yields
                             // "startversion552211confirmed", a name gtest accepts, and the ten
                             // rows stay distinct.
                             std::string name = relvo7::testing::describe(info.param);
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

} // namespace
