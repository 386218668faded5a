// The HTTP endpoint against unfriendly clients, each a real socket over
// loopback: slow and idle connections by the hundred, request headers that
// trickle in, bodies it must not read, pipelined requests, compression asked
// for, and an IPv6 listener.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "HttpEncoding.h"
#include "HttpProbe.h"
#include "MetricsServer.h"

using namespace relvo7::exporter;
using namespace std::chrono_literals;
using relvo7::test::gunzip;
using relvo7::test::HttpProbe;
using relvo7::test::httpGet;

namespace {

// About 100 kB of metric text, as a few dozen relays give.
std::string sampleText() {
    // Relay names run from motor0 to motor1999, so every sample line is different and a body cut
    // short or reordered cannot still compare equal to text_.
    std::string text = "# TYPE relvo7_up gauge\n";
    for (int i = 0; i < 2000; ++i) text += "relvo7_up{relay=\"motor" + std::to_string(i) + "\"} 1\n";
    return text;
}

class Abuse : public ::testing::Test {
protected:
    // Port 0 lets the system choose a free port, and start returns it, or a value of 0 or less
    // with error filled. The metrics callback hands out text_ on every scrape, and the status
    // callback always gives "status\n".
    void start(ServerLimits limits = {}, const std::string& host = "127.0.0.1") {
        server_ = std::make_unique<MetricsServer>([this] { return text_; }, [] { return std::string("status\n"); },
                                                  WebConfig{}, limits);
        std::string error;
        port_ = server_->start(host, 0, error);
        ASSERT_GT(port_, 0) << error;
    }
    // Declared before server_, so it is built before and destroyed after the server whose callback
    // reads it through this.
    const std::string text_ = sampleText();
    std::unique_ptr<MetricsServer> server_;
    int port_ = 0;
};

TEST_F(Abuse, HundredsOfSlowAndIdleClientsDoNotKeepAScrapeWaiting) {
    ServerLimits limits;
    limits.connections = 512; // fewer than the clients below: the longest waiting go first
    start(limits);
    std::vector<std::unique_ptr<HttpProbe>> slow, idle;
    // Each slow client stops in the middle of a header name, so the server must keep its
    // connection open while it waits for the rest of the request.
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<HttpProbe>(port_));
        ASSERT_TRUE(slow.back()->send("GET /metrics HTTP/1.1\r\nHo"));
    }
    // These requests complete and each connection stays open as keep-alive. Together with the slow
    // ones that makes 600 connections against a cap of 512.
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<HttpProbe>(port_));
        ASSERT_EQ(idle.back()->get("/").status, 200) << "keep-alive client " << i;
    }
    // The results are not checked, because some of these connections may already have been dropped
    // by the server.
    for (auto& s : slow) s->send("s"); // still trickling: one more byte each

    // This fresh connection arrives over the cap. It can only be served if the server drops older
    // connections to make room.
    const auto scrape = httpGet(port_, "/metrics");
    EXPECT_EQ(scrape.status, 200);
    EXPECT_TRUE(scrape.body == text_);
    // Over the cap the slow clients, waiting longest, were dropped; the idle
    // keep-alives answered after them are still served.
    EXPECT_TRUE(slow.front()->closedByServer(10s));
    EXPECT_TRUE(idle.back()->get("/metrics").body == text_);
}

TEST_F(Abuse, ARequestHeaderHasADeadlineThatTricklingBytesDoNotMove) {
    ServerLimits limits;
    limits.requestDeadline = 300ms;
    start(limits);
    HttpProbe trickle(port_);
    ASSERT_TRUE(trickle.send("GET /metrics HTTP/1.1\r\nX-Slow: "));
    bool closed = false;
    // A failed send also counts as closed, because writing to a connection the server has shut can
    // fail before closedByServer sees the end. With a 300 ms deadline, cutting should happen
    // within the first few rounds.
    for (int i = 0; i < 200 && !closed; ++i) { // a byte every 50 ms: 10 s at the most
        closed = !trickle.send("a") || trickle.closedByServer(50ms);
    }
    EXPECT_TRUE(closed) << "a header trickling in for 10 s was never cut";

    // A keep-alive connection left idle goes the same way; a new one is served.
    HttpProbe idle(port_);
    // One answered request leaves the connection idle. It must then be closed in time rather than
    // held open without end.
    ASSERT_EQ(idle.get("/").status, 200);
    EXPECT_TRUE(idle.closedByServer(10s));
    EXPECT_EQ(httpGet(port_, "/metrics").status, 200);
}

TEST_F(Abuse, RequestBodiesAreRefusedUnread) {
    start();
    const std::string chunk(64 * 1024, 'x');
    // Methods other than GET are answered 405 with an Allow header. A GET that announces a body,
    // by length or by chunks, is answered 413. Every one of these replies closes the connection.
    const struct { const char* request; int status; } cases[] = {
        {"POST /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 400000000\r\n\r\n", 405},
        {"PUT / HTTP/1.1\r\nHost: a\r\nContent-Length: 400000000\r\nExpect: 100-continue\r\n\r\n", 405},
        {"DELETE /metrics HTTP/1.1\r\nHost: a\r\n\r\n", 405},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 400000000\r\n\r\n", 413},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n10000\r\n", 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        HttpProbe client(port_);
        ASSERT_TRUE(client.send(c.request));
        // Not asserted: the server may already have answered and closed the connection, so this
        // write can fail.
        client.send(chunk); // the start of a body; 400 MB never follow
        const auto reply = client.read();
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 405) {
            EXPECT_EQ(reply.header("allow"), "GET, HEAD");
        }
        EXPECT_EQ(reply.header("connection"), "close");
        EXPECT_TRUE(client.closedByServer(10s));
    }
    // After five refused bodies, a plain scrape on a new connection still gets through.
    EXPECT_EQ(httpGet(port_, "/metrics").status, 200);
}

TEST_F(Abuse, PipelinedRequestsAreAnsweredInOrder) {
    start();
    HttpProbe client(port_);
    ASSERT_TRUE(client.send("GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n"
                            "GET / HTTP/1.1\r\nHost: a\r\n\r\n"
                            "HEAD /metrics HTTP/1.1\r\nHost: a\r\n\r\n"
                            "GET /nothing HTTP/1.1\r\nHost: a\r\n\r\n"));
    const auto first = client.read();
    EXPECT_EQ(first.status, 200);
    EXPECT_TRUE(first.body == text_);
    EXPECT_EQ(client.read().body, "status\n");
    // A HEAD reply carries the body's Content-Length but no body. Without head=true, read would
    // wait for text_.size() bytes that never come and would swallow the 404 that follows.
    const auto head = client.read(10s, true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), std::to_string(text_.size()));
    EXPECT_EQ(client.read().status, 404);
    // After four pipelined answers the same socket still takes a new request.
    EXPECT_EQ(client.get("/").body, "status\n"); // and the connection goes on
}

TEST_F(Abuse, GzipIsTheOnlyCompressionOffered) {
    start();
    // The "br, gzip;q=0.5" case expects gzip despite its lower weight, because gzip is the only
    // compression the server has. An explicit gzip;q=0 refuses it even when br is offered.
    const struct { const char* accept; bool gzip; } cases[] = {
        {"gzip", true}, {"br", false}, {"br, gzip;q=0.5", true}, {"gzip;q=0, br", false},
        {"deflate, zstd", false}, {"*", true}, {"identity", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        const auto reply = httpGet(port_, "/metrics", std::string("Accept-Encoding: ") + c.accept + "\r\n");
        ASSERT_EQ(reply.status, 200);
        // header() yields "" for a missing name, so an uncompressed reply must carry no
        // Content-Encoding at all.
        EXPECT_EQ(reply.header("content-encoding"), c.gzip ? "gzip" : "");
        EXPECT_TRUE((c.gzip ? gunzip(reply.body) : reply.body) == text_);
        // Vary is expected on every reply, whether compressed or not.
        EXPECT_EQ(reply.header("vary"), "Accept-Encoding");
    }
}

TEST(AcceptEncoding, OnlyGzipOrAnyWithoutAZeroWeight) {
    // An explicit gzip entry decides even when * is listed. So "*;q=0, gzip" accepts and
    // "gzip;q=0, *" refuses. A zero weight refuses in any number of decimals, an empty q= counts
    // as accepted, and matching ignores case and spaces.
    const struct { const char* header; bool gzip; } cases[] = {
        {"", false},          {"gzip", true},        {"GZIP", true},           {"x-gzip", true},
        {" gzip ; q=1", true}, {"gzip;q=0", false},  {"gzip; q=0.000", false}, {"gzip;q=0.001", true},
        {"*;q=0", false},     {"*;q=0, gzip", true}, {"gzip;q=0, *", false},   {"br,deflate", false},
        {"gzipx", false},     {";;,,", false},       {"gzip;q=", true},
    };
    for (const auto& c : cases) EXPECT_EQ(acceptsGzip(c.header), c.gzip) << "'" << c.header << "'";
}

TEST_F(Abuse, AnIPv6ListenerTellsItsAddress) {
    {
        // A throwaway server, destroyed at the end of this block before the real one starts, finds
        // out whether ::1 can be bound at all.
        std::string error;
        MetricsServer check([] { return std::string(); }, [] { return std::string(); });
        if (check.start("::1", 0, error) < 0) GTEST_SKIP() << "no IPv6 loopback here: " << error;
    }
    start({}, "::1");
    // An IPv6 address is shown in brackets before the port.
    EXPECT_EQ(server_->address(), "[::1]:" + std::to_string(port_));
    // A listener on one specific address is not a listener on every address.
    EXPECT_FALSE(server_->everyAddress());
    EXPECT_TRUE(httpGet(port_, "/metrics", "", "::1").body == text_);
}

} // namespace
