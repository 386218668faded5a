#include "PanelVerbSupport.h"

#include <iostream>

#include "LinkOptions.h"
#include "PanelSettings.h"
#ifdef RELVO7_PANEL_WITH_SETTINGS
#include "ConnectionSettingsFromRecord.h"
#include "SettingsStore.h"
#endif

namespace relvo7::cli {

PromptButton TerminalPrompt::ask(const PromptRequest& r) {
    std::string text = r.text.toStdString();
    std::erase(text, '\r');
    std::cerr << "relvo7ctl " << verb_ << ": " << text << "\n";
    return r.defaultButton;
}

panel::ConnectionSettings settingsFor(const Args& args) {
    if (args.value("--tcp") || args.value("--serial")) {
        return connectionSettingsFromTarget(linkTargetFromArgs(args));
    }
#ifdef RELVO7_PANEL_WITH_SETTINGS
    SettingsRecord record = DefaultSettingsRecord();
    LoadSettings(record); // a missing or damaged profile leaves the defaults
    panel::ConnectionSettings s = panel::connectionSettingsFrom(record);
    s.bPassword = false; // the terminal user owns the profile; no dialog to ask in
    if (s.szPortName.empty())
        throw UsageError("no port is saved in the settings: give --tcp HOST[:PORT] or --serial DEVICE");
    return s;
#else
    throw UsageError("say how to reach the relay: --tcp HOST[:PORT] or --serial DEVICE");
#endif
}

} // namespace relvo7::cli
