#pragma once
// A plain HTTP/1.1 client over a real socket for the exporter's tests and
// benchmark: it sends exactly the bytes it is given (slowly, pipelined, half a
// header, a body the server should refuse) and reads answers one at a time.
#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace relvo7::test {

struct HttpReply {
    int status = 0;                             // 0: no whole answer (closed, time-out, garbage)
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string header(const std::string& lowerName) const {
        const auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

class HttpProbe {
public:
    // host: IPv4 or IPv6 address; from: the IPv4 address to connect from (127.0.0.2: another client)
    HttpProbe(int port, const std::string& host = "127.0.0.1", const std::string& from = "");
    ~HttpProbe();
    HttpProbe(const HttpProbe&) = delete;
    HttpProbe& operator=(const HttpProbe&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool send(std::string_view bytes);
    // One answer; `head`: the answer to a HEAD request (no body follows). A
    // zero limit takes an answer only if it has already arrived.
    HttpReply read(std::chrono::milliseconds limit = std::chrono::seconds(10), bool head = false);
    // Whether the server ends the connection within `limit` (bytes it sends meanwhile are dropped).
    bool closedByServer(std::chrono::milliseconds limit);
    // GET path on this connection (keep-alive); extra: more header lines, each ending in \r\n.
    HttpReply get(const std::string& path, const std::string& extra = "");

private:
    bool fill(std::chrono::steady_clock::time_point end);
    int fd_ = -1;
    std::string buffered_;
};

// One GET on a fresh connection.
HttpReply httpGet(int port, const std::string& path, const std::string& extra = "",
                  const std::string& host = "127.0.0.1", const std::string& from = "");

// "Authorization: Basic ...\r\n" for user and password (any bytes).
std::string basicAuthLine(const std::string& user, const std::string& password);

// The text inside a gzip stream, or "" when it is not one.
std::string gunzip(const std::string& data);

} // namespace relvo7::test
