// The endpoint's passwords against guessing clients, each a real socket over
// loopback (127.0.0.2 and on are other machines to the server): wrong
// passwords by the hundred never hold up an authorised scrape, guessing stays
// capped, each client gets a share, and a remembered password is only ever
// matched by itself. Also the header framing the endpoint refuses.
#include <crypt.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "HttpEncoding.h"
#include "HttpProbe.h"
#include "MetricsServer.h"

using namespace relvo7::exporter;
using namespace std::chrono_literals;
using relvo7::test::basicAuthLine;
using relvo7::test::HttpProbe;
using relvo7::test::httpGet;
using Clock = std::chrono::steady_clock;

namespace {

std::string bcrypt(const std::string& password, int cost) {
    char salt[64];
    crypt_data data{};
    crypt_gensalt_rn("$2y$", cost, nullptr, 0, salt, sizeof salt);
    return crypt_r(password.c_str(), salt, &data);
}

std::string otherMachine(int i) { return "127.0.0." + std::to_string(2 + i); }

std::string request(const std::string& password) {
    return "GET /metrics HTTP/1.1\r\nHost: a\r\n" + basicAuthLine("prometheus", password) + "\r\n";
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class Passwords : public ::testing::Test {
protected:
    // cost 10: about as slow as the hashes operators make (tens of milliseconds a check)
    void start(PasswordPoolLimits checks = {}, int cost = 10) {
        WebConfig web;
        web.users["prometheus"] = bcrypt("scrape-secret", cost);
        ServerLimits limits;
        limits.passwordChecks = checks;
        server_ = std::make_unique<MetricsServer>([] { return std::string("relvo7_up 1\n"); },
                                                  [] { return std::string("status\n"); }, web, limits);
        std::string error;
        port_ = server_->start("127.0.0.1", 0, error);
        ASSERT_GT(port_, 0) << error;
    }
    // Each guesser a connection of its own with one wrong password waiting.
    void guess(int clients, bool fromOneMachine) {
        for (int i = 0; i < clients; ++i) {
            guessers_.push_back(std::make_unique<HttpProbe>(port_, "127.0.0.1", fromOneMachine ? otherMachine(0) : otherMachine(i)));
            ASSERT_TRUE(guessers_.back()->connected());
            ASSERT_TRUE(guessers_.back()->send(request("guess" + std::to_string(i))));
        }
    }
    std::unique_ptr<MetricsServer> server_;
    std::vector<std::unique_ptr<HttpProbe>> guessers_;
    int port_ = 0;
};

TEST_F(Passwords, AnAuthorisedScrapeIsAnsweredPromptlyBeside128ClientsSendingWrongPasswords) {
    start();
    const std::string auth = basicAuthLine("prometheus", "scrape-secret");
    ASSERT_EQ(httpGet(port_, "/metrics", auth).status, 200); // Prometheus was scraping before the guessing began
    guess(128, false); // 128 bcrypt checks queued: about ten seconds of work at the guess cap
    HttpProbe prometheus(port_);
    double slowest = 0;
    for (int i = 0; i < 5; ++i) {
        const auto begin = Clock::now();
        const auto reply = prometheus.get("/metrics", auth);
        slowest = std::max(slowest, seconds(Clock::now() - begin));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, "relvo7_up 1\n");
    }
    std::printf("slowest of 5 authorised scrapes beside 128 clients sending wrong passwords: %.4f s\n", slowest);
    // The goal is 1 s; the bound leaves room for a loaded machine. Before,
    // each scrape waited for every queued guess's bcrypt (128 x 0.1 s).
    EXPECT_LT(slowest, 4.0);
    // The guessing goes on meanwhile and is refused.
    bool answered = false;
    for (int round = 0; round < 100 && !answered; ++round)
        for (auto& g : guessers_) {
            const auto reply = g->read(round == 0 ? 0ms : 10ms);
            if (reply.status == 0) continue;
            EXPECT_EQ(reply.status, 401);
            answered = true;
            break;
        }
    EXPECT_TRUE(answered);
}

TEST_F(Passwords, AClientThatHasNotFailedIsCheckedAheadOfGuessers) {
    PasswordPoolLimits checks;
    checks.checksPerSecond = 8;
    start(checks, 4);
    guess(16, false);
    for (auto& g : guessers_) ASSERT_EQ(g->read(10s).status, 401);
    // Each guesser tries again; a new password check (Prometheus after the
    // password was changed) arrives behind them and is checked first.
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(guessers_[i]->send(request("again" + std::to_string(i))));
    EXPECT_EQ(httpGet(port_, "/metrics", basicAuthLine("prometheus", "scrape-secret")).status, 200);
    int stillWaiting = 0;
    for (auto& g : guessers_) stillWaiting += g->read(0ms).status == 0;
    EXPECT_GE(stillWaiting, 8) << "16 guesses take two seconds at 8 a second";
}

TEST_F(Passwords, GuessingStaysCappedAndEachClientGetsAShare) {
    PasswordPoolLimits checks;
    checks.checksPerSecond = 20; // a burst of 20, then 20 a second
    checks.waitingPerClient = 4;
    start(checks, 4);
    const auto begin = Clock::now();
    guess(40, false);
    for (auto& g : guessers_) EXPECT_EQ(g->read(10s).status, 401);
    // 40 checks at 20 a second after a burst of 20: one second at least.
    EXPECT_GE(seconds(Clock::now() - begin), 0.9);

    // Ten at once from one machine: four wait their turn, the others are told to come back.
    guessers_.clear();
    guess(10, true);
    int refused = 0, denied = 0;
    for (auto& g : guessers_) {
        const auto reply = g->read(10s);
        if (reply.status == 429) {
            ++refused;
            EXPECT_EQ(reply.header("retry-after"), "1");
            EXPECT_TRUE(g->closedByServer(10s));
        }
        denied += reply.status == 401;
    }
    // Four wait at a time; a check done while the ten arrive makes room for one more.
    EXPECT_GE(denied, 4);
    EXPECT_GE(refused, 4);
    EXPECT_EQ(denied + refused, 10);
    EXPECT_EQ(httpGet(port_, "/metrics", basicAuthLine("prometheus", "scrape-secret")).status, 200);
}

TEST_F(Passwords, StoppingWithChecksWaitingEndsEveryConnection) {
    PasswordPoolLimits checks;
    checks.checksPerSecond = 1;
    start(checks, 4);
    guess(20, false);
    // One check done: the rest wait suspended, to be ended by the stop.
    int answered = -1;
    for (int round = 0; round < 100 && answered < 0; ++round)
        for (size_t i = 0; i < guessers_.size() && answered < 0; ++i)
            if (guessers_[i]->read(10ms).status == 401) answered = int(i);
    ASSERT_GE(answered, 0);
    server_->stop();
    for (size_t i = 0; i < guessers_.size(); ++i) {
        if (int(i) == answered) continue;
        // Ended unanswered or denied; a request the server had not yet read
        // when the stop began is refused (429: the pool takes nothing more).
        const auto reply = guessers_[i]->read(10s);
        EXPECT_TRUE(reply.status == 0 || reply.status == 401 || reply.status == 429) << reply.status;
        if (reply.status == 429) EXPECT_TRUE(guessers_[i]->closedByServer(10s));
    }
}

TEST(PasswordCheck, ARememberedPasswordIsMatchedByItselfAlone) {
    PasswordCheck check({{"prometheus", bcrypt("s3cret", 4)}, {"other", bcrypt("s3cret", 4)}});
    EXPECT_FALSE(check.remembered("prometheus", "s3cret"));
    EXPECT_FALSE(check.verify("prometheus", std::string("s3cret\0junk", 11)));
    EXPECT_TRUE(check.verify("prometheus", "s3cret"));
    EXPECT_TRUE(check.remembered("prometheus", "s3cret"));
    for (const std::string& wrong : std::vector<std::string>{"s3cre", "s3cret ", "S3cret", "", std::string("s3cret\0", 7)})
        EXPECT_FALSE(check.remembered("prometheus", wrong)) << wrong;
    EXPECT_FALSE(check.remembered("other", "s3cret")) << "remembered per user";
    EXPECT_FALSE(check.remembered("nobody", "s3cret"));
}

TEST(BasicCredentials, OnlyWellFormedBasicCredentialsWithoutNulBytes) {
    std::string user, password;
    EXPECT_TRUE(basicCredentials("Basic cHJvbWV0aGV1czpzM2NyZXQ=", user, password));
    EXPECT_EQ(user, "prometheus");
    EXPECT_EQ(password, "s3cret");
    EXPECT_TRUE(basicCredentials("basic   YTpiOmM=  ", user, password));
    EXPECT_EQ(password, "b:c");
    for (const char* bad : {"", "Basic", "Basic ", "Bearer cHJvbWV0aGV1czpzM2NyZXQ=", "Basic cHJvbWV0aGV1cw==",
                            "Basic cHJvbWV0aGV1czpzM2NyZXQ", "Basic cHJvbWV0aGV1czpzM2Ny*XQ=",
                            "Basic YTpzM2NyZXQAanVuaw==" /* a:s3cret\0junk */, "Basic YTpi=", "Basic YTpiYw=a"})
        EXPECT_FALSE(basicCredentials(bad, user, password)) << bad;
}

TEST_F(Passwords, HeadersWithANulByteOrASecondContentLengthAreRefusedAndTheConnectionClosed) {
    start({}, 4);
    const std::string auth = basicAuthLine("prometheus", "scrape-secret");
    const struct { std::string request; int status; } cases[] = {
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\nContent-Length: 41\r\n" + auth + "\r\n"
         "GET /metrics HTTP/1.1\r\nHost: b\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\n" + auth + auth + "\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nX-Note: a" + std::string(1, '\0') + "b\r\n" + auth + "\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\n" + auth.substr(0, auth.size() - 2) + std::string(1, '\0') + "junk\r\n\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nX-N" + std::string(1, '\0') + "ote: b\r\n" + auth + "\r\n", 400},
        {"GET /metrics HTTP/1.1\r\nHost: a  \r\nX-Note:b\t\r\nX-Empty:\r\n" + auth + "X-Last:\r\n\r\n", 200},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\n" + basicAuthLine("prometheus", std::string("scrape-secret\0junk", 18)) + "\r\n", 401},
        {"GET /metrics HTTP/1.1\r\nHost: a\r\nContent-Length: 0\r\n" + auth + "\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        HttpProbe client(port_);
        ASSERT_TRUE(client.send(c.request));
        const auto reply = client.read();
        EXPECT_EQ(reply.status, c.status);
        if (c.status == 400) {
            EXPECT_EQ(reply.header("connection"), "close");
            EXPECT_TRUE(client.closedByServer(10s)) << "nothing after it is taken for a request";
        }
    }
}

} // namespace
