// Why a serial port did not open: the reasons from the facts, the real probe
// on a missing device, a plain file, a pseudo-terminal held by another
// program (its lock) and a device of a group the user is not in; and the
// panel's message that carries the reason.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PanelTestSupport.h"
#include "PanelTexts.h"
#include "support/peers.h"
#include "SerialPortDiagnosis.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;

namespace {

// Substring check used by every text assertion below; an empty part would always match, so each
// call passes a phrase that must really appear.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Only the classification step is exercised: each row pairs hand-made facts with the kind they
// must give, so no device is touched.
TEST(SerialPortDiagnosis, FactsGiveTheReason) {
    struct Case {
        SerialPortFacts facts;
        SerialPortProblem::Kind kind;
    };
    // ENXIO counts as Missing like an absent path, while EIO and a clean open both give None:
    // nothing to add to the open error.
    const Case cases[] = {
        {{false, 0, true, false, 0}, SerialPortProblem::Missing},
        {{true, ENXIO, true, false, 0}, SerialPortProblem::Missing}, // a ttyS without hardware
        {{true, EACCES, true, false, 0}, SerialPortProblem::NoPermission},
        {{true, EBUSY, true, false, 0}, SerialPortProblem::Busy},     // held with TIOCEXCL
        {{true, 0, true, true, 0}, SerialPortProblem::Busy},          // held with a lock
        {{true, 0, false, false, 0}, SerialPortProblem::NotSerial},
        {{true, 0, true, false, 0}, SerialPortProblem::None},         // opens now: nothing to add
        {{true, EIO, true, false, 0}, SerialPortProblem::None},
    };
    for (const Case& c : cases) {
        const SerialPortProblem p = classifySerialPort("/dev/ttyUSB0", c.facts);
        // The errno is streamed because several rows expect the same kind.
        EXPECT_EQ(p.kind, c.kind) << c.facts.openErrno;
        // Both languages must return an empty text exactly for None and a non-empty one for every
        // real problem.
        EXPECT_EQ(serialProblemTextPl(p).empty(), c.kind == SerialPortProblem::None);
        EXPECT_EQ(serialProblemTextEn(p).empty(), c.kind == SerialPortProblem::None);
    }
}

TEST(SerialPortDiagnosis, PermissionTextNamesTheGroupAndHowToJoinIt) {
    SerialPortProblem p;
    p.kind = SerialPortProblem::NoPermission;
    p.path = "/dev/ttyUSB0";
    p.group = "dialout";
    p.user = "anna";
    const std::string pl = serialProblemTextPl(p);
    EXPECT_TRUE(contains(pl, "grupy dialout")) << pl;
    EXPECT_TRUE(contains(pl, "sudo usermod -a -G dialout anna")) << pl;
    EXPECT_TRUE(contains(serialProblemTextEn(p), "sudo usermod -a -G dialout anna"));
    p.memberOnPaper = true; // added to the group, not logged in again yet
    // Once the user is in the group but not logged in again, the advice switches to logging in
    // again and the usermod command must disappear.
    EXPECT_TRUE(contains(serialProblemTextPl(p), "zaloguj ponownie"));
    EXPECT_FALSE(contains(serialProblemTextPl(p), "usermod"));
}

// A missing device, a temporary regular file that opens but is not a terminal, and a
// pseudo-terminal before and after another descriptor takes a flock on it.
TEST(SerialPortDiagnosis, RealDevices) {
    // A bare name gets the /dev/ prefix; an absolute path is kept as given.
    EXPECT_EQ(serialDevicePath(u"ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath(u"/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(diagnoseSerialPort(u"/dev/relvo7-no-such-port").kind, SerialPortProblem::Missing);

    char file[] = "/tmp/relvo7-not-a-port-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    // Each char is widened to one code unit, exact here because the mkstemp template is ASCII.
    EXPECT_EQ(diagnoseSerialPort(std::u16string(file, file + std::strlen(file))).kind, SerialPortProblem::NotSerial);
    ::close(fd);
    ::unlink(file);

    PtyPair pty;
    EXPECT_EQ(diagnoseSerialPort(pty.slavePath16()).kind, SerialPortProblem::None);
    const int holder = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0); // another program's hold on the port
    // flock is advisory and does not stop a second open, so Busy must come from the lock check,
    // not from an open error.
    EXPECT_EQ(diagnoseSerialPort(pty.slavePath16()).kind, SerialPortProblem::Busy);
    ::close(holder);
}

// Root may open any file, so the probe runs in a forked child that becomes nobody; the parent only
// needs root to make that switch.
TEST(SerialPortDiagnosis, DeviceOfAnotherGroupAsAnOrdinaryUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const group* dialout = getgrnam("dialout");
    const passwd* nobody = getpwnam("nobody");
    if (!dialout || !nobody) GTEST_SKIP() << "no dialout group or nobody user here";
    char device[] = "/tmp/relvo7-ttyUSB-XXXXXX";
    const int fd = mkstemp(device);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary file plays the device: owner root, group dialout, mode 0660, so only root and
    // group members can open it.
    ASSERT_EQ(::chown(device, 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device, 0660), 0);
    const gid_t nobodyGid = nobody->pw_gid;
    const uid_t nobodyUid = nobody->pw_uid;

    // The text comes back through a pipe, since a failed expectation in the forked child would not
    // reach the parent's test run.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child drops to nobody and writes the English text to the pipe.
        ::close(pipeFds[0]);
        // Groups and gid are dropped before setuid, because afterwards the child may no longer
        // change them; status 2 marks a failed drop.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobodyGid) != 0 || ::setuid(nobodyUid) != 0) ::_exit(2);
        const std::string text =
            serialProblemTextEn(diagnoseSerialPort(std::u16string(device, device + std::strlen(device))));
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[512];
    // End of file comes only after the child exits, because the parent closed its own write end
    // first.
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::unlink(device);
    // Reaped and unlinked before this check, so a failure leaves no stray process or file behind.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(contains(text, "belongs to group dialout, which user nobody is not in")) << text;
    EXPECT_TRUE(contains(text, "sudo usermod -a -G dialout nobody")) << text;
}

using PanelSerialMessage = SimPanelTest;

TEST_F(PanelSerialMessage, PortHeldByAnotherProgramIsSaidInTheConnectError) {
    PtyPair pty;
    const int holder = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    settings.szPortName = pty.slavePath16();
    settings.nTimeout = 200;
    engine().ToggleConnection();
    EXPECT_FALSE(engine().connected());
    ASSERT_FALSE(prompt.asked.empty());
    // The first prompt is the connect error; rfind from position 0 checks that it starts with the
    // panel's own message.
    const std::string shown = prompt.texts().front();
    EXPECT_EQ(shown.rfind(text::kMsgComOpen, 0), 0u) << shown; // the panel's own text first
    EXPECT_TRUE(contains(shown, "jest zajęty przez inny program")) << shown;
    ::close(holder);
}

} // namespace
