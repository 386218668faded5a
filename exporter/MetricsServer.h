#pragma once
// The exporter's HTTP side on libmicrohttpd: GET /metrics (the Prometheus text
// made by a function given at construction, gzip when asked for) and GET / (a
// short plain-text status of the relays), over HTTPS and behind basic-auth
// passwords when the web configuration says so. One event-driven thread
// serves every connection, so clients that send slowly or not at all only
// hold a connection, never a worker; ConnectionWatch bounds how many and how
// long. Requests other than GET and HEAD, and any request body, are refused
// without reading the body. Passwords not remembered from an earlier
// scrape are checked on PasswordPool's workers while the connection waits
// suspended, so the one HTTP thread never runs bcrypt. A request header
// holding a NUL byte or a second Content-Length (or Authorization) is answered
// 400 and the connection closed. start() to stop() or destruction.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ConnectionWatch.h"
#include "PasswordCheck.h"
#include "PasswordPool.h"
#include "WebConfig.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace relvo7::exporter {

struct Answer;

struct ServerLimits {
    size_t connections = 512;                          // open at once; the longest waiting is dropped beyond
    std::chrono::milliseconds requestDeadline{10000};  // to deliver a whole request header, idle included
    PasswordPoolLimits passwordChecks;
};

class MetricsServer {
public:
    MetricsServer(std::function<std::string()> metrics, std::function<std::string()> status,
                  WebConfig web = {}, ServerLimits limits = {});
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds host:port (port 0: a free port) and starts serving. Returns the
    // port, or -1 with the reason in `error`.
    int start(const std::string& host, int port, std::string& error);
    void stop();

    // After start(): what was bound, "127.0.0.1:9727" or "[::1]:9727", and
    // whether that is every address of the machine (0.0.0.0 or ::).
    const std::string& address() const { return address_; }
    bool everyAddress() const { return everyAddress_; }
    bool tls() const { return web_.tls(); }

private:
    struct Callbacks; // libmicrohttpd's C callbacks, friends of this class
    friend struct Callbacks;
    struct Request;
    // What the request header alone decides: a refusal, or status 200 to go on.
    Answer refusal(MHD_Connection* connection, const char* method);
    // The password part: decided at once (remembered, missing, no room to
    // check) or the connection suspended until a worker has checked it.
    void checkPassword(MHD_Connection* connection, Request& request);
    Answer answer(MHD_Connection* connection, const char* url);
    void watchDeadlines();

    const std::function<std::string()> metrics_, status_;
    const WebConfig web_;
    const ServerLimits limits_;
    PasswordCheck passwords_;
    std::unique_ptr<PasswordPool> pool_; // while serving, when passwords are required
    ConnectionWatch watch_;
    MHD_Daemon* daemon_ = nullptr;
    std::string address_;
    bool everyAddress_ = false;
    std::string startLog_; // libmicrohttpd's messages while starting, for the error

    std::thread deadlines_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};

} // namespace relvo7::exporter
