#include "tcp_socket.h"

#include <atomic>
#include <string>

#include "link_state.h"
#include "receiver.h"
#include "relvo7link.h"
#include "socket_api.h"
#include "text.h"

namespace relvo7link {

namespace {

struct TcpState {
    std::atomic<sock::Handle> fd{sock::kNone};   // written under the link mutex; read by TCP_IsOpen without it
    ReceiverThread receiver;
    ReceiveArea area;
};

TcpState& tcp()
{
#ifdef _WIN32
    // In the DLL's image: goes with it. An open connection's thread keeps the DLL loaded.
    constinit static TcpState state;
#else
    // Never destroyed: a connection left open at exit keeps its thread.
    static TcpState& state = *new TcpState;
#endif
    return state;
}

// Shut down first so the ReceiverThread's recv returns, join it, and close
// (before the join where only closing releases the recv).
void closeLocked()
{
    TcpState& s = tcp();
    const sock::Handle fd = s.fd.load();
    if (fd != sock::kNone) {
        shutdown(fd, sock::kShutBoth);
        if (sock::kCloseBeforeJoin)
            sock::closeHandle(fd);
    }
    s.receiver.join();
    if (fd != sock::kNone && !sock::kCloseBeforeJoin)
        sock::closeHandle(fd);
    s.fd = sock::kNone;
    deselectTransport();
}

bool isOpen() { return tcp().fd.load() != sock::kNone; }

int sendRequest(const uint8_t* frame, size_t size)
{
    TcpState& s = tcp();
    s.area.reset();
    const sock::Handle fd = s.fd.load();
    size_t done = 0;
    while (done < size) {
        const auto n = send(fd, reinterpret_cast<const char*>(frame + done), static_cast<int>(size - done),
                            sock::kSendFlags);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && sock::interrupted())
            continue;
        closeLocked();
        return MODBUS_ERR_CLOSED;
    }
    return 0;
}

int awaitReply(uint32_t seen, Clock::time_point deadline)
{
    return static_cast<int>(tcp().area.waitBeyond(seen, deadline));
}

const uint8_t* replyBytes() { return tcp().area.bytes(); }

}  // namespace

const Transport tcpTransport{Framing::Tcp, isOpen, sendRequest, awaitReply, replyBytes};

int tcpOpen(const char16_t* address, uint32_t port)
{
    if (address == nullptr)
        return TCP_ERR_SOCKET;
    std::lock_guard lock(linkMutex());
    closeLocked();
    if (!sock::startLibrary())
        return TCP_ERR_STARTUP;

    const sock::Handle fd = sock::openStream();
    if (fd == sock::kNone)
        return TCP_ERR_SOCKET;
    TcpState& s = tcp();
    s.fd = fd;   // from here on the socket exists until TCP_Close, whatever fails

    const uint32_t timeoutMs = ioTimeoutMs.load();
    const int noDelay = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay) != 0 ||
        !sock::setTimeouts(fd, timeoutMs))
        return TCP_ERR_CONNECT;

    // Dotted IPv4 only, no name lookup; text that does not parse is the all-ones
    // address, which cannot be connected to.
    const std::string text = utf16ToAscii(address);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = inet_addr(text.c_str());
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (!sock::connectWithin(fd, peer, timeoutMs))
        return TCP_ERR_CONNECT;

    s.area.reset();
    if (!s.receiver.start(fd, s.area))
        return TCP_ERR_STARTUP;
    activeTransport = &tcpTransport;
    return LINK_OK;
}

int tcpClose()
{
    std::lock_guard lock(linkMutex());
    closeLocked();
    return LINK_OK;
}

bool tcpIsOpen() { return isOpen(); }

#ifdef _WIN32
void tcpReleaseAtUnload()
{
    TcpState& s = tcp();
    const sock::Handle fd = s.fd.exchange(sock::kNone);
    if (fd != sock::kNone)
        sock::closeHandle(fd);
    s.receiver.release();
}
#endif

}  // namespace relvo7link
