// The few socket calls that differ between BSD sockets and Winsock, so that
// tcp_socket.cpp and receiver.cpp read the same on both.
#pragma once
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace relvo7link::sock {

#ifdef _WIN32

// A SOCKET is pointer-sized: it must never pass through an int.
using Handle = SOCKET;
inline const Handle kNone = INVALID_SOCKET;
inline constexpr int kShutBoth = SD_BOTH;
inline constexpr int kSendFlags = 0;   // Winsock raises no SIGPIPE
// A blocked recv is only reliably released by closesocket, so TCP_Close closes
// before it joins the receiver.
inline constexpr bool kCloseBeforeJoin = true;

// Winsock 2.2, started once for the process and never cleaned up: WSACleanup
// may not run while the DLL is being unloaded, and the process's end releases
// it. Called under the link mutex. A failed start is tried again next time.
inline bool startLibrary()
{
    static bool started = false;
    if (!started) {
        WSADATA data;
        started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started;
}

// Not inherited by child processes of the calling program.
inline Handle openStream()
{
    return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
}

inline void closeHandle(Handle h) { closesocket(h); }

// Winsock reports through WSAGetLastError(), never errno: a stale errno would
// make a retry loop spin. There are no signals to retry after; WSAEINTR means
// the socket was closed under the call.
inline bool interrupted() { return false; }
inline bool receiveTimedOut() { return WSAGetLastError() == WSAETIMEDOUT; }

// Connects a blocking socket, giving up after `ms` milliseconds (0: when the
// system does). Winsock's connect ignores the send time-out and would wait the
// system's own time-out (minutes), so the connect runs non-blocking and is
// waited for here; the socket is blocking again afterwards.
inline bool connectWithin(Handle h, const sockaddr_in& peer, uint32_t ms)
{
    u_long nonBlocking = 1;
    if (ioctlsocket(h, FIONBIO, &nonBlocking) != 0)
        return false;
    bool connected = connect(h, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(h, &writable);
        FD_SET(h, &failed);   // a refused or failed connect shows here
        timeval limit{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
        connected = select(0, nullptr, &writable, &failed, ms == 0 ? nullptr : &limit) == 1 &&
                    FD_ISSET(h, &writable);
    }
    u_long blocking = 0;
    return ioctlsocket(h, FIONBIO, &blocking) == 0 && connected;
}

// Send and receive time-outs are DWORD milliseconds.
inline bool setTimeouts(Handle h, uint32_t ms)
{
    const DWORD value = ms;
    const char* raw = reinterpret_cast<const char*>(&value);
    return setsockopt(h, SOL_SOCKET, SO_SNDTIMEO, raw, sizeof value) == 0 &&
           setsockopt(h, SOL_SOCKET, SO_RCVTIMEO, raw, sizeof value) == 0;
}

#else

using Handle = int;
inline constexpr Handle kNone = -1;
inline constexpr int kShutBoth = SHUT_RDWR;
// MSG_NOSIGNAL: a peer that has gone away gives an error, never SIGPIPE.
inline constexpr int kSendFlags = MSG_NOSIGNAL;
// shutdown wakes the receiver's recv; the descriptor is closed only after the
// join, so its number cannot be reused under the thread.
inline constexpr bool kCloseBeforeJoin = false;

inline bool startLibrary() { return true; }
inline Handle openStream() { return socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP); }
inline void closeHandle(Handle h) { close(h); }
inline bool interrupted() { return errno == EINTR; }
inline bool receiveTimedOut() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// The socket's send time-out (setTimeouts) bounds a blocking connect.
inline bool connectWithin(Handle h, const sockaddr_in& peer, uint32_t)
{
    int rc;
    do
        rc = connect(h, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    while (rc != 0 && interrupted());
    return rc == 0;
}

inline bool setTimeouts(Handle h, uint32_t ms)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
    return setsockopt(h, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0 &&
           setsockopt(h, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

#endif

}  // namespace relvo7link::sock
