// Link statistics: the counters by themselves, the panel engine's figures
// against the relay simulator (time-outs while it is silent, exception replies
// of a failing register, reset at the next connect), and a CRC error from a
// scripted peer on a pseudo-terminal.
#include <poll.h>

#include <atomic>
#include <thread>

#include "LinkStatistics.h"
#include "LinkStatisticsText.h"
#include "PanelTestSupport.h"
#include "StatisticsLink.h"
#include "support/peers.h"
#include "relvo7link.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

TEST(LinkStatisticsCounters, EachResultLandsInItsOwnCounter) {
    struct Case {
        int result;
        uint32_t exceptionCode;
    };
    const Case cases[] = {
        {20, 0}, {1, 0}, {2, 0},                           // successes: read bytes, write echo
        {MODBUS_ERR_TIMEOUT, 0}, {MODBUS_ERR_TIMEOUT, 0},  // time-outs
        {MODBUS_ERR_CRC, 0},                               // CRC
        {MODBUS_ERR_EXCEPTION, 2}, {MODBUS_ERR_EXCEPTION, 2}, {MODBUS_ERR_EXCEPTION, 6},
        {MODBUS_ERR_CLOSED, 0}, {MODBUS_ERR_ANSWER, 0}, {MODBUS_ERR_ANSWER, 0}, {0, 0}, // others by code
    };
    LinkStatistics stats;
    for (const Case& c : cases) stats.record(c.result, c.exceptionCode, microseconds(1000));
    const LinkStatisticsSnapshot s = stats.snapshot();
    EXPECT_EQ(s.transactions, std::size(cases));
    EXPECT_EQ(s.successes, 3u);
    EXPECT_EQ(s.timeouts, 2u);
    EXPECT_EQ(s.crcErrors, 1u);
    EXPECT_EQ(s.exceptions, (std::map<uint32_t, uint64_t>{{2, 2}, {6, 1}}));
    EXPECT_EQ(s.otherErrors, (std::map<int, uint64_t>{{MODBUS_ERR_CLOSED, 1}, {MODBUS_ERR_ANSWER, 2}, {0, 1}}));
    EXPECT_EQ(s.failures(), s.timeouts + s.crcErrors + s.exceptionReplies() + s.otherErrorCount());
    // Only answered transactions are timed: 3 successes and 3 exception replies.
    EXPECT_EQ(s.replies, 6u);
}

TEST(LinkStatisticsCounters, ReplyTimesAndTheirPercentile) {
    LinkStatistics stats;
    EXPECT_EQ(stats.snapshot().p99Reply, microseconds(0)); // nothing yet: no division by zero
    // 1..999 ms, 500 ms once more, then 1000 ms last.
    for (int i = 1; i <= 1000; ++i) stats.record(20, 0, milliseconds(i == 1000 ? 500 : i));
    stats.record(20, 0, milliseconds(1000));
    stats.record(MODBUS_ERR_TIMEOUT, 0, milliseconds(60000)); // no reply: not timed
    const LinkStatisticsSnapshot s = stats.snapshot();
    EXPECT_EQ(s.replies, 1001u);
    EXPECT_EQ(s.lastReply, milliseconds(1000));
    EXPECT_EQ(s.maxReply, milliseconds(1000));
    EXPECT_NEAR(static_cast<double>(s.meanReply.count()), 500500.0 - 0.5, 1000.0);
    // Nearest rank 991 of 1001 is 990 ms (500 appears twice); the histogram holds it within 1/32.
    EXPECT_GE(s.p99Reply, milliseconds(990));
    EXPECT_LE(s.p99Reply.count(), 990000 * 33 / 32);
    EXPECT_LE(s.p99Reply, s.maxReply);

    uint64_t binned = 0;
    for (uint64_t c : s.replyCounts) binned += c;
    EXPECT_EQ(binned, s.replies);
    ASSERT_EQ(s.replyCounts.size(), kReplyTimeBoundsMs.size() + 1);
    EXPECT_EQ(s.replyCounts[0], 1u); // <= 1 ms: the 1 ms reply only
    EXPECT_EQ(s.replyCounts[1], 1u); // (1, 2]

    stats.reset();
    const LinkStatisticsSnapshot r = stats.snapshot();
    EXPECT_EQ(r.transactions, 0u);
    EXPECT_EQ(r.replies, 0u);
    EXPECT_EQ(r.maxReply, microseconds(0));
    EXPECT_EQ(r.resets, s.resets + 1);
}

TEST(LinkStatisticsCounters, SmallAndHugeTimesStayInRange) {
    LinkStatistics stats;
    stats.record(20, 0, microseconds(-5)); // a clock that went back counts as 0
    stats.record(20, 0, microseconds(7));
    stats.record(20, 0, std::chrono::hours(10));
    const LinkStatisticsSnapshot s = stats.snapshot();
    EXPECT_EQ(s.replies, 3u);
    EXPECT_EQ(s.maxReply, std::chrono::hours(10));
    EXPECT_EQ(s.replyCounts.back(), 1u);
}

TEST(LinkStatisticsCounters, WritersOnTwoThreadsLoseNothing) {
    LinkStatistics stats;
    std::atomic<bool> go{false};
    auto writer = [&](int result) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 5000; ++i) stats.record(result, 3, microseconds(i));
    };
    std::thread a(writer, 20), b(writer, MODBUS_ERR_EXCEPTION);
    std::thread reader([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) (void)stats.snapshot();
    });
    go.store(true);
    a.join();
    b.join();
    reader.join();
    const LinkStatisticsSnapshot s = stats.snapshot();
    EXPECT_EQ(s.transactions, 10000u);
    EXPECT_EQ(s.successes, 5000u);
    EXPECT_EQ(s.exceptions.at(3), 5000u);
}

TEST(LinkStatisticsCounters, TooltipNamesEveryFigure) {
    LinkStatistics stats;
    stats.record(20, 0, microseconds(2500));
    stats.record(MODBUS_ERR_EXCEPTION, 2, microseconds(1500));
    stats.record(MODBUS_ERR_TIMEOUT, 0, microseconds(500000));
    stats.record(MODBUS_ERR_CLOSED, 0, microseconds(10));
    const std::string t = linkStatisticsTooltip(stats.snapshot());
    for (const char* part : {"Transakcje: 4", "Udane: 1", "Przekroczenia czasu: 1", "Błędy CRC: 0",
                             "Odpowiedzi z wyjątkiem: 1, kod 2: 1", "Inne błędy: 1, wynik -106: 1",
                             "ostatni 1.50, średni 2.00", "najdłuższy 2.50"})
        EXPECT_NE(t.find(part), std::string::npos) << part << "\n" << t;
    EXPECT_NE(linkStatisticsTooltip(LinkStatistics().snapshot()).find("brak odpowiedzi"), std::string::npos);
}

// ---- the panel engine against the relay simulator ----

using EngineStatistics = SimPanelTest;

TEST_F(EngineStatistics, SilenceCountsTimeOutsAndAFailingRegisterItsExceptionCode) {
    startSim(55);
    quietRelay();
    settings.nTimeout = 200;
    connect();
    ASSERT_TRUE(waitCycles(3));
    const LinkStatisticsSnapshot before = engine().linkStatistics().snapshot();
    EXPECT_GT(before.successes, 0u);
    EXPECT_EQ(before.timeouts, 0u);
    EXPECT_GT(before.replies, 0u);
    EXPECT_GT(before.maxReply, microseconds(0));

    sim->silenceFor(1000);
    ASSERT_TRUE(pumpUntil([&] { return engine().linkStatistics().snapshot().timeouts >= 2; }));
    sim->failRegister(100, 2); // the phase currents' block, read every cycle
    ASSERT_TRUE(pumpUntil([&] {
        const auto s = engine().linkStatistics().snapshot();
        return s.exceptions.count(2) && s.exceptions.at(2) >= 3;
    }));
    sim->failRegister(100, 0);

    const LinkStatisticsSnapshot s = engine().linkStatistics().snapshot();
    EXPECT_EQ(s.transactions, s.successes + s.failures());
    EXPECT_EQ(s.crcErrors, 0u);
    EXPECT_EQ(s.exceptions.size(), 1u);
    // Every count matches the reads the link really made since the connect.
    EXPECT_LE(s.transactions, link.reads().size() + link.writes().size());
    EXPECT_TRUE(engine().connected()); // time-outs and exceptions do not drop the link

    // The next connect starts again from zero (identification reads only).
    engine().ToggleConnection();
    const uint64_t resets = engine().linkStatistics().snapshot().resets;
    connect();
    const LinkStatisticsSnapshot fresh = engine().linkStatistics().snapshot();
    EXPECT_EQ(fresh.resets, resets + 1);
    EXPECT_EQ(fresh.timeouts, 0u);
    EXPECT_TRUE(fresh.exceptions.empty());
    EXPECT_LT(fresh.transactions, s.transactions);
}

// ---- a wrong CRC from a scripted peer on a pseudo-terminal ----

TEST(StatisticsLinkOverSerial, WrongCrcIsCountedAsSuch) {
    PtyPair pty;
    RealLink real;
    LinkStatistics stats;
    StatisticsLink link(real, stats);
    link.setIoTimeout(300);
    ASSERT_EQ(link.comOpen(pty.slavePath16()), 0);
    ASSERT_EQ(link.comSetup(1, 3, 0, 0), 0);

    // Peer: answers the first request with a good frame, the second with a
    // damaged CRC, the third with exception 3, and stays silent on the fourth.
    std::thread peer([&] {
        for (int i = 0; i < 4; ++i) {
            const Bytes request = readBytes(pty.master(), 8, milliseconds(3000));
            if (request.size() != 8) return;
            Bytes reply;
            if (i == 0 || i == 1) reply = withCrc({1, 3, 2, 0x00, 0x2A});
            if (i == 1) reply.back() ^= 0xFF;
            if (i == 2) reply = withCrc({1, 0x83, 3});
            if (!reply.empty()) writeBytes(pty.master(), reply);
        }
    });
    uint8_t buffer[4] = {};
    EXPECT_EQ(link.read03(1, 217, 1, buffer, sizeof buffer), 2);
    EXPECT_EQ(link.read03(1, 217, 1, buffer, sizeof buffer), MODBUS_ERR_CRC);
    EXPECT_EQ(link.read03(1, 217, 1, buffer, sizeof buffer), MODBUS_ERR_EXCEPTION);
    EXPECT_EQ(link.read03(1, 217, 1, buffer, sizeof buffer), MODBUS_ERR_TIMEOUT);
    peer.join();
    link.comClose();

    const LinkStatisticsSnapshot s = stats.snapshot();
    EXPECT_EQ(s.transactions, 4u);
    EXPECT_EQ(s.successes, 1u);
    EXPECT_EQ(s.crcErrors, 1u);
    EXPECT_EQ(s.exceptions, (std::map<uint32_t, uint64_t>{{3, 1}}));
    EXPECT_EQ(s.timeouts, 1u);
    EXPECT_EQ(s.replies, 2u);
}

} // namespace
