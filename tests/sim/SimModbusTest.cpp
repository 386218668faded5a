// The simulator over real Modbus: libmodbus clients on TCP loopback and on the
// simulator's pseudo-terminal.
#include "ModbusServer.h"
#include "RelayRegisters.h"
#include "RelaySimulator.h"

#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace relvo7::sim;
namespace r = relvo7::sim::reg;

namespace {

using ModbusPtr = std::unique_ptr<modbus_t, void (*)(modbus_t*)>;

// Deleter for ModbusPtr. The connection is closed before the context is freed, because the context
// cannot be used once modbus_free has run.
void closeAndFree(modbus_t* ctx)
{
    modbus_close(ctx);
    modbus_free(ctx);
}

// Returns a null pointer when the context cannot be created or the connection fails, so every
// caller must check the result before using it. The client talks to unit 1.
ModbusPtr tcpClient(int port, uint32_t timeoutMs = 1000)
{
    ModbusPtr ctx(modbus_new_tcp("127.0.0.1", port), closeAndFree);
    if (!ctx || modbus_connect(ctx.get()) != 0)
        return ModbusPtr(nullptr, closeAndFree);
    // Splits the millisecond timeout into seconds and microseconds. For example, 1000 ms gives 1 s
    // and 0 µs, and 1500 ms gives 1 s and 500000 µs.
    modbus_set_response_timeout(ctx.get(), timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    modbus_set_slave(ctx.get(), 1);
    return ctx;
}

ModbusPtr rtuClient(const std::string& path, int slave = 1, uint32_t timeoutMs = 1000)
{
    // 9600 Bd, no parity, 8 data bits and 2 stop bits make an 11-bit character. That is the
    // character length the line-time tests below count with.
    ModbusPtr ctx(modbus_new_rtu(path.c_str(), 9600, 'N', 8, 2), closeAndFree);
    if (!ctx || modbus_connect(ctx.get()) != 0)
        return ModbusPtr(nullptr, closeAndFree);
    modbus_set_response_timeout(ctx.get(), timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    modbus_set_slave(ctx.get(), slave);
    return ctx;
}

// Register values run from 0 to 65535, so -1 can only mean failure. errno is left as the failed
// call set it, which lets lastException read it.
int read1(modbus_t* ctx, int reg)
{
    uint16_t v = 0;
    return modbus_read_registers(ctx, reg, 1, &v) == 1 ? v : -1;
}

// The exception code of the last failed call, or 0 when it was no exception.
int lastException()
{
    // libmodbus reports an exception reply as errno = MODBUS_ENOBASE + code. For example, illegal
    // data address (2) arrives as MODBUS_ENOBASE + 2 and comes back as 2. A timeout sets ETIMEDOUT
    // instead and yields 0. Call this right after the failed call, before anything else overwrites
    // errno.
    if (errno > MODBUS_ENOBASE && errno < MODBUS_ENOBASE + 12)
        return errno - MODBUS_ENOBASE;
    return 0;
}

// Waits (bounded) until the simulator answers again.
bool waitAnswering(RelaySimulator& sim, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 20 ms. The last check after the deadline still counts a simulator that came back
    // at the very end.
    while (std::chrono::steady_clock::now() < end) {
        if (sim.answering())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return sim.answering();
}

// A commissioned simulator with a TCP server on a free loopback port and one connected client. The
// client is declared after the simulator, so it is destroyed first and its connection closes while
// the server is still running.
struct TcpSim : ::testing::Test {
    SimOptions options() const
    {
        SimOptions o;
        o.commissioned = true;
        return o;
    }
    RelaySimulator sim{options()};
    int port = -1;
    ModbusPtr client{nullptr, closeAndFree};

    void SetUp() override
    {
        // Freezing before the server starts means a register read over the wire and
        // sim.registerValue see the same model time.
        sim.freeze(true); // the model moves only when the test says so
        // Port 0 lets the operating system choose a free port. startTcp returns the bound port,
        // which must be positive.
        port = sim.startTcp("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        client = tcpClient(port);
        ASSERT_TRUE(client);
    }
};

TEST_F(TcpSim, ReadsVersionMeasurementsAndStates)
{
    // 55 is the version a simulator reports when no version is set.
    EXPECT_EQ(read1(client.get(), 217), 55);
    // Thirty model seconds let the measurements move away from their start. Because the model is
    // frozen otherwise, each value read over the wire must equal registerValue exactly.
    sim.advanceSeconds(30.0);
    uint16_t block[100];
    for (int first : {100, 110, 120, 130}) {
        ASSERT_EQ(modbus_read_registers(client.get(), first, 10, block), 10) << first;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(block[i], sim.registerValue(first + i)) << first + i;
    }
    // With 30 model seconds elapsed, register 100 is expected near 320, within a tolerance of 12.
    EXPECT_NEAR(sim.registerValue(100), 320, 12);
    ASSERT_EQ(modbus_read_registers(client.get(), 240, 3, block), 3);
    EXPECT_EQ(block[0] & r::StatusMotorRelay, r::StatusMotorRelay);
    // Each read covers one mapped range at its full length: 98–99, 141–147, 243–262, 150–230,
    // 300–315 and 325–326. A shorter map would refuse the block.
    EXPECT_EQ(modbus_read_registers(client.get(), 98, 2, block), 2);
    EXPECT_EQ(modbus_read_registers(client.get(), 141, 7, block), 7); // power factors and the journal pointer
    EXPECT_EQ(modbus_read_registers(client.get(), 243, 20, block), 20);
    EXPECT_EQ(modbus_read_registers(client.get(), 150, 81, block), 81);
    EXPECT_EQ(modbus_read_registers(client.get(), 300, 16, block), 16);
    EXPECT_EQ(modbus_read_registers(client.get(), 325, 2, block), 2);
}

TEST_F(TcpSim, RegistersOutsideTheMapAnswerIllegalAddress)
{
    uint16_t block[10];
    // Each address lies just outside one of the ranges read in the test above. For example, 148
    // and 149 sit between 141–147 and 150, 263 is just past 243–262, and 316 is just past 300–315.
    for (int reg : {0, 97, 148, 149, 231, 236, 238, 263, 316, 324, 327, 9999, 65535}) {
        EXPECT_EQ(modbus_read_registers(client.get(), reg, 1, block), -1) << reg;
        EXPECT_EQ(lastException(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS) << reg;
    }
    // A block that runs past the end of a range is refused whole.
    EXPECT_EQ(modbus_read_registers(client.get(), 145, 5, block), -1);
    // The block 145–149 holds three valid registers (145–147) and two unmapped ones (148, 149). No
    // part of it is returned.
    EXPECT_EQ(lastException(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    // The connection stays usable.
    EXPECT_EQ(read1(client.get(), 217), 55);
}

TEST_F(TcpSim, WritesAreCheckedAndTakeEffect)
{
    EXPECT_EQ(modbus_write_register(client.get(), 151, 150), 1);
    EXPECT_EQ(read1(client.get(), 151), 150);
    struct Bad { int reg; int value; int exception; };
    // Exception 3 (illegal data value) means the register is writable but the value is refused.
    // This includes writing 55 to the version register 217, and command 9 to 237. Exception 2
    // (illegal data address) means the register is read-only (100, 240) or unmapped (149).
    const Bad bad[] = {{151, 19, 3}, {201, 7, 3}, {201, 25, 3}, {217, 55, 3}, {207, 1, 3},
                       {100, 1, 2},  {240, 0, 2}, {149, 0, 2},  {237, 9, 3}};
    for (const Bad& b : bad) {
        EXPECT_EQ(modbus_write_register(client.get(), b.reg, b.value), -1) << b.reg;
        EXPECT_EQ(lastException(), b.exception) << b.reg;
    }
    // The refused writes left the earlier value 150 in place.
    EXPECT_EQ(read1(client.get(), 151), 150);
    // Negative settings travel as two's complement.
    EXPECT_EQ(modbus_write_register(client.get(), 194, 0xFFF7), 1);
    EXPECT_EQ(read1(client.get(), 194), 0xFFF7);
    // 211 = 1 restores the factory values (version 55).
    EXPECT_EQ(modbus_write_register(client.get(), 211, 1), 1);
    // After the factory reset, 151 is back at 100 and 194 is back at 0.
    EXPECT_EQ(read1(client.get(), 151), 100);
    EXPECT_EQ(read1(client.get(), 194), 0);
}

TEST_F(TcpSim, CommandsTripsJournalAndReset)
{
    sim.advanceSeconds(5.0);
    // Command 0 (stop) clears the motor relay bit at once, with no model time passing.
    EXPECT_EQ(modbus_write_register(client.get(), 237, 0), 1); // stop
    EXPECT_EQ(read1(client.get(), 240) & r::StatusMotorRelay, 0);
    EXPECT_EQ(modbus_write_register(client.get(), 237, 2), 1); // start
    sim.advanceSeconds(5.0);
    EXPECT_EQ(read1(client.get(), 240) & r::StatusMotorRelay, int(r::StatusMotorRelay));

    // The model has now run 5 + 5 + 60 = 70 s. That is one whole operating minute, the value
    // checked in the journal entry below.
    sim.advanceSeconds(60.0);
    sim.trip(Protection::OverCurrent);
    uint16_t w[3];
    ASSERT_EQ(modbus_read_registers(client.get(), 240, 3, w), 3);
    // Both bits are masked so the check sees the fault bit set and the motor relay bit cleared in
    // a single comparison.
    EXPECT_EQ(w[0] & (r::StatusFault | r::StatusMotorRelay), r::StatusFault);
    // Register 241 is a bit mask, with bit AlarmOverCurrent set. The journal entry below stores
    // the alarm number itself.
    EXPECT_EQ(w[1], 1u << r::AlarmOverCurrent);
    EXPECT_GT(read1(client.get(), 300), 1600); // above 4 x 40 A in tenths
    const int pointer = read1(client.get(), 147);
    uint16_t e[4];
    // The journal holds 5 entries of 4 registers each, starting at 243 (243–262). The test expects
    // the trip just recorded in slot (pointer + 1) mod 5. For example, pointer 4 gives slot 0 at
    // 243, and pointer 0 gives slot 1 at 247.
    ASSERT_EQ(modbus_read_registers(client.get(), 243 + 4 * ((pointer + 1) % 5), 4, e), 4);
    EXPECT_EQ(e[0], r::AlarmOverCurrent);
    EXPECT_EQ(e[1], read1(client.get(), 300));
    // Words 2 and 3 form a 32-bit count, high word first.
    EXPECT_EQ((uint32_t(e[2]) << 16) | e[3], 1u); // one operating minute

    // In the fault state the relay refuses a start; 55 resets it.
    EXPECT_EQ(modbus_write_register(client.get(), 237, 2), -1);
    EXPECT_EQ(lastException(), 3);
    // Command 55 clears both the fault bit in 240 and the alarm mask in 241.
    EXPECT_EQ(modbus_write_register(client.get(), 237, 55), 1);
    EXPECT_EQ(read1(client.get(), 240) & r::StatusFault, 0);
    EXPECT_EQ(read1(client.get(), 241), 0);
}

TEST_F(TcpSim, RestartCommandGoesSilentThenComesBackWithSettings)
{
    // Set before the restart so the test can check that settings survive it.
    ASSERT_EQ(modbus_write_register(client.get(), 153, 120), 1);
    EXPECT_EQ(modbus_write_register(client.get(), 237, 88), 1); // the command itself is answered
    // A 200 ms timeout makes the read against the silent simulator fail fast, with ETIMEDOUT
    // rather than an exception code.
    modbus_set_response_timeout(client.get(), 0, 200000);
    EXPECT_EQ(read1(client.get(), 217), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    ASSERT_TRUE(waitAnswering(sim, std::chrono::milliseconds(5000)));
    // Drops any bytes still queued from the request that timed out, so they are not taken as the
    // reply to the next request.
    modbus_flush(client.get());
    modbus_set_response_timeout(client.get(), 1, 0);
    // A late reply to nothing may not come; the next read is answered normally.
    int v = -1;
    // Up to three attempts, because a stale reply can still spoil the first read.
    for (int i = 0; i < 3 && v < 0; ++i)
        v = read1(client.get(), 153);
    EXPECT_EQ(v, 120);
    // After the restart the motor relay is off.
    EXPECT_EQ(read1(client.get(), 240) & r::StatusMotorRelay, 0);
}

TEST_F(TcpSim, SilenceAndFailedRegisters)
{
    // Silent for 60 s: requests are neither answered nor, as the write below shows, applied.
    sim.silenceFor(60000);
    modbus_set_response_timeout(client.get(), 0, 200000);
    EXPECT_EQ(read1(client.get(), 217), -1);
    EXPECT_EQ(modbus_write_register(client.get(), 153, 90), -1);
    sim.silenceFor(0);
    modbus_flush(client.get());
    // 60 is the value 153 holds here. The write of 90 made during the silence left no trace.
    EXPECT_EQ(read1(client.get(), 153), 60) << "a write while silent must not be applied";

    // Silent from a write on: that write is carried out, its reply never comes.
    EXPECT_EQ(sim.execute("silence-at 152"), "ok");
    // A write to another register is still answered normally.
    EXPECT_EQ(modbus_write_register(client.get(), 151, 120), 1);
    EXPECT_EQ(modbus_write_register(client.get(), 152, 30), -1);
    // The write to 152 reached the model even though its reply timed out.
    EXPECT_EQ(sim.registerValue(152), 30);
    EXPECT_EQ(read1(client.get(), 151), -1);
    sim.silenceFor(0);
    modbus_flush(client.get());
    EXPECT_EQ(read1(client.get(), 151), 120);
    // The trigger fires only once, so a second write to 152 is answered.
    EXPECT_EQ(modbus_write_register(client.get(), 152, 40), 1) << "once only";

    // Makes every request that touches 217 fail with exception 4, reads and writes alike,
    // including blocks that contain it. Code 0 at 236 lifts the failure again.
    sim.failRegister(217, 4);
    EXPECT_EQ(read1(client.get(), 217), -1);
    EXPECT_EQ(lastException(), 4);
    EXPECT_EQ(modbus_write_register(client.get(), 217, 1), -1);
    EXPECT_EQ(lastException(), 4);
    uint16_t block[3];
    EXPECT_EQ(modbus_read_registers(client.get(), 216, 3, block), -1) << "a block that holds the register fails";
    sim.failRegister(217, 0);
    EXPECT_EQ(read1(client.get(), 217), 55);
}

TEST_F(TcpSim, RequestShapesLibmodbusRefuses)
{
    // Large enough for the oversized 126-register request. libmodbus checks the count against its
    // limit of 125 before sending anything.
    uint16_t block[130];
    // Counts outside 1..125.
    EXPECT_EQ(modbus_read_registers(client.get(), 100, 126, block), -1);
    // Other functions answer as libmodbus answers them.
    uint8_t bits[8];
    EXPECT_EQ(modbus_read_bits(client.get(), 0, 8, bits), -1);
    EXPECT_EQ(lastException(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    EXPECT_EQ(modbus_read_input_registers(client.get(), 100, 1, block), -1);
    EXPECT_EQ(lastException(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    const uint16_t two[2] = {1, 2};
    // Writing several registers in one request is refused with exception 2. Settings change only
    // through single-register writes.
    EXPECT_EQ(modbus_write_registers(client.get(), 153, 2, two), -1);
    EXPECT_EQ(lastException(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
    // Unit 1 followed by function 0x41. modbus_send_raw_request adds the TCP header itself.
    uint8_t raw[] = {1, 0x41}; // a function no one knows
    ASSERT_GT(modbus_send_raw_request(client.get(), raw, 2), 0);
    uint8_t rsp[MODBUS_TCP_MAX_ADU_LENGTH];
    ASSERT_GT(modbus_receive_confirmation(client.get(), rsp), 0);
    // A TCP reply starts with a 7-byte header (transaction 2, protocol 2, length 2, unit 1), so
    // byte 7 is the function and byte 8 the exception code. An exception reply sets the function's
    // high bit: 0x41 | 0x80 = 0xC1.
    EXPECT_EQ(rsp[7], 0x41 | 0x80);
    EXPECT_EQ(rsp[8], MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    EXPECT_EQ(read1(client.get(), 217), 55);
}

// A plain socket, without libmodbus, so the test can send arbitrary bytes. Returns -1 when the
// connection fails.
int rawConnect(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST_F(TcpSim, ManyClientsAndBadClientsAtOnce)
{
    // Atomic counters, because five threads update them at once.
    std::atomic<int> good{0}, bad{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) {
        threads.emplace_back([&] {
            // The 2000 ms timeout leaves room for the server being busy with the other clients and
            // the junk.
            auto ctx = tcpClient(port, 2000);
            if (!ctx) {
                ++bad;
                return;
            }
            for (int i = 0; i < 40; ++i) {
                uint16_t block[10];
                if (modbus_read_registers(ctx.get(), 100, 10, block) == 10 && read1(ctx.get(), 217) == 55)
                    ++good;
                else
                    ++bad;
            }
        });
    }
    // Meanwhile: garbage, a cut frame, a frame claiming a huge length, a client that vanishes.
    threads.emplace_back([&] {
        // The frames, in order: the first has a nonzero protocol field; the second is 5 bytes,
        // shorter than the 7-byte header; the third claims a length of 0xFFFF, far beyond any ADU.
        // The last is a valid read of one register at 0x00D9 (217) from unit 1, whose connection
        // closes before the reply is read.
        const std::vector<std::vector<uint8_t>> junk = {
            {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07},
            {0x00, 0x01, 0x00, 0x00, 0x00},
            {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x01, 0x03},
            {0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0xD9, 0x00, 0x01}, // fine, then gone
        };
        // Three rounds of four frames give 12 short connections. Each one's socket is closed right
        // after writing.
        for (int round = 0; round < 3; ++round)
            for (const auto& bytes : junk) {
                const int fd = rawConnect(port);
                if (fd < 0)
                    continue;
                (void)!write(fd, bytes.data(), bytes.size());
                close(fd);
            }
    });
    for (auto& t : threads)
        t.join();
    // Four clients times 40 rounds gives 160 exchanges. Every one must succeed despite the junk
    // connections.
    EXPECT_EQ(good.load(), 160);
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(read1(client.get(), 217), 55);
}

TEST_F(TcpSim, IdleConnectionsNeverLockOthersOut)
{
    // The fixture's client is one; 40 more connect and say nothing (crashed
    // clients, half-open sockets): more than the server serves at once.
    std::vector<int> idle;
    // The test makes 40 connections that send nothing. Each one must succeed, or the count of idle
    // connections would be wrong.
    for (int i = 0; i < 40; ++i) {
        const int fd = rawConnect(port);
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    // Once they have been idle long enough (a second), each new client makes
    // room. Wait for that event, bounded, rather than for a time a loaded
    // machine may miss: a client turned away too early simply tries again.
    // The served clients stay connected, so each new one needs a drop.
    std::vector<ModbusPtr> served;
    // Retries every 50 ms for up to 30 s. A served client is kept in served so it stays connected
    // and takes up a place of its own.
    auto servedEventually = [&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp) {
            auto fresh = tcpClient(port, 2000);
            if (fresh && read1(fresh.get(), 217) == 55) {
                served.push_back(std::move(fresh));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    for (int attempt = 0; attempt < 4; ++attempt)
        ASSERT_TRUE(servedEventually()) << "new client " << attempt << " was never served";
    // The oldest idle connections were the ones dropped: the first sees the end.
    pollfd p{idle.front(), POLLIN, 0};
    // Waits up to 2 s for the oldest idle socket to become readable. read then returning 0 means
    // the server closed that socket.
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    char byte = 0;
    EXPECT_EQ(read(idle.front(), &byte, 1), 0);
    for (int fd : idle)
        close(fd);
}

TEST(SimTcp, VersionAndAddressOptions)
{
    SimOptions o;
    o.version = 9;
    o.address = 7;
    RelaySimulator sim(o);
    const int port = sim.startTcp("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    auto c = tcpClient(port);
    ASSERT_TRUE(c);
    EXPECT_EQ(read1(c.get(), 217), 9);
    // Register 212 holds the address given in the options.
    EXPECT_EQ(read1(c.get(), 212), 7);
    EXPECT_EQ(read1(c.get(), 219), -1); // version 9 has registers 150 to 218 only
    EXPECT_EQ(sim.version(), 9);
}

TEST(SimTcp, StartFailsOnAPortInUseAndStopsCleanly)
{
    RelaySimulator a, b;
    const int port = a.startTcp("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // The port is already bound by the first simulator, so a second bind fails with -1.
    EXPECT_EQ(b.startTcp("127.0.0.1", port), -1);
    // A host string that cannot be parsed also yields -1.
    EXPECT_EQ(b.startTcp("not-an-address", 0), -1);
    a.stop();
    // The second stop is called on purpose. The test expects it to be harmless after the first.
    a.stop();
}

// ------------------------------------------------------------------ RTU

struct RtuSim : ::testing::Test {
    // Default options: not commissioned, version 55, unit 1.
    RelaySimulator sim;
    std::string path;
    void SetUp() override
    {
        sim.freeze(true);
        // Returns the path of the pseudo-terminal a client opens, or an empty string on failure.
        path = sim.startRtuPty();
        ASSERT_FALSE(path.empty());
    }
};

TEST_F(RtuSim, ReadsWritesAndExceptions)
{
    auto c = rtuClient(path);
    ASSERT_TRUE(c);
    EXPECT_EQ(read1(c.get(), 217), 55);
    uint16_t block[10];
    EXPECT_EQ(modbus_read_registers(c.get(), 100, 10, block), 10);
    EXPECT_EQ(modbus_write_register(c.get(), 153, 90), 1);
    EXPECT_EQ(read1(c.get(), 153), 90);
    EXPECT_EQ(modbus_write_register(c.get(), 153, 9), -1);
    EXPECT_EQ(lastException(), 3);
    EXPECT_EQ(read1(c.get(), 148), -1);
    EXPECT_EQ(lastException(), 2);
}

TEST_F(RtuSim, OtherAddressesAndGarbageAreIgnored)
{
    {
        // Unit 2 with a 300 ms timeout. The simulator at unit 1 does not answer other addresses at
        // all, so the read ends in a timeout rather than an exception.
        auto other = rtuClient(path, 2, 300);
        ASSERT_TRUE(other);
        EXPECT_EQ(read1(other.get(), 217), -1);
        EXPECT_EQ(errno, ETIMEDOUT);
    }
    {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        // A read of 217 whose CRC bytes are zero, then noise and a frame cut short. All of it must
        // be discarded.
        const uint8_t junk[] = {0x01, 0x03, 0x00, 0xD9, 0x00, 0x01, 0x00, 0x00, // bad CRC
                                0xFF, 0xFF, 0x42, 0x01, 0x03};                  // noise, cut frame
        (void)!write(fd, junk, sizeof junk);
        close(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let the server drop the junk
    auto c = rtuClient(path);
    ASSERT_TRUE(c);
    int v = -1;
    // Up to three attempts, in case leftover bytes on the line spoil the first request.
    for (int i = 0; i < 3 && v < 0; ++i)
        v = read1(c.get(), 217);
    EXPECT_EQ(v, 55);
}

TEST_F(RtuSim, ClientsComeAndGo)
{
    // Each client opens and closes the pseudo-terminal in turn. A new client must still be
    // answered after the previous one has gone.
    for (int i = 0; i < 3; ++i) {
        auto c = rtuClient(path);
        ASSERT_TRUE(c);
        EXPECT_EQ(read1(c.get(), 217), 55) << "client " << i;
    }
}

TEST(SimRtu, LineDelayAnswersAndKeepsTheSilenceAfterAReplyForTheMaster)
{
    // Two reads back to back at 19200 Bd: both answered; the second request waits for the
    // 3.5 characters of silence after the first reply, then takes its own
    // exchange (request, turnaround, 25-byte reply); the silence is not
    // spent before the reply as well.
    SimOptions o;
    o.lineDelay = true;
    o.baud = 19200;
    RelaySimulator sim(o);
    const std::string path = sim.startRtuPty();
    ASSERT_FALSE(path.empty());
    auto c = rtuClient(path);
    ASSERT_TRUE(c);
    uint16_t block[10];
    ASSERT_EQ(modbus_read_registers(c.get(), 100, 10, block), 10);
    const RtuLineTiming first = sim.rtuLineTiming();
    ASSERT_EQ(modbus_read_registers(c.get(), 100, 10, block), 10);
    const RtuLineTiming second = sim.rtuLineTiming();
    EXPECT_EQ(second.replies, first.replies + 1);
    // 3.5 characters × 11 bits / 19200 Bd = 38.5 / 19200 s, about 2,005,208 ns.
    const double silenceNs = 3.5 * 11.0 / 19200.0 * 1e9;
    // lineSeconds(8, 25, 19200) = (8 + 25 + 7) × 11 / 19200 s, about 22.917 ms. Taking away one
    // silence leaves about 20.911 ms for the request, the turnaround and the reply.
    const double exchangeNs = lineSeconds(8, 25, 19200) * 1e9 - silenceNs;
    // The line is free for the second request no earlier than one silence after the first reply
    // started to be written. The 1 ns slack absorbs rounding.
    EXPECT_GE(static_cast<double>(second.lineFree - first.writing), silenceNs - 1.0);
    // The exchange is timed from the later of two moments: when the request was seen, or when the
    // line became free.
    EXPECT_NEAR(static_cast<double>(second.released - std::max(second.seen, second.lineFree)), exchangeNs, 2.0);
}

TEST(SimRtu, LineTime)
{
    // Read of 10 registers at 9600 Bd: 8 + 25 bytes and two 3.5-character gaps, 11 bits each.
    EXPECT_DOUBLE_EQ(lineSeconds(8, 25, 9600), 40.0 * 11.0 / 9600.0);
    // 8 + 8 + 7 = 23 characters.
    EXPECT_DOUBLE_EQ(lineSeconds(8, 8, 19200), 23.0 * 11.0 / 19200.0);
    // A baud rate of 0 gives a line time of 0.
    EXPECT_EQ(lineSeconds(8, 8, 0), 0.0);
}

TEST(SimClock, ModelRunsOnItsOwnUntilFrozen)
{
    SimOptions o;
    o.commissioned = true;
    RelaySimulator sim(o);
    const auto minutesBefore = sim.status().modelSeconds;
    // Waits up to 100 × 20 ms = 2 s for the running model to move on its own.
    for (int i = 0; i < 100 && sim.status().modelSeconds <= minutesBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(sim.status().modelSeconds, minutesBefore);
    sim.freeze(true);
    const double frozenAt = sim.status().modelSeconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Exact equality holds, because a frozen model does not advance at all.
    EXPECT_EQ(sim.status().modelSeconds, frozenAt);
    sim.advanceSeconds(2.0);
    // advanceSeconds adds exactly the given model time, even while frozen.
    EXPECT_NEAR(sim.status().modelSeconds, frozenAt + 2.0, 1e-6);
}

} // namespace
