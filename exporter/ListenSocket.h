#pragma once
// The exporter's listening socket, made before the HTTP server takes it over:
// HOST may be a name, an IPv4 address or an IPv6 address ("::1"; brackets are
// taken off by parseListen). SO_REUSEADDR only, never SO_REUSEPORT, so a second
// exporter on the same port is refused instead of taking half the scrapes.
#include <string>

namespace relvo7::exporter {

struct ListenSocket {
    int fd = -1;
    int family = 0;        // AF_INET or AF_INET6
    int port = 0;          // the port bound (a free one when 0 was asked for)
    std::string address;   // what was bound, numeric: "127.0.0.1:9727", "[::1]:9727"
    bool everyAddress = false; // bound to 0.0.0.0 or ::
};

// Binds and listens (non-blocking). Returns fd -1 with the reason in `error`.
ListenSocket openListenSocket(const std::string& host, int port, std::string& error);

} // namespace relvo7::exporter
