#include "MetricsServer.h"

#include <gnutls/gnutls.h>
#include <microhttpd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "HttpEncoding.h"
#include "ListenSocket.h"

namespace relvo7::exporter {

struct Answer {
    unsigned status = MHD_HTTP_OK;
    std::string body;
    const char* type = nullptr; // plain text unless set
    bool close = false;         // the connection ends after it
    bool gzip = false;
    bool challenge = false;     // 401 with WWW-Authenticate
};

namespace {

constexpr const char* kMetricsType = "text/plain; version=0.0.4; charset=utf-8";
constexpr const char* kTextType = "text/plain; charset=utf-8";

MHD_Result queue(MHD_Connection* c, const Answer& a) {
    MHD_Response* r = MHD_create_response_from_buffer(a.body.size(), const_cast<char*>(a.body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r) return MHD_NO;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, a.type ? a.type : kTextType);
    if (a.status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(r, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    if (a.status == MHD_HTTP_TOO_MANY_REQUESTS) MHD_add_response_header(r, MHD_HTTP_HEADER_RETRY_AFTER, "1");
    if (a.gzip) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
    if (a.type == kMetricsType) MHD_add_response_header(r, MHD_HTTP_HEADER_VARY, "Accept-Encoding");
    if (a.close) MHD_add_response_header(r, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result ok = a.challenge ? MHD_queue_basic_auth_fail_response(c, "relvo7", r) : MHD_queue_response(c, a.status, r);
    MHD_destroy_response(r);
    return ok;
}

const char* header(MHD_Connection* c, const char* name) { return MHD_lookup_connection_value(c, MHD_HEADER_KIND, name); }

// Whether the client's certificate (if any) passes the configured rule.
bool clientCertificateAccepted(MHD_Connection* c, ClientAuth rule) {
    if (rule == ClientAuth::None) return true;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_GNUTLS_SESSION);
    if (!info || !info->tls_session) return false;
    const auto session = static_cast<gnutls_session_t>(info->tls_session);
    unsigned count = 0;
    const bool given = gnutls_certificate_get_peers(session, &count) != nullptr && count > 0;
    if (!given) return rule == ClientAuth::VerifyIfGiven;
    unsigned status = 0;
    return gnutls_certificate_verify_peers2(session, &status) == GNUTLS_E_SUCCESS && status == 0;
}

ConnectionWatch::Handle* watched(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionWatch::Handle*>(info->socket_context) : nullptr;
}

// What the header lines say about the request's framing: a NUL byte in a
// name or value, or a header given twice whose second copy would be taken
// for something else.
struct HeaderScan {
    struct Line {
        const char *key, *value;
        size_t keySize, valueSize;
    };
    std::vector<Line> lines; // in the order received
    int contentLengths = 0, authorizations = 0;
};

MHD_Result scanHeader(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
    auto* scan = static_cast<HeaderScan*>(cls);
    scan->lines.push_back({key ? key : "", value ? value : "", key ? keySize : 0, value ? valueSize : 0});
    const std::string_view name(scan->lines.back().key, scan->lines.back().keySize);
    auto is = [&](std::string_view lower) {
        if (name.size() != lower.size()) return false;
        for (size_t i = 0; i < name.size(); ++i)
            if ((name[i] | 0x20) != lower[i]) return false;
        return true;
    };
    if (is("content-length")) ++scan->contentLengths;
    if (is("authorization")) ++scan->authorizations;
    return MHD_YES;
}

// Whether a NUL byte came in a header line. libmicrohttpd (0.9.75) parses
// the header in place and measures names and values with strlen, so a value
// "a\0b" reaches the handler as "a": what it hid is still in the buffer
// between the value's end and the next line (or the header's end), where
// only the line's own terminators, turned into NULs, and trimmed blanks
// belong. Where the lines do not lie in one buffer in order (another
// version of the library), only the sizes given are searched.
bool headerHoldsNul(const HeaderScan& scan, const char* requestStart, size_t headerSize) {
    auto onlyLineEnds = [](const char* from, const char* to) {
        for (const char* p = from; p < to; ++p)
            if (*p != '\0' && *p != '\r' && *p != '\n' && *p != ' ' && *p != '\t') return false;
        return true;
    };
    const char* headerEnd = headerSize ? requestStart + headerSize : nullptr;
    for (size_t i = 0; i < scan.lines.size(); ++i) {
        const auto& line = scan.lines[i];
        if (std::memchr(line.key, 0, line.keySize) || std::memchr(line.value, 0, line.valueSize)) return true;
        const char* end = line.value + line.valueSize;
        const char* next = i + 1 < scan.lines.size() ? scan.lines[i + 1].key : headerEnd;
        // Scanned only where value, its end and the next line all lie in the header's bytes, in order.
        const bool inOneBuffer =
            headerEnd && next && line.value >= requestStart && end <= next && next <= headerEnd && next - end <= 8192;
        if (inOneBuffer && !onlyLineEnds(end, next)) return true;
    }
    return false;
}

// The share a client gets of the password checks: its IPv4 address, or the
// /64 of an IPv6 one (one machine usually holds a whole /64).
std::string clientOf(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return "?";
    char text[INET6_ADDRSTRLEN] = "?";
    if (info->client_addr->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
    } else if (info->client_addr->sa_family == AF_INET6) {
        in6_addr a = reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
        } else {
            std::memset(&a.s6_addr[8], 0, 8);
            inet_ntop(AF_INET6, &a, text, sizeof text);
        }
    }
    return text;
}

} // namespace

// The per-request state, from the header's arrival to the end of the answer.
struct MetricsServer::Request {
    enum class State { Queued, Checking, Accepted, Denied, Busy };
    std::atomic<State> state{State::Accepted};
    bool queued = false; // an answer (or refusal) is on its way
};

// libmicrohttpd's C callbacks: each gets the server as its closure.
struct MetricsServer::Callbacks {
    // Called when the header is in (a refusal is queued then, before any body
    // is read: libmicrohttpd closes such a connection after the answer), and
    // again when the request is whole (the answer; queued only then, so the
    // connection can be kept alive).
    static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char*, size_t* uploadSize, void** context) {
        auto* self = static_cast<MetricsServer*>(cls);
        auto* request = static_cast<Request*>(*context);
        using State = Request::State;
        if (request == nullptr) {
            if (auto* h = watched(c)) self->watch_.requestStarted(*h);
            request = new Request;
            *context = request;
            Answer refusal = self->refusal(c, method);
            if (refusal.status != MHD_HTTP_OK) {
                request->queued = true;
                return queue(c, refusal);
            }
            if (self->passwords_.required()) self->checkPassword(c, *request);
            // An accepted request is answered when whole, so the connection can be kept alive.
            if (request->state == State::Accepted || request->state == State::Checking) return MHD_YES;
        }
        if (*uploadSize != 0) { // body bytes: never read on
            *uploadSize = 0;
            return MHD_YES;
        }
        if (request->queued) return MHD_YES;
        switch (request->state.load()) {
        case State::Queued:
        case State::Checking: return MHD_YES; // resumed by the worker that checks it
        case State::Accepted: request->queued = true; return queue(c, self->answer(c, url));
        case State::Denied: {
            Answer a{MHD_HTTP_UNAUTHORIZED, "Unauthorized\n"};
            a.challenge = true;
            request->queued = true;
            return queue(c, a);
        }
        case State::Busy: {
            Answer a{MHD_HTTP_TOO_MANY_REQUESTS, "too many password checks waiting for this client; try again\n"};
            a.close = true;
            request->queued = true;
            return queue(c, a);
        }
        }
        return MHD_NO;
    }
    static void completed(void* cls, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
        if (*context == nullptr) return;
        delete static_cast<Request*>(*context);
        *context = nullptr;
        if (auto* h = watched(c)) static_cast<MetricsServer*>(cls)->watch_.requestEnded(*h, ConnectionWatch::Clock::now());
    }
    static void connection(void* cls, MHD_Connection* c, void** context, MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<MetricsServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            if (!info) return;
            *context = new ConnectionWatch::Handle(self->watch_.opened(info->connect_fd, ConnectionWatch::Clock::now()));
        } else if (auto* h = static_cast<ConnectionWatch::Handle*>(*context)) {
            self->watch_.closed(*h); // before libmicrohttpd closes the descriptor
            delete h;
            *context = nullptr;
        }
    }
    static void log(void* cls, const char* format, va_list args) {
        auto* self = static_cast<MetricsServer*>(cls);
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        std::lock_guard lock(self->stopMutex_);
        if (self->daemon_ == nullptr && self->startLog_.size() < 4096) self->startLog_ += text;
    }
};

MetricsServer::MetricsServer(std::function<std::string()> metrics, std::function<std::string()> status,
                             WebConfig web, ServerLimits limits)
    : metrics_(std::move(metrics)), status_(std::move(status)), web_(std::move(web)), limits_(limits),
      passwords_(web_.users), watch_(limits.connections, limits.requestDeadline) {}

MetricsServer::~MetricsServer() { stop(); }

Answer MetricsServer::refusal(MHD_Connection* c, const char* method) {
    Answer a;
    const std::string_view m = method;
    const char* length = header(c, MHD_HTTP_HEADER_CONTENT_LENGTH);
    HeaderScan scan;
    MHD_get_connection_values_n(c, MHD_HEADER_KIND, &scanHeader, &scan);
    const MHD_ConnectionInfo* size = MHD_get_connection_info(c, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
    if (headerHoldsNul(scan, method, size ? size->header_size : 0)) {
        a = {MHD_HTTP_BAD_REQUEST, "a request header holds a NUL byte\n"};
        a.close = true;
    } else if (scan.contentLengths > 1 || scan.authorizations > 1) {
        a = {MHD_HTTP_BAD_REQUEST, std::string(scan.contentLengths > 1 ? "Content-Length" : "Authorization") +
                                       " is given more than once\n"};
        a.close = true;
    } else if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD) {
        a = {MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD are answered here\n"};
        a.close = true;
    } else if ((length && std::string_view(length) != "0") || header(c, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
        a = {MHD_HTTP_CONTENT_TOO_LARGE, "a request here has no body\n"};
        a.close = true;
    } else if (web_.tls() && !clientCertificateAccepted(c, web_.clientAuth)) {
        a = {MHD_HTTP_FORBIDDEN, "a client certificate signed by the configured CA is required\n"};
        a.close = true;
    }
    return a;
}

void MetricsServer::checkPassword(MHD_Connection* c, Request& request) {
    using State = Request::State;
    std::string user, password;
    const char* authorization = header(c, MHD_HTTP_HEADER_AUTHORIZATION);
    if (!authorization || !basicCredentials(authorization, user, password)) {
        request.state = State::Denied;
        return;
    }
    if (passwords_.remembered(user, password)) {
        request.state = State::Accepted;
        return;
    }
    const std::string client = clientOf(c);
    if (!pool_ || !pool_->hasRoom(client)) {
        request.state = State::Busy;
        return;
    }
    // Suspended before the check is queued, so that the worker's resume
    // always finds it suspended; this thread is the only one queuing, so the
    // room seen above is still there.
    request.state = State::Checking;
    MHD_suspend_connection(c);
    Request* waiting = &request;
    const bool queued = pool_->submit(client, std::move(user), std::move(password), [c, waiting](bool accepted) {
        waiting->state = accepted ? State::Accepted : State::Denied;
        MHD_resume_connection(c);
    });
    if (!queued) {
        request.state = State::Busy;
        MHD_resume_connection(c);
    }
}

Answer MetricsServer::answer(MHD_Connection* c, const char* url) {
    Answer a;
    if (std::string_view(url) == "/metrics") {
        a.type = kMetricsType;
        a.body = metrics_();
        const char* accept = header(c, MHD_HTTP_HEADER_ACCEPT_ENCODING);
        if (accept && acceptsGzip(accept)) {
            a.body = gzipText(a.body);
            a.gzip = true;
        }
    } else if (std::string_view(url) == "/") {
        a.body = status_();
    } else {
        a = {MHD_HTTP_NOT_FOUND, "not found: /metrics has the metrics\n"};
    }
    return a;
}

int MetricsServer::start(const std::string& host, int port, std::string& error) {
    const ListenSocket socket = openListenSocket(host, port, error);
    if (socket.fd < 0) return -1;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME;
    if (socket.family == AF_INET6) flags |= MHD_USE_IPv6;
    if (web_.tls()) flags |= MHD_USE_TLS;
    std::vector<MHD_OptionItem> tls;
    if (web_.tls()) {
        tls.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(web_.keyPem.c_str())});
        tls.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(web_.certPem.c_str())});
        tls.push_back({MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>(web_.tlsPriorities.c_str())});
        if (web_.clientAuth != ClientAuth::None)
            tls.push_back({MHD_OPTION_HTTPS_MEM_TRUST, 0, const_cast<char*>(web_.clientCaPem.c_str())});
    }
    tls.push_back({MHD_OPTION_END, 0, nullptr});
    // Idle time-out of libmicrohttpd itself (reset by each byte): for clients
    // that stop reading an answer; ConnectionWatch keeps the request deadline.
    const auto idleSeconds = static_cast<unsigned>(std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::seconds>(limits_.requestDeadline + std::chrono::milliseconds(999)).count()));
    // Ready before the first request can arrive.
    if (passwords_.required()) pool_ = std::make_unique<PasswordPool>(passwords_, limits_.passwordChecks);
    MHD_Daemon* daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Callbacks::access, this,
        MHD_OPTION_EXTERNAL_LOGGER, &Callbacks::log, this, // first: catches what the others say
        MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(socket.fd),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(limits_.connections + 64), // room to drop the oldest
        MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds,
        MHD_OPTION_NOTIFY_CONNECTION, &Callbacks::connection, this,
        MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::completed, this,
        MHD_OPTION_ARRAY, tls.data(),
        MHD_OPTION_END);
    std::lock_guard lock(stopMutex_);
    if (!daemon) { // libmicrohttpd has closed the listening socket
        pool_.reset();
        std::string said = startLog_;
        while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
        for (size_t at; (at = said.find('\n')) != std::string::npos;) said.replace(at, 1, "; ");
        error = "cannot serve on " + socket.address + (web_.tls() ? " with the TLS certificate and key given" : "") +
                (said.empty() ? std::string() : ": " + said);
        return -1;
    }
    daemon_ = daemon;
    address_ = socket.address;
    everyAddress_ = socket.everyAddress;
    stopping_ = false;
    deadlines_ = std::thread([this] { watchDeadlines(); });
    return socket.port;
}

void MetricsServer::watchDeadlines() {
    const auto period = std::clamp(limits_.requestDeadline / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    std::unique_lock lock(stopMutex_);
    while (!stopSignal_.wait_for(lock, period, [this] { return stopping_; })) {
        lock.unlock();
        watch_.expire(ConnectionWatch::Clock::now());
        lock.lock();
    }
}

void MetricsServer::stop() {
    {
        std::lock_guard lock(stopMutex_);
        if (!daemon_) return;
        stopping_ = true;
    }
    stopSignal_.notify_all();
    deadlines_.join(); // before the descriptors it shuts down are closed
    // Every suspended connection resumed (its check done or refused) before
    // libmicrohttpd goes.
    if (pool_) pool_->stop();
    MHD_stop_daemon(daemon_);
    pool_.reset();
    std::lock_guard lock(stopMutex_);
    daemon_ = nullptr;
}

} // namespace relvo7::exporter
