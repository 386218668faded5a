// What the library asks of the serial driver when it opens a port: low-latency
// mode where the driver offers it, the kernel's RS-485 mode when the name asks
// for it. A pseudo-terminal offers neither; a driver that does is played here
// by answering those ioctl requests on their way to the C library.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "link_fixture.h"
#include "support/modbus_test_server.h"
#include "support/peers.h"

namespace {

// The driver's side of the four requests; with `plays` off they reach the
// real driver (the pseudo-terminal), which refuses them.
struct FakeDriver {
    bool plays = false;
    bool serialInfo = true;             // answers TIOCGSERIAL
    int serialFlags = 0;
    bool takesSerialInfo = true;        // accepts TIOCSSERIAL
    bool rs485 = true;                  // answers TIOCGRS485 / TIOCSRS485
    // playDriver records the requested setting in rs485Sets before clearing SER_RS485_ENABLED, so
    // rs485Sets shows what the library asked for, while rs485Config, which TIOCGRS485 reads back,
    // shows the mode still off.
    bool rs485StaysOff = false;         // takes TIOCSRS485 but leaves the mode off
    serial_rs485 rs485Config{};
    // Requests are recorded even with plays off; this is how the pseudo-terminal test sees that
    // only TIOCGSERIAL was asked.
    std::vector<unsigned long> calls;   // the four requests, in order
    std::vector<serial_rs485> rs485Sets;
    serial_struct serialSet{};
};

// The ioctl override can run on any thread that calls ioctl, so every access to driver, from tests
// or from the override, takes this mutex.
std::mutex driverMutex;
FakeDriver driver;

bool isDriverRequest(unsigned long request)
{
    return request == TIOCGSERIAL || request == TIOCSSERIAL || request == TIOCGRS485 || request == TIOCSRS485;
}

int refuse(int error)
{
    errno = error;
    return -1;
}

// Called only from ioctl, with driverMutex held and request already one of the four, so the
// default branch is only ever TIOCSRS485.
int playDriver(unsigned long request, void* arg)
{
    switch (request) {
    case TIOCGSERIAL:
        if (!driver.serialInfo)
            return refuse(ENOTTY);
        *static_cast<serial_struct*>(arg) = serial_struct{};
        static_cast<serial_struct*>(arg)->flags = driver.serialFlags;
        static_cast<serial_struct*>(arg)->baud_base = 115200;
        return 0;
    case TIOCSSERIAL:
        // The struct is stored before the refusal is decided, so a set that returns EPERM is still
        // visible in serialSet.
        driver.serialSet = *static_cast<serial_struct*>(arg);
        return driver.takesSerialInfo ? 0 : refuse(EPERM);
    case TIOCGRS485:
        if (!driver.rs485)
            return refuse(ENOTTY);
        *static_cast<serial_rs485*>(arg) = driver.rs485Config;
        return 0;
    default: {   // TIOCSRS485
        if (!driver.rs485)
            return refuse(ENOTTY);
        auto* config = static_cast<serial_rs485*>(arg);
        driver.rs485Sets.push_back(*config);
        if (driver.rs485StaysOff)
            config->flags &= ~static_cast<__u32>(SER_RS485_ENABLED);
        driver.rs485Config = *config;
        return 0;
    }
    }
}

}  // namespace

// The executable's own ioctl takes precedence over the C library's for the library's calls as
// well. All four driver requests pass a pointer, so one void* is read from the variadic arguments;
// any other request is forwarded with its argument read the same way.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    if (isDriverRequest(request)) {
        std::lock_guard lock(driverMutex);
        driver.calls.push_back(request);
        if (driver.plays)
            return playDriver(request, arg);
    }
    using Real = int (*)(int, unsigned long, ...);
    // RTLD_NEXT finds the next ioctl in lookup order, the C library's; it is looked up once, on
    // the first call.
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, arg);
}

namespace {

class SerialDriver : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        std::lock_guard lock(driverMutex);
        // Reset on both sides, so that a driver played by one test never reaches the next,
        // including calls made while LinkTest tears down.
        driver = FakeDriver{};
    }
    void TearDown() override
    {
        LinkTest::TearDown();
        std::lock_guard lock(driverMutex);
        driver = FakeDriver{};
    }
    static FakeDriver seen()
    {
        std::lock_guard lock(driverMutex);
        // Returns a copy taken under the lock, so a test compares a snapshot that later ioctl
        // calls cannot change.
        return driver;
    }
    static void play(const FakeDriver& d)
    {
        std::lock_guard lock(driverMutex);
        driver = d;
        // plays is forced on whatever d holds, so a default FakeDriver passed here answers every
        // request as a capable driver would.
        driver.plays = true;
    }
    // Another program can lock the terminal: the library no longer holds it.
    static bool portIsFree(const std::string& path)
    {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The lock is taken only if open succeeds and LOCK_EX is granted at once; it is released
        // when fd is closed.
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            close(fd);
        return free;
    }
};

TEST_F(SerialDriver, PseudoTerminalRefusesLowLatencyAndWorksAsBefore)
{
    PtyPair pty;
    ModbusTestServer server = ModbusTestServer::rtu(pty.master());
    server.start();
    ASSERT_EQ(openSerial(pty.slavePath16()), 0);
    // The pseudo-terminal refuses TIOCGSERIAL, so nothing is set, and without ",rs485" no RS-485
    // request is made at all.
    EXPECT_EQ(seen().calls, std::vector<unsigned long>{TIOCGSERIAL});   // asked, refused, nothing set
    uint8_t buffer[32] = {};
    ASSERT_EQ(MODBUS_Read03(1, 100, 10, buffer, sizeof buffer), 20);
    EXPECT_EQ(reg(buffer, 0), ModbusTestServer::valueOf(100));
}

struct LatencyCase {
    const char* what;
    bool serialInfo;
    int flagsBefore;
    bool takesSet;
    bool expectSet;
};

class LowLatency : public SerialDriver, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(LowLatency, AskedWhereOfferedAndNeverFailsTheOpen)
{
    const LatencyCase& c = GetParam();
    FakeDriver d;
    d.serialInfo = c.serialInfo;
    d.serialFlags = c.flagsBefore;
    d.takesSerialInfo = c.takesSet;
    play(d);
    PtyPair pty;
    // Every row expects the open to succeed, including the one where the driver refuses
    // TIOCSSERIAL.
    ASSERT_EQ(COM_Open(pty.slavePath16().c_str()), 0) << c.what;
    EXPECT_EQ(COM_IsOpen(), 1);
    const FakeDriver after = seen();
    std::vector<unsigned long> expected{TIOCGSERIAL};
    if (c.expectSet)
        expected.push_back(TIOCSSERIAL);
    EXPECT_EQ(after.calls, expected) << c.what;
    if (c.expectSet) {
        // The driver's other settings go back as they came.
        EXPECT_EQ(after.serialSet.flags, c.flagsBefore | ASYNC_LOW_LATENCY);
        EXPECT_EQ(after.serialSet.baud_base, 115200);
    }
}

// The set is expected whenever the flag was missing and the get was answered, accepted or not;
// already low-latency or unanswered gets lead to no set.
INSTANTIATE_TEST_SUITE_P(
    Table, LowLatency,
    ::testing::Values(LatencyCase{"USB adapter", true, ASYNC_SKIP_TEST, true, true},
                      LatencyCase{"driver refuses the change", true, 0, false, true},
                      LatencyCase{"already low-latency", true, ASYNC_LOW_LATENCY, true, false},
                      LatencyCase{"no serial information", false, 0, true, false}));

TEST_F(SerialDriver, Rs485ModeWithRtsOnSendAndTheBoardsDelaysKept)
{
    FakeDriver d;
    // The board starts with RTS after send and delays of 2 and 3. The open must enable the mode,
    // switch RTS to on-send and pass both delays through unchanged.
    d.rs485Config.flags = SER_RS485_RTS_AFTER_SEND;
    d.rs485Config.delay_rts_before_send = 2;
    d.rs485Config.delay_rts_after_send = 3;
    play(d);
    PtyPair pty;
    ASSERT_EQ(COM_Open((pty.slavePath16() + u",rs485").c_str()), 0);
    EXPECT_EQ(COM_IsOpen(), 1);
    EXPECT_FALSE(portIsFree(pty.slavePath()));   // the device before the comma is the one held
    FakeDriver after = seen();
    ASSERT_EQ(after.rs485Sets.size(), 1u);
    const serial_rs485& set = after.rs485Sets[0];
    EXPECT_EQ(set.flags & (SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND | SER_RS485_RTS_AFTER_SEND),
              SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND);
    EXPECT_EQ(set.delay_rts_before_send, 2u);
    EXPECT_EQ(set.delay_rts_after_send, 3u);

    // Closing gives the port back the setting it had.
    COM_Close();
    after = seen();
    ASSERT_EQ(after.rs485Sets.size(), 2u);
    // The second set, made by COM_Close, restores exactly the flags read at open, so
    // SER_RS485_ENABLED is off again.
    EXPECT_EQ(after.rs485Sets[1].flags, static_cast<__u32>(SER_RS485_RTS_AFTER_SEND));
    EXPECT_TRUE(portIsFree(pty.slavePath()));
}

TEST_F(SerialDriver, WithoutTheOptionTheRs485SettingIsLeftAlone)
{
    play(FakeDriver{});
    PtyPair pty;
    ASSERT_EQ(COM_Open(pty.slavePath16().c_str()), 0);
    COM_Close();
    // With ",rs485" absent, neither RS-485 request may appear, even though the played driver would
    // answer both.
    for (unsigned long request : seen().calls)
        EXPECT_TRUE(request != TIOCSRS485 && request != TIOCGRS485);
}

TEST_F(SerialDriver, PortThatRefusesRs485IsClosedWithItsOwnCode)
{
    struct Case {
        const char* what;
        bool playsDriver, rs485, staysOff;
    };
    // The three ways the mode can fail: a real pseudo-terminal that refuses the request, a played
    // driver answering ENOTTY, and one that accepts the set but reads back the mode off. Each must
    // give COM_ERR_RS485 and release the port.
    for (const Case& c : {Case{"pseudo-terminal", false, false, false}, Case{"no RS-485 driver", true, false, false},
                          Case{"mode left off", true, true, true}}) {
        FakeDriver d;
        d.rs485 = c.rs485;
        d.rs485StaysOff = c.staysOff;
        if (c.playsDriver)
            play(d);
        PtyPair pty;
        EXPECT_EQ(COM_Open((pty.slavePath16() + u",rs485").c_str()), COM_ERR_RS485) << c.what;
        EXPECT_EQ(COM_IsOpen(), 0) << c.what;
        EXPECT_EQ(MODBUS_Read03(1, 100, 1, nullptr, 0), MODBUS_ERR_IO) << c.what;   // no transport selected
        EXPECT_TRUE(portIsFree(pty.slavePath())) << c.what;
        std::lock_guard lock(driverMutex);
        // Reset inside the loop, because the first case never calls play and so relies on the
        // default, non-playing driver.
        driver = FakeDriver{};
    }
}

}  // namespace
