#include "receiver.h"

#include <cstdint>

namespace relvo7link {

void receiveLoop(sock::Handle socketFd, ReceiveArea& area)
{
    constexpr size_t kChunkSize = 100;
    for (;;) {
        uint8_t chunk[kChunkSize] = {};
        const auto n = recv(socketFd, reinterpret_cast<char*>(chunk), sizeof chunk, 0);
        if (n > 0) {
            area.append(chunk, static_cast<size_t>(n));   // dropped when the area would fill
            continue;
        }
        if (n == 0)
            return;   // the peer closed, or TCP_Close shut the socket down
        if (sock::receiveTimedOut())
            continue; // the receive time-out: keep listening
        return;
    }
}

}  // namespace relvo7link
