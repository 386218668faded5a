// Opening a Modbus line: a relay that does not take the connection in the
// time allowed is said to have not answered in time, not "Operation now in
// progress" (the errno libmodbus leaves behind).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ModbusLine.h"

namespace relvo7::exporter {
namespace {

// A loopback listener whose queue is full: a further connection attempt is
// neither accepted nor refused (its SYN is dropped), as a relay that has gone
// quiet behind a network.
class FullListener {
public:
    FullListener() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // Fill the queue: connections that are never accepted.
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(c);
        }
        usleep(50000); // the handshakes of the fillers complete on the loopback
    }
    ~FullListener() {
        for (int c : fillers_) ::close(c);
        if (listener_ >= 0) ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

TEST(ModbusLineOpen, ATimeOutSaysTheRelayDidNotAnswerInTime) {
    FullListener quiet;
    ASSERT_NE(quiet.port(), 0);
    LineSpec spec;
    spec.host = "127.0.0.1";
    spec.port = quiet.port();
    ModbusLine line(spec, std::chrono::milliseconds(300));
    std::string error;
    ASSERT_FALSE(line.open(error));
    EXPECT_EQ(error, "cannot connect to 127.0.0.1:" + std::to_string(quiet.port()) +
                         ": the relay did not answer in time (no connection within 300 ms)");
    EXPECT_EQ(error.find("in progress"), std::string::npos);
}

TEST(ModbusLineOpen, ARefusedConnectionKeepsItsReason) {
    uint16_t closedPort = 0;
    {
        FullListener gone;
        closedPort = gone.port();
    }
    LineSpec spec;
    spec.host = "127.0.0.1";
    spec.port = closedPort;
    ModbusLine line(spec, std::chrono::milliseconds(300));
    std::string error;
    ASSERT_FALSE(line.open(error));
    EXPECT_NE(error.find("Connection refused"), std::string::npos) << error;
}

} // namespace
} // namespace relvo7::exporter
