#include "MetricsServer.h"

#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace relvo7::exporter {

MetricsServer::MetricsServer(std::function<std::string()> metrics, std::function<std::string()> status)
    : server_(std::make_unique<httplib::Server>()) {
    // SO_REUSEADDR only: httplib's default adds SO_REUSEPORT, which would let a
    // second exporter bind the same port and take half the scrapes unnoticed.
    server_->set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server_->Get("/metrics", [metrics](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics(), "text/plain; version=0.0.4; charset=utf-8");
    });
    server_->Get("/", [status](const httplib::Request&, httplib::Response& res) {
        res.set_content(status(), "text/plain; charset=utf-8");
    });
}

MetricsServer::~MetricsServer() { stop(); }

int MetricsServer::start(const std::string& host, int port, std::string& error) {
    errno = 0;
    const int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (bound < 0) {
        error = "cannot listen on " + host + ":" + std::to_string(port) +
                (errno ? std::string(": ") + std::strerror(errno) : std::string());
        return -1;
    }
    ended_ = false;
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        ended_ = true;
    });
    // httplib's stop() only reaches a server that is already listening: wait
    // for that, so a stop() right after start() cannot leave accept() waiting.
    while (!server_->is_running() && !ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void MetricsServer::stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

} // namespace relvo7::exporter
