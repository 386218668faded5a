#pragma once
// The exporter's HTTP side: cpp-httplib serving GET /metrics (the Prometheus
// text format made by a function given at construction) and GET / (a short
// plain-text status of the relays). The server runs on its own thread from
// start() until stop() or destruction, which join it.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib { class Server; }

namespace relvo7::exporter {

class MetricsServer {
public:
    MetricsServer(std::function<std::string()> metrics, std::function<std::string()> status);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Binds host:port (port 0: a free port) and starts serving. Returns the
    // port, or -1 with the reason in `error`.
    int start(const std::string& host, int port, std::string& error);
    void stop();

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> ended_{false}; // the listening thread has left httplib
};

} // namespace relvo7::exporter
