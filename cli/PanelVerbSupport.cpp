/*
 * Connects the panel engine to the terminal. TerminalPrompt prints the engine's messages in
 * English on standard error and answers every question with its default button. reportLinkEvent
 * tells what a LinkKeeper reports while it brings the link back. settingsFor takes the connection
 * from the flags, or otherwise from the saved profile when built with RELVO7_PANEL_WITH_SETTINGS.
 */
#include "PanelVerbSupport.h"

#include <algorithm>
#include <iostream>

#include "LinkOptions.h"
#include "PanelSettings.h"
#include "PanelTexts.h"
#include "SharedState.h"
#ifdef RELVO7_PANEL_WITH_SETTINGS
#include "ConnectionSettingsFromRecord.h"
#include "SettingsStore.h"
#endif

namespace relvo7::cli {

namespace {

// The engine's messages are the window's (Polish); relvo7ctl speaks English.
// A message not listed here is shown as it is.
std::string inEnglish(const std::string& text) {
    namespace t = panel::text;
    // These messages are matched whole, by exact equality with the engine's text.
    static const std::pair<const char*, const char*> whole[] = {
        {t::kMsgLinkLost, "the connection to the relay was broken"},
        {t::kMsgFatal, "an unrecoverable error; the program ends"},
        {t::kMsgWriteError, "writing the parameter failed: the write went wrong, or the relay does not support it"},
        {t::kMsgIdentify, "the relay could not be identified: no communication, or not a compatible device"},
        {t::kMsgComOpen, "cannot open the serial port"},
        {t::kMsgComSetup, "cannot set up the serial port"},
        {t::kMsgComRs485, "the serial port does not take the RS-485 mode (RTS while sending); a USB-RS-485 "
                          "converter switches by itself: leave out rs485"},
        {t::kMsgConfirmStart, "starting the motor needs confirmation"},
        {t::kMsgConfirmStop, "stopping the motor needs confirmation"},
    };
    for (const auto& [polish, english] : whole)
        if (text == polish) return english;
    // "Modbus TCP/IP - Nie można podłączyć się do węzła IP:a.b.c.d"
    const std::string tcp = t::kMsgTcpOpen;
    // The part of the TCP template before its first %d; what follows it in a real message is the
    // address, so "IP:a.b.c.d" becomes "Modbus TCP: cannot connect to a.b.c.d". If the template
    // has no %d, find gives npos and the whole template is the stem.
    const std::string tcpStem = tcp.substr(0, tcp.find("%d"));
    if (text.starts_with(tcpStem)) return "Modbus TCP: cannot connect to " + text.substr(tcpStem.size());
    return text;
}

} // namespace

PromptButton TerminalPrompt::ask(const PromptRequest& r) {
    // When quiet, the default is still returned, so a silenced question behaves as if it had been
    // answered.
    if (quiet_) return r.defaultButton;
    std::string text = inEnglish(r.text.toStdString());
    // Carriage returns are removed so that a message with CRLF line ends prints with plain
    // newlines.
    std::erase(text, '\r');
    std::cerr << "relvo7ctl " << verb_ << ": " << text << "\n";
    return r.defaultButton;
}

void reportLinkEvent(const std::string& verb, panel::LinkKeeper::Event event, const panel::LinkKeeper& keeper,
                     const std::string& whileDown) {
    using Event = panel::LinkKeeper::Event;
    const auto waitSeconds = [&] {
        // Whole seconds until the keeper's next attempt, rounded up and never negative: 1.2 s left
        // prints 2, and an attempt already due prints 0.
        const auto left = keeper.nextAttempt() - panel::LinkKeeper::Clock::now();
        return std::max<long long>(0, std::chrono::ceil<std::chrono::seconds>(left).count());
    };
    switch (event) {
    case Event::None:
        return;
    case Event::Lost:
        std::cerr << "relvo7ctl " << verb << ": the link to the relay is lost" << whileDown
                  << "; reconnecting in " << waitSeconds() << " s\n";
        return;
    case Event::AttemptFailed:
        // Reports attempts 1 to 5, then 10, 20, 30 and so on, so a long outage does not fill
        // standard error.
        if (keeper.attempts() <= 5 || keeper.attempts() % 10 == 0)
            std::cerr << "relvo7ctl " << verb << ": reconnection attempt " << keeper.attempts()
                      << " failed; next in " << waitSeconds() << " s\n";
        return;
    case Event::Back:
        std::cerr << "relvo7ctl " << verb << ": the link to the relay is back (software version "
                  << DeviceVersion.load() << ", attempt " << keeper.attempts() << ")\n";
        return;
    }
}

panel::ConnectionSettings settingsFor(const Args& args) {
    // Either connection flag means the flags alone decide, and the saved profile is not read at
    // all.
    if (args.value("--tcp") || args.value("--serial")) {
        return connectionSettingsFromTarget(linkTargetFromArgs(args));
    }
#ifdef RELVO7_PANEL_WITH_SETTINGS
    SettingsRecord record = DefaultSettingsRecord();
    std::vector<UnworkableValue> replaced;
    LoadSettings(record, &replaced); // a missing or damaged profile leaves the defaults
    for (const UnworkableValue& r : replaced) {
        const char* what = r.field == UnworkableValue::DeviceAddress ? "device address"
                           : r.field == UnworkableValue::TcpPort     ? "TCP port"
                                                                     : "time-out (ms)";
        std::cerr << "relvo7ctl: the saved settings hold the " << what << " " << r.stored
                  << ", which no link works with; using " << r.used << " (save the panel's settings to mend it)\n";
    }
    panel::ConnectionSettings s = panel::connectionSettingsFromProfile(record);
    s.bPassword = false; // the terminal user owns the profile; no dialog to ask in
    // An empty port name means the profile names no link, which is reported as a usage error.
    if (s.szPortName.empty())
        throw UsageError("no port is saved in the settings: give --tcp HOST[:PORT] or --serial DEVICE");
    return s;
#else
    throw UsageError("say how to reach the relay: --tcp HOST[:PORT] or --serial DEVICE");
#endif
}

} // namespace relvo7::cli
