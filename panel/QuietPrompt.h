#pragma once
// The program's prompt with a switch that holds the messages: while quiet,
// every request is answered with its default button and shown nowhere. The
// panel's own reconnection attempts are quiet; a failed attempt is expected
// and its message would stand on the screen of an unattended panel.
#include <atomic>

#include "Prompt.h"

namespace relvo7::panel {

class QuietPrompt final : public Prompt {
public:
    PromptButton ask(const PromptRequest& request) override {
        return quiet_.load() ? request.defaultButton : prompt().ask(request);
    }
    void setQuiet(bool quiet) { quiet_.store(quiet); }
    bool quiet() const { return quiet_.load(); }

private:
    std::atomic<bool> quiet_{false};
};

} // namespace relvo7::panel
