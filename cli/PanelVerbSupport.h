#pragma once
// What the verbs that run the panel engine share (monitor, stats): the
// engine's messages on standard error, a view that drops the display changes,
// and the connection settings from the flags or the saved profile.
#include <string>

#include "Args.h"
#include "ConnectionSettings.h"
#include "LinkKeeper.h"
#include "DiscardView.h"
#include "Prompt.h"

namespace relvo7::cli {

using panel::DiscardView;

// Messages of the engine go to standard error; questions take their default.
// Quiet, it answers without printing (reconnection attempts that may fail).
class TerminalPrompt : public Prompt {
public:
    explicit TerminalPrompt(std::string verb) : verb_(std::move(verb)) {}
    PromptButton ask(const PromptRequest& r) override;
    void setQuiet(bool quiet) { quiet_ = quiet; }

private:
    std::string verb_;
    bool quiet_ = false;
};

// Says on standard error what a LinkKeeper reports: the link lost, attempts
// that failed (the first five, then every tenth), the link back.
void reportLinkEvent(const std::string& verb, panel::LinkKeeper::Event event, const panel::LinkKeeper& keeper,
                     const std::string& whileDown);

// The connection flags when given, else the saved settings, as the panel reads them.
panel::ConnectionSettings settingsFor(const Args& args);

} // namespace relvo7::cli
