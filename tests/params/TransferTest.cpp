// Reading and writing the relay's parameters against the simulated relay:
// register order, attempts, the per-register question and its three answers,
// progress positions, the worker thread and the restart.
#include "ParameterTexts.h"
#include "TransferTestSupport.h"

using namespace relvo7;
using namespace relvo7::params;
using namespace relvo7::params::testing;

namespace {

// Every family is read, over RTU too for version 20. A full read makes one transaction per item,
// copies each register into its item and clears every mark, including the one set on 151
// beforehand. It asks nothing when all reads succeed.
TEST(TransferRead, ReadsEveryItemOfEachVersionFamily)
{
    const struct {
        int version;
        bool rtu;
        int groups, items;
    } cases[] = {{12, false, 16, 69}, {20, false, 19, 80}, {55, false, 20, 81}, {20, true, 19, 80}};
    for (const auto& c : cases) {
        SimRelay relay(c.version, c.rtu);
        ASSERT_TRUE(relay.opened) << c.version;
        // These differ from the factory values, so a read that left items at their defaults would
        // fail. 57 also checks the one-decimal conversion.
        relay.sim->setRegister(151, 250);
        relay.sim->setRegister(155, 57); // 5.7
        ParameterTree tree = BuildParameterTree(static_cast<unsigned>(c.version));
        tree.findItem(151)->SetChanged(true, false);
        CountingLink link;
        RecordingObserver observer;

        EXPECT_EQ(ReadAllParameters(tree, link, fixedSettings(3), observer), TransferEnd::Completed);
        EXPECT_EQ(tree.itemCount(), c.items);
        EXPECT_EQ(static_cast<int>(link.calls().size()), c.items) << "one transaction per register";
        // The progress positions must match fullPass for this version's group count.
        EXPECT_EQ(observer.positions(), fullPass(c.groups));
        tree.forEachItem([&](const CValueMinMaxSubProp& item) {
            EXPECT_EQ(item.registerValue(), relay.sim->registerValue(item.GetRegister()))
                << c.version << " register " << item.GetRegister();
        });
        EXPECT_EQ(tree.findItem(151)->value().integer, 250);
        EXPECT_EQ(tree.findItem(155)->FormatProperty(), QStringLiteral("5.7"));
        // Register 217 comes back from the relay holding its version.
        EXPECT_EQ(tree.findItem(217)->value().integer, c.version);
        EXPECT_FALSE(tree.HasUnsavedChanges());
        EXPECT_TRUE(observer.prompt.shown().isEmpty());
    }
}

TEST(TransferRead, NegativeCorrectionRoundTrips)
{
    SimRelay relay(55);
    ASSERT_TRUE(relay.opened);
    // 0xFFF7 is -9 as a 16-bit two's complement pattern, so the read must show -9 and not 65527.
    relay.sim->setRegister(194, 0xFFF7);
    ParameterTree tree = BuildParameterTree(55);
    CountingLink link;
    RecordingObserver observer;
    ReadAllParameters(tree, link, fixedSettings(1), observer);
    EXPECT_EQ(tree.findItem(194)->FormatProperty(), QStringLiteral("-9"));

    // Written back as -9: the relay holds the same pattern; 0.4 goes out as 4.
    relay.sim->setRegister(194, 0);
    relay.sim->setRegister(218, 7);
    tree.findItem(194)->SetChanged(true, false);
    // setValue with decimal 0.4 goes out as register 4, by the same hundredths-then-cut rule.
    tree.findItem(218)->setValue(ItemValue::ofDecimal(0.4f));
    tree.findItem(218)->SetChanged(true, false);
    // Calling WriteAllParameters directly asks no confirmation question, so no prompt answers are
    // scripted here.
    EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(1), true, observer), TransferEnd::Completed);
    EXPECT_EQ(relay.sim->registerValue(194), 0xFFF7);
    EXPECT_EQ(relay.sim->registerValue(218), 4);
}

// With the simulated relay silent, each register is tried the configured number of times before
// the question. A setting of 0 still makes one try.
TEST(TransferRead, EveryRegisterCostsItsAttemptsBeforeTheQuestion)
{
    const struct {
        uint32_t attempts;
        int calls;
    } cases[] = {{3, 3}, {1, 1}, {0, 1}};
    for (const auto& c : cases) {
        SimRelay relay(55, false, 40);
        ASSERT_TRUE(relay.opened);
        relay.sim->silenceFor(5000);
        ParameterTree tree = BuildParameterTree(55);
        CountingLink link;
        // Continue after the first register, Cancel at the second.
        RecordingObserver observer({PromptContinue, PromptCancel});
        EXPECT_EQ(ReadAllParameters(tree, link, fixedSettings(c.attempts), observer), TransferEnd::Cancelled);
        EXPECT_EQ(link.callsOf(150), c.calls) << c.attempts;
        EXPECT_EQ(link.callsOf(151), c.calls) << c.attempts;
        // Only 150 and 151 are attempted, so no register is touched after Cancel.
        EXPECT_EQ(static_cast<int>(link.calls().size()), 2 * c.calls);
        EXPECT_EQ(observer.prompt.shown().size(), 2);
    }
}

TEST(TransferRead, TryAgainContinueAndCancel)
{
    SimRelay relay(55);
    ASSERT_TRUE(relay.opened);
    // Register 160 answers Modbus exception 4 on every try.
    relay.sim->failRegister(160, 4); // group 4 (index 3)
    relay.sim->setRegister(160, 15);
    ParameterTree tree = BuildParameterTree(55);
    tree.findItem(160)->setRegisterValue(12);
    tree.findItem(160)->SetChanged(true, false);
    tree.findItem(161)->SetChanged(true, false);
    CountingLink link;

    // Try Again reads the same register again; Continue keeps its value and clears its mark.
    RecordingObserver goOn({PromptTryAgain, PromptContinue});
    // Two attempts, Try Again, two more attempts and then Continue make 4 calls. The item keeps
    // its old 12 tenths and loses its mark, and 161 after it is read normally.
    EXPECT_EQ(ReadAllParameters(tree, link, fixedSettings(2), goOn), TransferEnd::Completed);
    EXPECT_EQ(link.callsOf(160), 4);
    EXPECT_EQ(tree.findItem(160)->value().decimal, 1.2f);
    EXPECT_FALSE(tree.findItem(160)->IsChanged());
    EXPECT_FALSE(tree.findItem(161)->IsChanged());
    EXPECT_EQ(goOn.positions(), fullPass(20));
    ASSERT_EQ(goOn.prompt.shown().size(), 2);
    // The question puts the register, the displayed name and the failure reason on separate CR-LF
    // lines, offers three buttons and defaults to Try Again.
    const PromptRequest q = goOn.prompt.shown()[0];
    EXPECT_EQ(q.text, QString::fromUtf8("Błąd pobrania parametru 'adres:160'\r\n\"[160] i_t : Opóźnienie "
                                        "zadziałania zabezpieczenia [s]\"\r\nUrządzenie odrzuciło żądanie: "
                                        "wyjątek Modbus 4 (awaria urządzenia)."));
    EXPECT_EQ(q.caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(q.icon, PromptIcon::Warning);
    EXPECT_EQ(q.buttons, unsigned(PromptCancel | PromptTryAgain | PromptContinue));
    EXPECT_EQ(q.defaultButton, PromptTryAgain);

    // Cancel stops at once: the bar stays at the failing group, later items untouched.
    relay.sim->setRegister(161, 1);
    tree.findItem(161)->setRegisterValue(0);
    tree.findItem(161)->SetChanged(true, false);
    link.clear();
    RecordingObserver cancel({PromptCancel});
    EXPECT_EQ(ReadAllParameters(tree, link, fixedSettings(1), cancel), TransferEnd::Cancelled);
    // The positions begin at 0 and then step by 5 for each group index reached, ending at 15 for
    // index 3, the group of 160.
    EXPECT_EQ(cancel.positions(), (std::vector<int>{0, 0, 5, 10, 15}));
    EXPECT_EQ(tree.findItem(161)->value().integer, 0);
    EXPECT_TRUE(tree.findItem(161)->IsChanged());
    // The last call on the link shows the read stopped at the failing register.
    EXPECT_EQ(link.calls().back().reg, 160u);
}

// With true as the fourth argument only marked items are written. With none marked nothing is
// sent, yet the progress still runs a full pass.
TEST(TransferWrite, NothingMarkedSendsNothing)
{
    SimRelay relay(55);
    ASSERT_TRUE(relay.opened);
    ParameterTree tree = BuildParameterTree(55);
    CountingLink link;
    RecordingObserver observer;
    EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(3), true, observer), TransferEnd::Completed);
    EXPECT_TRUE(link.calls().empty());
    EXPECT_EQ(observer.positions(), fullPass(20));
}

// With false every enabled item is written whatever its mark: 81 less 6 disabled items in version
// 55, and 80 less 7 in version 20, where 211 is disabled too. Written items lose their mark.
TEST(TransferWrite, AllSendsEveryEnabledItemAndNeverADisabledOne)
{
    const struct {
        int version;
        size_t sent;
    } cases[] = {{55, 81 - 6}, {20, 80 - 7}};
    for (const auto& c : cases) {
        SimRelay relay(c.version);
        ASSERT_TRUE(relay.opened);
        ParameterTree tree = BuildParameterTree(static_cast<unsigned>(c.version));
        // Reading first fills every item with the relay's value, so the full write sends back what
        // the relay holds except 151. The read's link and observer live only until the end of this
        // statement.
        ReadAllParameters(tree, *std::make_unique<CountingLink>(), fixedSettings(1), *std::make_unique<RecordingObserver>());
        tree.findItem(151)->setRegisterValue(400);
        tree.findItem(151)->SetChanged(true, false);
        tree.findItem(209)->setRegisterValue(3);
        tree.findItem(209)->SetChanged(true, false);
        CountingLink link;
        RecordingObserver observer;
        EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(3), false, observer), TransferEnd::Completed);
        const auto writes = link.writes();
        EXPECT_EQ(writes.size(), c.sent) << c.version;
        for (const auto& w : writes) {
            // Every write must report a positive result.
            EXPECT_GT(w.result, 0) << w.reg;
            for (int disabled : {207, 208, 209, 210, 212, 217})
                EXPECT_NE(w.reg, static_cast<uint32_t>(disabled));
            if (c.version < 21) {
                EXPECT_NE(w.reg, 211u);
            }
        }
        EXPECT_EQ(relay.sim->registerValue(151), 400);
        EXPECT_FALSE(tree.findItem(151)->IsChanged());
        EXPECT_TRUE(tree.findItem(209)->IsChanged()) << "a disabled item is never written, so keeps its mark";
    }
}

TEST(TransferWrite, RefusedValueAsksAndKeepsTheMarkOnContinue)
{
    SimRelay relay(55);
    ASSERT_TRUE(relay.opened);
    ParameterTree tree = BuildParameterTree(55);
    // The simulated relay refuses it with exception 3. Try Again sends it a second time, and
    // Continue leaves it marked while 152 is still written and unmarked.
    tree.findItem(151)->setRegisterValue(900); // outside 20..800: the relay answers exception 03
    tree.findItem(151)->SetChanged(true, false);
    tree.findItem(152)->setRegisterValue(30);
    tree.findItem(152)->SetChanged(true, false);
    CountingLink link;

    RecordingObserver goOn({PromptTryAgain, PromptContinue});
    EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(1), true, goOn), TransferEnd::Completed);
    EXPECT_EQ(link.callsOf(151), 2);
    EXPECT_TRUE(tree.findItem(151)->IsChanged());
    EXPECT_FALSE(tree.findItem(152)->IsChanged());
    EXPECT_EQ(relay.sim->registerValue(152), 30);
    ASSERT_EQ(goOn.prompt.shown().size(), 2);
    EXPECT_EQ(goOn.prompt.shown()[0].text,
              QString::fromUtf8("Błąd zapisu parametru 'adres:151'\r\n\"[151] tnt : Prąd znamionowy PP [A]\"\r\n"
                                "Urządzenie odrzuciło żądanie: wyjątek Modbus 3 (niedozwolona wartość)."));

    // A value no 16-bit register holds is not sent cut short: it fails like a refusal.
    tree.findItem(151)->setRegisterValue(70000 + 100);
    link.clear();
    RecordingObserver wide({PromptContinue});
    EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(1), true, wide), TransferEnd::Completed);
    EXPECT_EQ(link.callsOf(151), 0);
    ASSERT_EQ(wide.prompt.shown().size(), 1);
    EXPECT_TRUE(wide.prompt.shown()[0].text.endsWith(
        QString::fromUtf8("\r\nWartość 70100 nie mieści się w 16-bitowym rejestrze; nie została wysłana.")));
    EXPECT_EQ(relay.sim->registerValue(151), 100);
    EXPECT_TRUE(tree.findItem(151)->IsChanged());

    // Cancel puts the bar back to 0 and stops before the next item.
    tree.findItem(151)->setRegisterValue(900);
    tree.findItem(152)->setRegisterValue(40);
    tree.findItem(152)->SetChanged(true, false);
    link.clear();
    RecordingObserver cancel({PromptCancel});
    EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(1), true, cancel), TransferEnd::Cancelled);
    EXPECT_EQ(cancel.positions(), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(link.calls().size(), 1u);
    EXPECT_TRUE(tree.findItem(152)->IsChanged());
    EXPECT_EQ(relay.sim->registerValue(152), 30);
}

// The end of a write says how many went out and names the ones that did
// not; a write whose reply never came says it may have been carried out.
TEST(TransferWrite, TheEndSaysHowManyWereWrittenAndWhichFailed)
{
    SimRelay relay(55, false, 40);
    ASSERT_TRUE(relay.opened);
    ParameterTree tree = BuildParameterTree(55);
    const struct {
        int reg, value;
    } edits[] = {{151, 900}, {152, 30}, {153, 70}, {154, 1}};
    for (const auto& e : edits) {
        tree.findItem(e.reg)->setRegisterValue(e.value);
        tree.findItem(e.reg)->SetChanged(true, false);
    }
    relay.sim->failRegister(153, 4);
    CountingLink link;
    // 153 cannot be read before the write either (Continue: its value stays
    // unknown), then the changes are confirmed, then two writes fail.
    RecordingObserver observer({PromptContinue, PromptYes, PromptContinue, PromptContinue});
    // ParameterTransfer runs the job away from the caller. waitFinished(1) gives the end of the
    // first job, and wait is called before the prompts are inspected.
    ParameterTransfer transfer(tree, link, fixedSettings(1), observer);
    ASSERT_TRUE(transfer.startWrite(true));
    EXPECT_EQ(observer.waitFinished(1), TransferEnd::Completed);
    transfer.wait();
    // The five prompts are 153's read failure, the confirmation, the two write failures and the
    // end report. 153's relay value shows as "?" because it could not be read.
    ASSERT_EQ(observer.prompt.shown().size(), 5);
    EXPECT_TRUE(observer.prompt.shown()[1].text.contains(QString::fromUtf8(
        "[153] tSi : Okres, za który mierzona jest średnia wartość prądu [s]: ? → 70")));
    EXPECT_TRUE(observer.prompt.shown()[3].text.endsWith(
        QString::fromUtf8("\r\nUrządzenie odrzuciło żądanie: wyjątek Modbus 4 (awaria urządzenia).")));
    // The end report counts the writes and lists each changed register with its old and new value.
    // It names every failed item by its displayed name and uses a warning icon because some writes
    // failed.
    const PromptRequest end = observer.prompt.shown()[4];
    EXPECT_EQ(end.caption, QStringLiteral("Parametry RELVO-7"));
    EXPECT_EQ(end.icon, PromptIcon::Warning);
    EXPECT_EQ(end.text, QString::fromUtf8("Proces zapisu parametrów do urządzenia został zakończony.\r\n"
                                          "Zapisano parametrów: 2.\r\n"
                                          "Zmienione w urządzeniu: [152] ind: 0 → 30; [154] i^P: 0 → 1.\r\n"
                                          "Nie zapisano:\r\n"
                                          "[151] tnt : Prąd znamionowy PP [A]\r\n"
                                          "[153] tSi : Okres, za który mierzona jest średnia wartość prądu [s]"));

    // Cancel names the register it stopped at; the relay falling silent is a time-out.
    relay.sim->silenceFor(5000);
    tree.findItem(152)->SetChanged(true, false);
    WriteReport report;
    RecordingObserver cancel({PromptCancel});
    // The relay is silent, so the write of 151, still marked, times out and Cancel ends the job.
    // The report written through the last argument holds 0 written and 151 as the only failure,
    // and the reason says the value may have been written anyway.
    EXPECT_EQ(WriteAllParameters(tree, link, fixedSettings(1), true, cancel, nullptr, &report),
              TransferEnd::Cancelled);
    EXPECT_EQ(report.written, 0);
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0]->GetRegister(), 151);
    EXPECT_TRUE(cancel.prompt.shown()[0].text.endsWith(QString::fromUtf8(
        "\r\nUrządzenie nie odpowiedziało w wyznaczonym czasie; wartość mogła jednak zostać zapisana.")));
}

// Nothing reaches the relay before the user has seen what changes there:
// each register with the relay's value read just now and the new one, the
// values that stop the motor or take its protection away marked.
TEST(TransferWrite, TheChangesAreShownWithTheirRisksAndNothingIsSentWithoutYes)
{
    SimRelay relay(21);
    ASSERT_TRUE(relay.opened);
    relay.sim->setRegister(152, 40); // rated current 40 A
    relay.sim->setRegister(192, 1);  // temperature sensor 1 in the motor
    relay.sim->setRegister(221, 1);  // remote control on
    ParameterTree tree = BuildParameterTree(21);
    CountingLink link;
    RecordingObserver read;
    // The read supplies the relay values that the confirmation question shows as the old side of
    // each change.
    ASSERT_EQ(ReadAllParameters(tree, link, fixedSettings(1), read), TransferEnd::Completed);
    const struct {
        int reg, value;
    } edits[] = {{151, 200}, {152, 0}, {192, 0}, {221, 0}, {230, 1}}; // 230 already 1 on the relay
    for (const auto& e : edits) {
        tree.findItem(e.reg)->setRegisterValue(e.value);
        tree.findItem(e.reg)->SetChanged(true, false);
    }
    link.clear();

    // No ends the job as Declined, writes nothing, shows no completion message and leaves every
    // mark in place.
    RecordingObserver no({PromptNo});
    ParameterTransfer declined(tree, link, fixedSettings(1), no);
    ASSERT_TRUE(declined.startWrite(true));
    EXPECT_EQ(no.waitFinished(1), TransferEnd::Declined);
    declined.wait();
    EXPECT_TRUE(link.writes().empty());
    ASSERT_EQ(no.prompt.shown().size(), 1) << "No: no completion message either";
    const PromptRequest question = no.prompt.shown()[0];
    EXPECT_EQ(question.defaultButton, PromptNo);
    // Only registers whose value differs appear in the question, the risky ones with a warning.
    // 230, already 1, is only counted among those written without change.
    EXPECT_EQ(question.text,
              QString::fromUtf8("W urządzeniu (adres 1) zmienią się parametry (wartość w urządzeniu → nowa):\r\n"
                                "[151] tnt : Prąd znamionowy PP [A]: 100 → 200\r\n"
                                "[152] ind : Prąd znamionowy silnika [A]: 40 → 0   ◄ UWAGA: RELVO nie włączy "
                                "silnika (prąd znamionowy 0)\r\n"
                                "[192] C1r : Rodzaj kontroli temperatury i typ czujnika temperatury 1: 1 → 0   "
                                "◄ UWAGA: kontrola temperatury czujnika wyłączona\r\n"
                                "[221] dUd : Zdalne włączenie i wyłączenie silnika: 1 → 0   ◄ UWAGA: zdalne "
                                "sterowanie silnikiem wyłączone\r\n"
                                "Zapisanych bez zmiany (urządzenie ma już te wartości): 1.\r\n"
                                "Wartości oznaczone UWAGA zatrzymują silnik lub wyłączają jego ochronę.\r\n"
                                "Czy zapisać?"));
    for (const auto& e : edits)
        EXPECT_TRUE(tree.findItem(e.reg)->IsChanged()) << e.reg;

    RecordingObserver yes({PromptYes});
    ParameterTransfer confirmed(tree, link, fixedSettings(1), yes);
    ASSERT_TRUE(confirmed.startWrite(true));
    EXPECT_EQ(yes.waitFinished(1), TransferEnd::Completed);
    confirmed.wait();
    // Yes writes all five marked items, 230 included, yet the end report lists only the four that
    // change on the relay.
    EXPECT_EQ(link.writes().size(), 5u);
    EXPECT_EQ(relay.sim->registerValue(152), 0);
    EXPECT_EQ(yes.prompt.shown().last().text,
              QString::fromUtf8("Proces zapisu parametrów do urządzenia został zakończony.\r\nZapisano parametrów: 5.\r\n"
                                "Zmienione w urządzeniu: [151] tnt: 100 → 200; [152] ind: 40 → 0; [192] C1r: 1 → 0; "
                                "[221] dUd: 1 → 0."));
}

// RiskOf flags a value only when it moves into the dangerous value. 152 from 0 to 0 gives None, an
// unknown relay value (220) counts as a change, and other targets (157 to 1, 228 to 2) or
// registers without a rule (166, 151) give None.
TEST(TransferWrite, RisksCountOnlyAChangeIntoTheDangerousValue)
{
    const struct {
        int reg;
        std::optional<int32_t> relay;
        int32_t value;
        WriteRisk risk;
    } cases[] = {
        {152, 40, 0, WriteRisk::MotorCannotStart},   {152, 0, 0, WriteRisk::None},
        {152, 0, 40, WriteRisk::None},               {157, 2, 0, WriteRisk::ProtectionOff},
        {157, 2, 1, WriteRisk::None},                {220, std::nullopt, 0, WriteRisk::ProtectionOff},
        {201, 5, 0, WriteRisk::ProtectionOff},       {230, 1, 0, WriteRisk::ProtectionOff},
        {195, 2, 0, WriteRisk::SensorOff},           {191, 3, 0, WriteRisk::RemoteControlOff},
        {216, 2, 0, WriteRisk::LinkOff},             {211, 0, 1, WriteRisk::FactoryReset},
        {224, 0, 1, WriteRisk::AnalogControl},       {228, 1, 2, WriteRisk::None},
        {166, 1, 0, WriteRisk::None},                {151, 100, 20, WriteRisk::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RiskOf(c.reg, c.relay, c.value), c.risk) << c.reg << " -> " << c.value;
}

// Exceptions 1 to 3 carry a named reason, other codes only their number, and 0 a general sentence.
// Errors other than an exception or a time-out print their numeric code.
TEST(TransferText, FailureReasons)
{
    const struct {
        int result;
        uint32_t exception;
        bool write;
        const char* text;
    } cases[] = {
        {MODBUS_ERR_EXCEPTION, 2, false, "Urządzenie odrzuciło żądanie: wyjątek Modbus 2 (niedozwolony adres rejestru)."},
        {MODBUS_ERR_EXCEPTION, 1, true, "Urządzenie odrzuciło żądanie: wyjątek Modbus 1 (niedozwolona funkcja)."},
        {MODBUS_ERR_EXCEPTION, 11, true, "Urządzenie odrzuciło żądanie: wyjątek Modbus 11."},
        {MODBUS_ERR_EXCEPTION, 0, true, "Urządzenie odrzuciło żądanie wyjątkiem Modbus."},
        {MODBUS_ERR_TIMEOUT, 0, false, "Urządzenie nie odpowiedziało w wyznaczonym czasie."},
        {MODBUS_ERR_CLOSED, 0, true, "Brak połączenia z urządzeniem (kod -106)."},
        {MODBUS_ERR_CRC, 0, false, "Nieprawidłowa odpowiedź urządzenia (kod -104)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailureReason(c.result, c.exception, c.write), QString::fromUtf8(c.text)) << c.result;
}

TEST(TransferWorker, ReadRunsOffTheCallerAndEndsWithTheCompletionMessage)
{
    SimRelay relay(55);
    ASSERT_TRUE(relay.opened);
    ParameterTree tree = BuildParameterTree(55);
    CountingLink link;
    // The answers are OK for the read's completion message and Yes for the write's confirmation
    // question.
    RecordingObserver observer({PromptOk, PromptYes}); // the read's end, the write's question
    int redraws = 0;
    std::mutex redrawMutex;
    // The hook may run on the worker thread, so the counter is guarded by a mutex.
    tree.setRedrawHook([&](const CValueMinMaxSubProp&) {
        std::lock_guard lock(redrawMutex);
        ++redraws;
    });
    {
        ParameterTransfer transfer(tree, link, fixedSettings(3), observer);
        ASSERT_TRUE(transfer.startRead());
        EXPECT_EQ(observer.waitFinished(1), TransferEnd::Completed);
        transfer.wait();
        EXPECT_FALSE(transfer.running());
        ASSERT_EQ(observer.prompt.shown().size(), 1);
        EXPECT_EQ(observer.prompt.shown()[0].text, QString::fromUtf16(texts::kReadDoneText));
        EXPECT_EQ(observer.prompt.shown()[0].caption, QStringLiteral("Parametry RELVO-7"));
        EXPECT_EQ(observer.prompt.shown()[0].icon, PromptIcon::Information);

        tree.findItem(151)->setRegisterValue(120);
        tree.findItem(151)->SetChanged(true, false);
        ASSERT_TRUE(transfer.startWrite(true));
        EXPECT_EQ(observer.waitFinished(2), TransferEnd::Completed);
        EXPECT_EQ(observer.prompt.shown().last().text,
                  QString::fromUtf8("Proces zapisu parametrów do urządzenia został zakończony.\r\nZapisano parametrów: 1."
                                    "\r\nZmienione w urządzeniu: [151] tnt: 100 → 120."));
        EXPECT_EQ(observer.prompt.shown().last().icon, PromptIcon::Information);
        EXPECT_EQ(relay.sim->registerValue(151), 120);
    }
    std::lock_guard lock(redrawMutex);
    // The read redraws each of the 81 items once, and the write of 151 adds one more.
    EXPECT_EQ(redraws, 81 + 1);
}

TEST(TransferWorker, OneJobAtATimeAndStopEndsWithoutTheMessage)
{
    SimRelay relay(55, false, 30);
    ASSERT_TRUE(relay.opened);
    relay.sim->silenceFor(5000);
    ParameterTree tree = BuildParameterTree(55);
    CountingLink link;
    RecordingObserver observer({PromptTryAgain, PromptTryAgain, PromptTryAgain});
    // The scripted answers all say Try Again, so only stop can end the read against the silent
    // relay.
    ParameterTransfer transfer(tree, link, fixedSettings(1), observer);
    ASSERT_TRUE(transfer.startRead());
    // While a job runs, starting another of any kind is refused.
    EXPECT_FALSE(transfer.startWrite(false));
    EXPECT_FALSE(transfer.startRestart());
    transfer.stop();
    // stop ends the job as Stopped, without the read's completion message and without any write.
    EXPECT_EQ(observer.waitFinished(1), TransferEnd::Stopped);
    transfer.wait();
    for (const PromptRequest& r : observer.prompt.shown())
        EXPECT_NE(r.text, QString::fromUtf16(texts::kReadDoneText));
    EXPECT_TRUE(link.writes().empty());
}

TEST(TransferRestart, AsksFirstThenSends88AndPausesTheWindow)
{
    SimRelay relay(55);
    ASSERT_TRUE(relay.opened);
    CountingLink link;
    RecordingObserver no({PromptNo});
    // Answering No to the restart question makes no call and never disables the window.
    EXPECT_EQ(RestartDevice(link, fixedSettings(3), no, 10), TransferEnd::Declined);
    EXPECT_TRUE(link.calls().empty());
    EXPECT_TRUE(no.enabled().empty());
    ASSERT_EQ(no.prompt.shown().size(), 1);
    EXPECT_EQ(no.prompt.shown()[0].caption, QStringLiteral("UWAGA"));
    EXPECT_EQ(no.prompt.shown()[0].text, QString::fromUtf16(texts::kRestartQuestion));

    ParameterTree tree = BuildParameterTree(55);
    RecordingObserver yes({PromptYes});
    ParameterTransfer transfer(tree, link, fixedSettings(3), yes);
    // Shortens the pause after the restart to 50 ms to keep the test quick.
    transfer.setRestartPauseMs(50);
    ASSERT_TRUE(transfer.startRestart());
    EXPECT_EQ(yes.waitFinished(1), TransferEnd::Completed);
    const auto writes = link.writes();
    ASSERT_EQ(writes.size(), 1u) << "sent once, whatever the answer";
    // The restart is a single write of 88 to register 237.
    EXPECT_EQ(writes[0].reg, 237u);
    EXPECT_EQ(writes[0].value, 88);
    // The window is disabled for the pause and enabled again afterwards.
    EXPECT_EQ(yes.enabled(), (std::vector<bool>{false, true}));
}

} // namespace
