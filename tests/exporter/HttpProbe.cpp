/*
 * A small HTTP/1.x client for tests over a raw TCP socket. The constructor connects to a literal
 * IPv4 or IPv6 address, optionally from a given IPv4 source address. send writes request bytes,
 * and read parses one reply out of buffered_, which fill tops up one recv at a time until a
 * deadline. Bytes past the end of a reply stay buffered for the next read. If the connection
 * fails, fd_ is left negative and every later call fails. Free helpers make a one-shot GET, build
 * a Basic authorization line and decode gzip bodies.
 */
#include "HttpProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace relvo7::test {

using Clock = std::chrono::steady_clock;

HttpProbe::HttpProbe(int port, const std::string& host, const std::string& from) {
    sockaddr_storage a{};
    socklen_t len = 0;
    // A colon can only be in an IPv6 literal, so it picks the family. Host names are not resolved,
    // and a failed parse returns without opening a socket.
    if (host.find(':') != std::string::npos) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) != 1) return;
        len = sizeof v6;
    } else {
        auto& v4 = reinterpret_cast<sockaddr_in&>(a);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<uint16_t>(port));
        if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) != 1) return;
        len = sizeof v4;
    }
    fd_ = socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The source address is bound before connect so that the connection leaves from it. Failing to
    // parse or bind it drops the socket.
    if (fd_ >= 0 && !from.empty()) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
            bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

HttpProbe::~HttpProbe() {
    if (fd_ >= 0) close(fd_);
}

bool HttpProbe::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL makes a peer that has closed give an error instead of raising SIGPIPE. The
        // loop repeats because send may take only part of the bytes.
        const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return fd_ >= 0;
}

// More bytes into the buffer; false on end, error or the limit.
bool HttpProbe::fill(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    // Past the limit, what has already arrived is still taken (a zero limit: an answer already here).
    if (fd_ < 0 || poll(&p, 1, static_cast<int>(std::max<long long>(0, left))) <= 0) return false;
    char chunk[65536];
    // Takes at most 64 KiB per call. A return of 0 (the peer closed) or an error ends the caller's
    // wait.
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffered_.append(chunk, static_cast<size_t>(n));
    return true;
}

HttpReply HttpProbe::read(std::chrono::milliseconds limit, bool head) {
    const auto end = Clock::now() + limit;
    HttpReply r;
    size_t headerEnd;
    while ((headerEnd = buffered_.find("\r\n\r\n")) == std::string::npos)
        if (!fill(end)) return r;
    const std::string head_ = buffered_.substr(0, headerEnd);
    size_t at = head_.find("\r\n");
    const std::string statusLine = head_.substr(0, at);
    // The status code sits at offsets 9 to 11. With "HTTP/1.1 200 OK", the length check passes and
    // atoi reads 200.
    if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) return r;
    while (at != std::string::npos && at < head_.size()) {
        const size_t next = head_.find("\r\n", at + 2);
        const std::string line = head_.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        if (const auto colon = line.find(':'); colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // Header names are stored lowercased, so lookups must use lowercase names such as
            // "content-length".
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            r.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        at = next;
    }
    // A reply to HEAD carries no body even when it announces a length, so none is awaited.
    const size_t length = head ? 0 : std::strtoul(r.header("content-length").c_str(), nullptr, 10);
    while (buffered_.size() < headerEnd + 4 + length)
        if (!fill(end)) return r;
    r.body = buffered_.substr(headerEnd + 4, length);
    // Only this reply is consumed; any following bytes stay buffered for the next read.
    buffered_.erase(0, headerEnd + 4 + length);
    r.status = std::atoi(statusLine.c_str() + 9);
    return r;
}

bool HttpProbe::closedByServer(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        pollfd p{fd_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // The wait is at least 1 ms, so the loop does not spin once the time left rounds to zero.
        // Data that arrives is discarded; only end of stream or an error counts as closed.
        if (poll(&p, 1, static_cast<int>(std::max<long long>(left, 1))) <= 0) continue;
        char chunk[65536];
        if (recv(fd_, chunk, sizeof chunk, 0) <= 0) return true;
    }
    return false;
}

HttpReply HttpProbe::get(const std::string& path, const std::string& extra) {
    // Each line in extra must end in CRLF, as basicAuthLine's output does. The final CRLF closes
    // the header block.
    if (!send("GET " + path + " HTTP/1.1\r\nHost: relvo7\r\n" + extra + "\r\n")) return {};
    return read();
}

HttpReply httpGet(int port, const std::string& path, const std::string& extra, const std::string& host,
                  const std::string& from) {
    // The connection lives only for this one request and closes when probe goes out of scope.
    HttpProbe probe(port, host, from);
    return probe.get(path, extra);
}

std::string basicAuthLine(const std::string& user, const std::string& password) {
    static const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::string plain = user + ":" + password;
    std::string coded;
    // Base64 turns each 3 bytes into 4 letters, and missing bytes become '='. For example, user
    // "a" with an empty password gives "a:", which encodes to "YTo=".
    for (size_t i = 0; i < plain.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(plain[i]) << 16;
        if (i + 1 < plain.size()) v |= static_cast<unsigned char>(plain[i + 1]) << 8;
        if (i + 2 < plain.size()) v |= static_cast<unsigned char>(plain[i + 2]);
        coded += letters[(v >> 18) & 63];
        coded += letters[(v >> 12) & 63];
        coded += i + 1 < plain.size() ? letters[(v >> 6) & 63] : '=';
        coded += i + 2 < plain.size() ? letters[v & 63] : '=';
    }
    return "Authorization: Basic " + coded + "\r\n";
}

std::string gunzip(const std::string& data) {
    z_stream z{};
    // Per zlib, adding 16 to a window of 15 accepts only a gzip wrapper.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    char chunk[65536];
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - z.avail_out);
    }
    inflateEnd(&z);
    // An error or truncated input ends the loop with a code other than Z_STREAM_END, and the
    // result is then an empty string.
    return rc == Z_STREAM_END ? out : std::string();
}

} // namespace relvo7::test
