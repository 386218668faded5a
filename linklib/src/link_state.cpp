#include "link_state.h"

namespace relvo7link {

std::atomic<uint32_t> ioTimeoutMs{100};
std::atomic<uint32_t> userFlag{0};
std::atomic<const Transport*> activeTransport{nullptr};

Mutex& linkMutex()
{
#ifdef _WIN32
    constinit static Mutex mutex;   // in the DLL's image: goes with it, nothing to free
#else
    static Mutex& mutex = *new Mutex;   // outlives every thread
#endif
    return mutex;
}

}  // namespace relvo7link

#include "transaction_queue.h"

namespace relvo7link {

void deselectTransport()
{
    activeTransport = nullptr;
    transactionQueue().resetIfIdle();
}

}  // namespace relvo7link
