/*
 * Resolves host and port with getaddrinfo and binds the first address that accepts a non-blocking,
 * close-on-exec listening socket. It then reads the bound address back to fill in the port, the
 * numeric text and whether it is a wildcard. On failure, fd stays -1 and error names the host as
 * it was asked.
 */
#include "ListenSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relvo7::exporter {

namespace {

void describeBound(ListenSocket& s) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    // Reading back matters when port 0 was asked for, because only here is the kernel's chosen
    // port known.
    getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &len);
    char text[INET6_ADDRSTRLEN] = "";
    if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        s.port = ntohs(v6.sin6_port);
        s.everyAddress = IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr);
        s.address = "[" + std::string(text) + "]:" + std::to_string(s.port);
    } else {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        s.port = ntohs(v4.sin_port);
        s.everyAddress = v4.sin_addr.s_addr == htonl(INADDR_ANY);
        s.address = std::string(text) + ":" + std::to_string(s.port);
    }
}

} // namespace

ListenSocket openListenSocket(const std::string& host, int port, std::string& error) {
    ListenSocket s;
    // IPv6 text is bracketed so the port stays readable: "::1" with 9727 shows as "[::1]:9727".
    const std::string shown = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV: the port is passed as digits, so no service name lookup happens.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error = "cannot listen on " + shown + ": " + gai_strerror(rc);
        return s;
    }
    int lastErrno = 0;
    // Stops at the first address that binds and listens; the message reports the errno of the last
    // failure.
    for (const addrinfo* a = found; a && s.fd < 0; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastErrno = errno;
            continue;
        }
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
            lastErrno = errno;
            close(fd);
            continue;
        }
        s.fd = fd;
        s.family = a->ai_family;
    }
    freeaddrinfo(found);
    if (s.fd < 0) {
        error = "cannot listen on " + shown + (lastErrno ? std::string(": ") + std::strerror(lastErrno) : std::string());
        return s;
    }
    describeBound(s);
    return s;
}

} // namespace relvo7::exporter
