// Connecting, identifying, supervising and losing the relay link, against the
// relay simulator over Modbus TCP.
#include "PanelIds.h"
#include "PanelTestSupport.h"
#include "PanelTexts.h"
#include "TextCodec.h"
#include "relvo7link.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;

namespace {

// One identification scenario. reads counts every read of register 217 that the link makes during
// the single ToggleConnection, so it fixes how many passes and retries the engine spends before it
// gives up.
struct IdentifyCase {
    int version;
    bool failReads;   // the version register answers with an exception
    uint32_t retries;
    bool accepted;
    size_t reads;     // reads of register 217
};

class Identification : public SimPanelTest, public ::testing::WithParamInterface<IdentifyCase> {};

// The table expects a single read when the version is accepted at once. It expects five reads when
// an out-of-range version answers each time. With failing reads it expects 5 at nRetries 0 and 15
// at nRetries 3. So a failed read is repeated within a pass, while an answered but refused version
// costs one read per pass.
TEST_P(Identification, AcceptsVersions10To55AfterAtMostFivePasses) {
    const IdentifyCase c = GetParam();
    startSim(c.version);
    if (c.failReads) sim->failRegister(217, 2);
    settings.nRetries = c.retries;
    // The read count and the engine state are checked right after this call, so the whole connect
    // and identification must finish inside ToggleConnection.
    engine().ToggleConnection();

    EXPECT_EQ(link.readsOf(217), c.reads);
    EXPECT_EQ(engine().connected(), c.accepted);
    if (c.accepted) {
        EXPECT_EQ(DeviceVersion.load(), c.version);
        EXPECT_TRUE(prompt.asked.empty());
    } else {
        // A refused relay leaves nothing behind: the version and the polling speed are zero again,
        // as if no connection had been tried.
        EXPECT_EQ(DeviceVersion.load(), 0);
        EXPECT_EQ(PollingSpeed.load(), 0.0f);
        ASSERT_EQ(prompt.asked.size(), 1u);
        EXPECT_EQ(prompt.texts()[0], text::kMsgIdentify);
        EXPECT_EQ(prompt.asked[0].request.caption.toStdString(), text::kCaptionError);
        EXPECT_EQ(TCP_IsOpen(), 0) << "the transport is closed again";
        // The view changes only when the engine is pumped, so the caption and status are read
        // after pump.
        engine().pump(view);
        EXPECT_EQ(view.text(id::Connect), text::kCaptionConnect);
        EXPECT_EQ(view.text(id::StatusLabel), text::kStatusDisconnected);
    }
}

// 10 and 55 are accepted while 9 and 56 are refused, so the accepted range includes both of its
// ends.
INSTANTIATE_TEST_SUITE_P(Versions, Identification,
                         ::testing::Values(IdentifyCase{9, false, 0, false, 5}, IdentifyCase{9, false, 3, false, 5},
                                           IdentifyCase{56, false, 3, false, 5}, IdentifyCase{10, false, 3, true, 1},
                                           IdentifyCase{55, false, 0, true, 1}, IdentifyCase{55, true, 0, false, 5},
                                           IdentifyCase{55, true, 3, false, 15}));

using Connection = SimPanelTest;

TEST_F(Connection, Rs485ModeRefusedByThePortHasItsOwnMessage) {
    // A pseudo-terminal refuses the kernel's RS-485 mode like a USB adapter;
    // the same port without the option connects.
    startSim();
    // The pseudo-terminal path becomes the port name. ASSERT stops the test when no path was made,
    // because an empty name would test a different failure.
    const std::string pty = sim->startRtuPty();
    ASSERT_FALSE(pty.empty());
    // Each byte is widened to one char16_t, which keeps an ASCII device path unchanged.
    settings.szPortName = std::u16string(pty.begin(), pty.end());
    settings.rs485 = true;
    engine().ToggleConnection();
    EXPECT_FALSE(engine().connected());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.texts()[0], text::kMsgComRs485);
    // The refused RS-485 mode leaves the serial port closed, not half open.
    EXPECT_EQ(COM_IsOpen(), 0);
    // Clearing the prompts lets the reconnect below show that the plain serial connect asks
    // nothing.
    prompt.asked.clear();
    settings.rs485 = false;
    connect();
    EXPECT_TRUE(prompt.asked.empty());
    // This toggle disconnects the link that connect() made.
    engine().ToggleConnection();
}

TEST_F(Connection, OnlyTheExactNameSelectsModbusTcp) {
    startSim();
    // A difference only in case, or one trailing space, is enough for the name to be taken as a
    // serial port.
    for (const char16_t* name : {u"modbus tcp", u"Modbus TCP ", u"MODBUS TCP"}) {
        settings.szPortName = name;
        // Cleared for each name, so each pass counts only its own message.
        prompt.asked.clear();
        engine().ToggleConnection();
        EXPECT_FALSE(engine().connected());
        ASSERT_EQ(prompt.asked.size(), 1u);
        // The serial port's message, with the reason Linux gives for it.
        EXPECT_EQ(prompt.texts()[0].rfind(text::kMsgComOpen, 0), 0u) << prompt.texts()[0];
        EXPECT_NE(prompt.texts()[0].find("nie istnieje"), std::string::npos) << prompt.texts()[0];
        EXPECT_NE(prompt.texts()[0].find(toUtf8(name)), std::string::npos) << "names the port: " << prompt.texts()[0];
    }
    // No name reached identification, so register 217 was never read.
    EXPECT_EQ(link.readsOf(217), 0u);
}

TEST_F(Connection, FailedTcpOpenNamesTheAddressAndThePort) {
    settings.szPortName = u"Modbus TCP";
    settings.nIpAddress = 0x7F000001u;
    settings.nTcpPort = 1; // nothing listens there
    settings.nTimeout = 200;
    engine().ToggleConnection();
    EXPECT_FALSE(engine().connected());
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.texts()[0], "Modbus TCP/IP - Nie można podłączyć się do węzła IP:127.0.0.1 (port 1)");
    EXPECT_EQ(TCP_IsOpen(), 0);
}

TEST_F(Connection, WrongOrCancelledPasswordChangesNothingButZeroesTheBlock) {
    startSim();
    settings.bPassword = true;
    settings.nPasswordScope = kPasswordScopeConnect;
    settings.szPassword = u"tajne";
    // The asker hands out a wrong password, then a cancel, then the right one. The two attempts in
    // the loop use up the first two entries.
    std::deque<std::optional<std::u16string>> entries = {u"tajn", std::nullopt, u"tajne"};
    engine().setPasswordAsker([&] {
        auto e = entries.front();
        entries.pop_front();
        return e;
    });
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A non-zero value is written first, so the check below shows that a refused attempt
        // zeroes the block rather than leaving it as it was.
        MeasurementBlock[0].store(123);
        engine().ToggleConnection();
        EXPECT_FALSE(engine().connected());
        EXPECT_EQ(MeasurementBlock[0].load(), 0);
    }
    // No open means the password is checked before any transport is opened, and neither refusal
    // shows a message.
    EXPECT_EQ(link.opens(), 0);
    EXPECT_TRUE(prompt.asked.empty());
    // The third entry is the right password, so this connect succeeds.
    engine().ToggleConnection();
    EXPECT_TRUE(engine().connected());
}

TEST_F(Connection, ConnectAndDisconnectSetTheButtonsAndStatus) {
    startSim(55);
    quietRelay();
    connect();
    EXPECT_EQ(PollingThreadRunning.load(), 1);
    engine().pump(view);
    EXPECT_EQ(view.text(id::Connect), text::kCaptionDisconnect);
    EXPECT_EQ(view.text(id::StatusLabel), text::kStatusConnected);
    EXPECT_TRUE(view.visible[id::Reset]) << "RESET exists from version 21";
    EXPECT_FALSE(view.enabled[id::Settings]);
    EXPECT_TRUE(view.enabled[id::Journal]);
    EXPECT_TRUE(view.graphRunning[id::HeatingGraph]);
    EXPECT_EQ(view.state(id::Activity), picture::ActivityIdle);
    // superviseLink writes the firmware and the speed into the title. Only the prefix is compared,
    // because the speed depends on timing.
    engine().superviseLink();
    engine().pump(view);
    EXPECT_EQ(view.text(id::WindowTitle).rfind("Panel sterowania RELVO-7  -  Firmware[55]  -  Prędkość[", 0), 0u)
        << view.text(id::WindowTitle);

    // The second toggle disconnects: polling stops, the TCP transport closes, and the controls,
    // title and labels go back to their idle state.
    engine().ToggleConnection();
    engine().pump(view);
    EXPECT_EQ(PollingThreadRunning.load(), 0);
    EXPECT_EQ(TCP_IsOpen(), 0);
    EXPECT_EQ(view.text(id::Connect), text::kCaptionConnect);
    EXPECT_EQ(view.text(id::StatusLabel), text::kStatusDisconnected);
    EXPECT_FALSE(view.visible[id::Reset]);
    EXPECT_TRUE(view.enabled[id::Settings]);
    EXPECT_FALSE(view.enabled[id::Journal]);
    EXPECT_FALSE(view.graphRunning[id::HeatingGraph]);
    EXPECT_EQ(view.text(id::WindowTitle), text::kTitleBase);
    EXPECT_EQ(view.text(id::PhaseCurrent1), text::kNoValue);
}

TEST_F(Connection, ResetButtonStaysHiddenBelowVersion21) {
    startSim(20);
    quietRelay();
    connect();
    engine().pump(view);
    // No visibility change was made, and the model's value is false rather than unset, since
    // value_or(true) would give true for unset. So the button is hidden from the start and never
    // shown.
    EXPECT_EQ(view.visibilityChanges.count(id::Reset), 0u);
    EXPECT_FALSE(model.control(id::Reset).visible.value_or(true));
}

// Six ticks without a good read: no values, one lost-link row and the status
// say so; polling that succeeds again removes the row and brings them back.
TEST_F(Connection, WatchdogAddsTheLinkRowOnceAndPollingRemovesIt) {
    startSim(55);
    quietRelay();
    settings.nTimeout = 200; // several failed reads fit in the silence
    connect();
    // Waiting for a good read first makes the Activity picture good before the silence starts.
    ASSERT_TRUE(pumpUntil([] { return LastReadOk.load() == 1; }));
    engine().superviseLink();
    engine().pump(view);
    EXPECT_EQ(view.state(id::Activity), picture::ActivityGood);
    // The single superviseLink call above moved the connection clock on by one second.
    EXPECT_EQ(view.text(id::ConnectionClock), "00 : 00 : 01");

    sim->silenceFor(5000);
    // The supervision ticks are counted only once a read has really failed.
    ASSERT_TRUE(pumpUntil([] { return LastReadOk.load() == 0; }));
    // Five ticks without a good read show the failing picture but add no row yet.
    for (int tick = 1; tick <= 5; ++tick) {
        engine().superviseLink();
        engine().pump(view);
        EXPECT_TRUE(view.rows.empty()) << "tick " << tick;
    }
    EXPECT_EQ(view.state(id::Activity), picture::ActivityFailing);
    engine().superviseLink(); // the sixth
    engine().superviseLink(); // and a seventh adds nothing
    engine().pump(view);
    ASSERT_EQ(view.rows.size(), 1u);
    EXPECT_EQ(view.rows[0].itemData, 16);
    EXPECT_EQ(view.rows[0].name, text::kLinkLostRow);
    EXPECT_EQ(view.rows[0].value, "");
    EXPECT_EQ(view.rows[0].time, "09:05:03");
    EXPECT_EQ(view.state(id::LedFault), 1);
    EXPECT_EQ(AlarmMask.load(), 0x10000u);
    EXPECT_EQ(view.text(id::PhaseCurrent1), text::kNoValue);
    EXPECT_EQ(view.text(id::StatusLabel), text::kStatusNoReply);
    EXPECT_TRUE(pumpUntil([] { return PollingSpeed.load() == 0.0f; }))
        << "a second without a register read gives a speed of 0";

    // The silence lasts 5000 ms, so reads recover well inside the 15000 ms wait, and the polling
    // then removes the row.
    ASSERT_TRUE(pumpUntil([&] { return view.rows.empty(); }, 15000)) << "the row goes once reads succeed";
    EXPECT_EQ(AlarmMask.load() & 0x10000u, 0u);
    engine().superviseLink();
    engine().pump(view);
    EXPECT_EQ(view.text(id::StatusLabel), text::kStatusConnected);
}

TEST_F(Connection, ConnectionClockRestartsAfterADay) {
    startSim(55);
    quietRelay();
    connect();
    // 86400 one-second ticks make 24 hours, and the clock wraps to zero instead of showing 24 : 00
    // : 00.
    for (int s = 0; s < 86400; ++s) engine().superviseLink();
    engine().pump(view);
    EXPECT_EQ(view.text(id::ConnectionClock), "00 : 00 : 00");
}

TEST_F(Connection, LostTcpConnectionDisconnectsThenTellsTheOperator) {
    startSim(55);
    quietRelay();
    connect();
    // Two poll cycles and the connected status make sure the link is live before the relay stops.
    ASSERT_TRUE(waitCycles(2));
    ASSERT_TRUE(waitText(id::StatusLabel, text::kStatusConnected));
    std::string statusUnderMessage, captionUnderMessage;
    // The hook runs while the message is shown, so it captures the status and the button caption
    // at that moment.
    prompt.onAsk = [&](const PromptRequest&) {
        statusUnderMessage = view.text(id::StatusLabel);
        captionUnderMessage = view.text(id::Connect);
    };
    // Stopping the simulator closes its TCP connections, and the polling sees this as a lost link.
    sim->stop();
    ASSERT_TRUE(pumpUntil([&] { return !prompt.asked.empty(); }, 15000));
    EXPECT_EQ(statusUnderMessage, text::kStatusDisconnected) << "the panel is idle before the message shows";
    EXPECT_EQ(captionUnderMessage, text::kCaptionConnect);
    ASSERT_EQ(prompt.asked.size(), 1u);
    EXPECT_EQ(prompt.texts()[0], "Połączenie zostało zerwane!");
    EXPECT_EQ(prompt.asked[0].request.caption.toStdString(), "UWAGA");
    EXPECT_EQ(prompt.asked[0].request.icon, PromptIcon::Error);
    EXPECT_FALSE(prompt.asked[0].connected) << "the message follows the disconnect";
    EXPECT_EQ(PollingThreadRunning.load(), 0);
    engine().pump(view);
    EXPECT_EQ(view.text(id::StatusLabel), text::kStatusDisconnected);
}

} // namespace
