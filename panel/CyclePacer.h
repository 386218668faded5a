#pragma once
// Paces the polling cycle for a caller that needs the relay's values only at
// given moments (relvo7ctl record): one whole cycle per sample, just before
// it, and the link left free between. The PollingThread without a pacer runs
// flat out, as the panel's window needs it.
#include <functional>

namespace relvo7::panel {

class CyclePacer {
public:
    virtual ~CyclePacer() = default;
    // Polling thread, before every cycle: returns true when the cycle is due
    // (the first of a connection at once), false when stop() held first.
    virtual bool beginCycle(bool firstOfConnection, const std::function<bool()>& stop) = 0;
    // Polling thread: the cycle begun last has read every block.
    virtual void endCycle() = 0;
    // Any thread: a running wait looks at its stop condition again at once.
    virtual void wake() = 0;
};

} // namespace relvo7::panel
