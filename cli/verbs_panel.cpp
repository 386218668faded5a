// monitor, start, stop, reset: the monitoring panel's engine from the command line.
#include <unistd.h>

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <sstream>
#include <thread>

#include "Connection.h"
#include "Decoding.h"
#include "Json.h"
#include "LinkKeeper.h"
#include "LinkOptions.h"
#include "MotorCommands.h"
#include "PanelEngine.h"
#include "PanelIds.h"
#include "PollingCycle.h"
#include "SharedState.h"
#include "LinkStatsText.h"
#include "PanelSettings.h"
#include "PanelVerbSupport.h"
#include "TextCodec.h"
#include "Verb.h"
#include "relvo7link.h"

namespace relvo7::cli {
namespace {

using namespace relvo7::panel;

// Writes "relvo7ctl VERB: reason" to standard error and returns ExitFailure.
int fail(const std::string& verb, const std::string& reason) {
    std::cerr << "relvo7ctl " << verb << ": " << reason << "\n";
    return ExitFailure;
}

// Divides the live raw value of the row by its divider and picks the decimals from the divider:
// 100 or more gives two, 10 to 99 one, otherwise none, so raw 2451 with divider 100 prints
// "24.51".
std::string measuredText(int row) {
    const _tagSTRUCT_MEASURE_INFO& info = dll_nMeasureInfo[row];
    const double value = MeasurementBlock[row].load() / static_cast<double>(info.nDivider);
    const int decimals = info.nDivider >= 100 ? 2 : info.nDivider >= 10 ? 1 : 0;
    return format("%.*f", decimals, value);
}

// A control with no state reads as 0, that is off.
int ledState(const PanelModel& model, int id) { return model.control(id).state.value_or(0); }

// Rows whose raw value means "none" above a limit: the panel's own text for
// them ("Nie", or the seconds it shows). Empty for every other row.
std::string panelTextFor(const PanelModel& model, int row) {
    // Only rows 29, 30 and 31 take the panel's text; the comments name the quantity codes.
    switch (row) {
    case 29: return model.text(id::OverloadTripTime); // tOP
    case 30: return model.text(id::RestartTime);      // tAP
    case 31: return model.text(id::OverloadWaitTime); // ttP
    default: return {};
    }
}
// A text counts as a number when it starts with a digit or a minus sign; "Nie" does not, so it
// replaces the measured value.
bool isNumber(const std::string& text) { return !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'); }

// The speed is measured over the first second of the link; before that there is none.
bool speedMeasured() { return PollingSpeed.load() > 0.0f; }

// The first lit mode LED in this order names the mode; with none lit the mode is "-".
std::string relayMode(const PanelModel& model) {
    if (ledState(model, id::ModeSignalling)) return "przekaźnik sygnalizacji";
    if (ledState(model, id::ModeTimer)) return "przekaźnik czasowy";
    if (ledState(model, id::ModeStarDelta)) return "gwiazda/trójkąt";
    return "-";
}

struct RelayState {
    const char* name;
    int id;
};
// The relays reported, in output order, each with the panel LED whose state gives on or off.
const RelayState kRelayStates[] = {
    {"motor relay", id::LedMotorRelay}, {"function relay", id::LedFunctionRelay}, {"TMLPP", id::LedTmlpp},
    {"SPZ", id::LedRestart},            {"remote control", id::LedRemote},        {"button inputs", id::LedButtonInputs},
    {"fault", id::LedFault},
};

// Pads to `width` characters, counting characters rather than UTF-8 bytes (MΩ, *C).
std::string padRight(const std::string& utf8, size_t width) {
    // A byte that is not a UTF-8 continuation byte starts a character, so "MΩ" counts two; longer
    // text is not shortened.
    size_t characters = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++characters;
    return utf8 + std::string(characters < width ? width - characters : 0, ' ');
}

void printText(const PanelModel& model, const LinkStatisticsSnapshot& link) {
    std::cout << "RELVO-7 version " << DeviceVersion.load();
    // The speed is left out until speedMeasured reports a positive value.
    if (speedMeasured()) std::cout << ", " << format("%.2f", PollingSpeed.load()) << " registers/s";
    std::cout << "\n";
    for (int r = 0; r < RELVO7_MEASURE_INFO_COUNT; ++r) {
        const auto& info = dll_nMeasureInfo[r];
        const std::string code = toUtf8(info.pszCode);
        const std::string shown = panelTextFor(model, r);
        const bool word = !shown.empty() && !isNumber(shown); // "Nie": no unit after it
        // When the panel text is a number the measured value is shown instead, with its unit.
        const std::string value = word ? shown : measuredText(r);
        // The code is padded to 4 characters, the value right-aligned in 12 columns by its byte
        // length and the unit padded to 5.
        std::cout << "  " << padRight(code.empty() ? "-" : code, 4) << " "
                  << std::string(value.size() < 12 ? 12 - value.size() : 0, ' ') << value << " "
                  << padRight(word ? "" : toUtf8(info.pszUnit), 5) << " " << toUtf8(info.pszText)
                  << "\n";
    }
    std::cout << linkStatsLine(link) << "\n";
    std::cout << "relays:";
    for (const auto& s : kRelayStates) std::cout << " " << s.name << "=" << (ledState(model, s.id) ? "on" : "off");
    std::cout << "\nrelay mode: " << relayMode(model) << "\n";
    const auto rows = model.alarmRows();
    std::cout << "alarms (" << rows.size() << "):\n";
    for (const auto& row : rows)
        std::cout << "  " << row.code << "  " << row.name << "  " << (row.value.empty() ? "-" : row.value) << "  "
                  << row.time << "\n";
    std::cout.flush();
}

void printJson(const PanelModel& model, const LinkStatisticsSnapshot& link) {
    std::ostringstream o;
    // speed is null until the first second of the link has measured it.
    o << "{\"version\":" << DeviceVersion.load()
      << ",\"speed\":" << (speedMeasured() ? format("%.2f", PollingSpeed.load()) : std::string("null"))
      << ",\"values\":[";
    for (int r = 0; r < RELVO7_MEASURE_INFO_COUNT; ++r) {
        const auto& info = dll_nMeasureInfo[r];
        const std::string shown = panelTextFor(model, r);
        const bool word = !shown.empty() && !isNumber(shown);
        o << (r ? "," : "") << "{\"index\":" << r << ",\"code\":" << jsonString(toUtf8(info.pszCode))
          << ",\"unit\":" << jsonString(toUtf8(info.pszUnit))
          << ",\"value\":" << (word ? std::string("null") : measuredText(r));
        if (!shown.empty()) o << ",\"text\":" << jsonString(shown);
        o << "}";
    }
    o << "],\"relays\":{";
    bool first = true;
    for (const auto& s : kRelayStates) {
        o << (first ? "" : ",") << jsonString(s.name) << ":" << (ledState(model, s.id) ? "true" : "false");
        first = false;
    }
    // alarmMask is the raw alarm bits; each alarm row carries its own bit from itemData.
    o << "},\"relayMode\":" << jsonString(relayMode(model)) << ",\"alarmMask\":" << AlarmMask.load()
      << ",\"alarms\":[";
    first = true;
    for (const auto& row : model.alarmRows()) {
        o << (first ? "" : ",") << "{\"bit\":" << row.itemData << ",\"code\":" << jsonString(row.code)
          << ",\"text\":" << jsonString(row.name) << ",\"value\":" << jsonString(row.value)
          << ",\"time\":" << jsonString(row.time) << "}";
        first = false;
    }
    o << "],\"link\":" << linkStatsJson(link) << "}\n";
    // The whole object is built first and written as one line with a flush, so each round's line
    // reaches a reader complete.
    std::cout << o.str() << std::flush;
}

int runMonitor(const Args& args) {
    if (!args.positional().empty()) throw UsageError("monitor takes no arguments");
    const ConnectionSettings settings = settingsFor(args);
    const bool once = args.flag("--once");
    const bool json = args.flag("--json");

    RealLink link;
    PanelModel model;
    TerminalPrompt prompt("monitor");
    EngineTimings timings;
    timings.disconnectWait = std::chrono::milliseconds(0);
    PanelEngine engine(link, model, prompt, [&] { return settings; }, timings);
    DiscardView view;
    engine.ToggleConnection();
    if (!engine.connected()) return ExitFailure; // the reason was printed

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // The first round comes one second after connecting, then one each second.
    auto nextRound = start + std::chrono::seconds(1);
    // A full round needs every block once; at 9600 bit/s that is well under a
    // second, so 12 reply time-outs of slack is generous and still bounded.
    const auto onceDeadline = start + std::chrono::milliseconds(10000 + 12 * settings.nTimeout);
    // The bit mask of every poll block the relay's version has; --once waits until blocksRead has
    // each of its bits.
    const uint32_t allBlocks = allPollBlocks(static_cast<uint32_t>(DeviceVersion.load()));
    // Without --once the monitor rides out a lost link and says so on standard error.
    LinkKeeper keeper(engine, [&](bool quiet) { prompt.setQuiet(quiet); });
    for (;;) {
        // The loop pumps the engine every 40 ms and checks the one-second schedule in between.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        engine.pump(view);
        if (once && !engine.connected()) return ExitFailure; // link lost; the message was printed
        // Without --once, keeper.tick watches the link and each event it returns is reported on
        // standard error.
        if (!once) reportLinkEvent("monitor", keeper.tick(Clock::now()), keeper, "");
        const auto now = Clock::now();
        if (now >= nextRound) {
            engine.timerTick(std::time(nullptr));
            nextRound += std::chrono::seconds(1);
            // When a round ends late past the next second, the schedule restarts from now instead
            // of firing the missed rounds back to back.
            if (nextRound < now) nextRound = now + std::chrono::seconds(1); // no burst after a long attempt
            // Without --once the values are printed each second, but only while the keeper does
            // not count the link as down.
            if (!once && !keeper.down())
                json ? printJson(model, engine.linkStatistics().snapshot())
                     : printText(model, engine.linkStatistics().snapshot());
        }
        if (once) {
            // Once every block has been read at least once, the values are printed a single time,
            // the link is closed and the verb succeeds.
            if ((engine.polling().blocksRead.load() & allBlocks) == allBlocks) {
                json ? printJson(model, engine.linkStatistics().snapshot()) : printText(model, engine.linkStatistics().snapshot());
                engine.ToggleConnection();
                return ExitOk;
            }
            // Past the deadline the link is closed and the verb fails, even if most blocks were
            // read.
            if (now >= onceDeadline) {
                engine.ToggleConnection();
                return fail("monitor", "not every register block could be read from the relay");
            }
        }
    }
}

// Opens the link from the flags or the saved settings and identifies the
// relay, as the panel's connect does; closes it on every path.
class CommandSession {
public:
    // A failed open sets error_, leaves open_ false and skips identification; otherwise the relay
    // is identified, and a rejected version or no answer sets error_.
    explicit CommandSession(const ConnectionSettings& s) : settings_(s) {
        const OpenResult opened = openTransport(link_, s);
        if (!opened.ok) {
            error_ = opened.message + " (" + describeLinkResult(opened.linkResult) + ")";
            return;
        }
        open_ = true;
        id_ = identifyRelay(link_, static_cast<uint32_t>(s.nDeviceAddress), s.nRetries);
        if (!id_.accepted)
            error_ = id_.answered ? "the relay reports software version " + std::to_string(id_.version) +
                                        ", outside the accepted " + std::to_string(dll_nVerMinor) + " to " +
                                        std::to_string(dll_nVerMajor)
                                  : "no answer from the relay (" + describeLinkResult(id_.lastResult) + ")";
    }
    // closeTransport runs whenever the session ends, also when opening failed.
    ~CommandSession() { closeTransport(link_, settings_); }
    // True only when the link opened and the relay's version was accepted; otherwise error() says
    // why.
    bool ready() const { return open_ && id_.accepted; }
    const std::string& error() const { return error_; }
    uint32_t version() const { return id_.version; }
    DeviceLink& link() { return link_; }

private:
    ConnectionSettings settings_;
    RealLink link_;
    bool open_ = false;
    IdentifyResult id_;
    std::string error_;
};

bool confirmOnTerminal(const std::string& question) {
    // Without a terminal on standard input the answer is no, so start or stop without a terminal
    // needs --yes.
    if (!isatty(STDIN_FILENO)) return false;
    std::cerr << question << " [t/N] " << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    // Only t, T, tak, y or yes confirm; an empty answer, any other text or end of input means no.
    return answer == "t" || answer == "T" || answer == "tak" || answer == "y" || answer == "yes";
}

// Shared by start, stop and reset: opens a session, checks what the command needs, then writes the
// code with writeMotorCommand.
int runCommand(const Args& args, const std::string& verb, int32_t code) {
    if (!args.positional().empty()) throw UsageError(verb + " takes no arguments");
    const ConnectionSettings settings = settingsFor(args);
    CommandSession session(settings);
    if (!session.ready()) return fail(verb, session.error());
    const uint32_t address = static_cast<uint32_t>(settings.nDeviceAddress);

    // Reset is checked only against the relay's version; it reads no register 221 and asks no
    // question.
    if (code == kCommandReset) {
        if (session.version() < static_cast<uint32_t>(kResetMinVersion))
            return fail(verb, "the relay (software version " + std::to_string(session.version()) +
                                  ") has no remote fault reset; it needs version " +
                                  std::to_string(kResetMinVersion) + " or later");
    } else {
        // The panel offers START and STOP only while the relay allows remote control.
        uint8_t buffer[10] = {};
        // Register 221 tells whether remote start and stop are allowed; rc below 2 means not even
        // one register's two bytes came back.
        const int rc = session.link().read03(address, 221, 1, buffer, sizeof buffer);
        if (rc < 2) return fail(verb, "cannot read register 221 (" + describeLinkResult(rc) + ")");
        if (registerAt(buffer, 0) == 0)
            return fail(verb, "remote start and stop are switched off on the relay (register 221 is 0)");
        if (!args.flag("--yes")) {
            const std::string question =
                code == kCommandStart ? "Czy chcesz uruchomić silnik?" : "Czy chcesz zatrzymać silnik?";
            if (!confirmOnTerminal(question)) return fail(verb, "not confirmed (give --yes to skip the question)");
        }
    }
    const int rc = writeMotorCommand(session.link(), address, code);
    // writeMotorCommand returns 1 when the relay accepted the code; any other result is reported
    // with its description.
    if (rc != 1)
        return fail(verb, "the relay did not accept code " + std::to_string(code) + " in register " +
                              std::to_string(kCommandRegister) + " (" + describeLinkResult(rc) + ")");
    if (args.flag("--json"))
        std::cout << "{\"command\":" << jsonString(verb) << ",\"code\":" << code << ",\"written\":true}\n";
    else
        std::cout << verb << ": code " << code << " written to register " << kCommandRegister << "\n";
    return ExitOk;
}

// The codes kCommandStart, kCommandStop and kCommandReset; the verbs' help gives them as 2, 0 and
// 55 in register 237.
int runStart(const Args& args) { return runCommand(args, "start", kCommandStart); }
int runStop(const Args& args) { return runCommand(args, "stop", kCommandStop); }
int runReset(const Args& args) { return runCommand(args, "reset", kCommandReset); }

const VerbRegistrar monitorVerb({"monitor", "monitor [--once] [--json]",
                                 "poll the relay like the panel and print its values, relays and alarms every second",
                                 {}, {"--once"}, true, runMonitor});
const VerbRegistrar startVerb({"start", "start [--yes]", "start the motor (code 2 in register 237)", {}, {"--yes"},
                               true, runStart});
const VerbRegistrar stopVerb({"stop", "stop [--yes]", "stop the motor (code 0 in register 237)", {}, {"--yes"}, true,
                              runStop});
const VerbRegistrar resetVerb({"reset", "reset", "reset the relay's fault state (code 55 in register 237)", {}, {},
                               true, runReset});

} // namespace
} // namespace relvo7::cli
