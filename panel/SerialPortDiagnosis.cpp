/*
 * Explains why a serial device would not open by probing the device itself. diagnoseSerialPort
 * builds the path, stats it, tries a non-blocking open and an exclusive lock, and records what it
 * found in SerialPortFacts. classifySerialPort turns those facts into a SerialPortProblem, adding
 * the owning group and the effective user when permission was refused. The two text functions
 * render that problem in Polish or English.
 */
#include "SerialPortDiagnosis.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Decoding.h"

namespace relvo7::panel {

namespace {

// Falls back to the numeric id when the group database has no entry, so the message still names a
// group.
std::string groupName(gid_t gid) {
    if (const group* g = getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

// The user, and whether the group lists them (as primary or supplementary group).
std::pair<std::string, bool> userAndMembership(gid_t gid) {
    // The effective user is the one open() checked rights against; without a passwd entry the
    // numeric uid is returned and membership is reported false.
    const passwd* p = getpwuid(geteuid());
    if (!p) return {std::to_string(geteuid()), false};
    const std::string user = p->pw_name;
    if (p->pw_gid == gid) return {user, true};
    // gr_mem lists supplementary members and ends with a null pointer.
    if (const group* g = getgrgid(gid))
        for (char** m = g->gr_mem; m && *m; ++m)
            if (user == *m) return {user, true};
    return {user, false};
}

} // namespace

// For example "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/ttyS1" stays as it is; an empty name
// gives "/dev/".
std::string serialDevicePath(const std::u16string& portName) {
    const std::string name = toUtf8(portName.c_str());
    return !name.empty() && name[0] == '/' ? name : "/dev/" + name;
}

SerialPortProblem classifySerialPort(const std::string& path, const SerialPortFacts& f) {
    SerialPortProblem p;
    p.path = path;
    // The order of the checks sets precedence: missing before permission, and permission before
    // busy. When nothing matches, for instance an open that failed with another errno, kind stays
    // None.
    if (!f.exists || f.openErrno == ENOENT || f.openErrno == ENXIO || f.openErrno == ENODEV) {
        p.kind = SerialPortProblem::Missing;
    } else if (f.openErrno == EACCES || f.openErrno == EPERM) {
        p.kind = SerialPortProblem::NoPermission;
        p.group = groupName(f.ownerGroup);
        const auto [user, member] = userAndMembership(f.ownerGroup);
        p.user = user;
        p.memberOnPaper = member;
    } else if (f.openErrno == EBUSY || f.lockHeld) {
        p.kind = SerialPortProblem::Busy;
    } else if (f.openErrno == EISDIR || (f.openErrno == 0 && !f.terminal)) {
        p.kind = SerialPortProblem::NotSerial;
    }
    return p;
}

SerialPortProblem diagnoseSerialPort(const std::u16string& portName) {
    const std::string path = serialDevicePath(portName);
    SerialPortFacts f;
    struct stat st{};
    // Any stat failure is reported as a missing device, without trying to open it.
    if (::stat(path.c_str(), &st) != 0) {
        f.exists = false;
        return classifySerialPort(path, f);
    }
    f.ownerGroup = st.st_gid;
    // O_NONBLOCK keeps open() from waiting on modem lines, and O_NOCTTY keeps the port from
    // becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        f.openErrno = errno;
        return classifySerialPort(path, f);
    }
    // Only EWOULDBLOCK counts as a held lock; any other flock failure leaves lockHeld false.
    f.terminal = isatty(fd) != 0;
    // The link library (and most serial programs) lock the whole device.
    f.lockHeld = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // also drops the lock we may just have taken
    return classifySerialPort(path, f);
}

std::string serialProblemTextPl(const SerialPortProblem& p) {
    switch (p.kind) {
    case SerialPortProblem::None:
        return {};
    case SerialPortProblem::Missing:
        return format("Urządzenie %s nie istnieje (odłączone lub błędna nazwa).", p.path.c_str());
    case SerialPortProblem::NoPermission:
        // Listed in the group while open() was still refused means the running session lacks that
        // group.
        if (p.memberOnPaper)
            return format("Brak uprawnień do %s. Użytkownik %s należy już do grupy %s, ale bieżąca sesja "
                          "powstała wcześniej:\r\nwyloguj się i zaloguj ponownie.",
                          p.path.c_str(), p.user.c_str(), p.group.c_str());
        return format("Brak uprawnień do %s: urządzenie należy do grupy %s, a użytkownik %s do niej nie należy.\r\n"
                      "Dodaj użytkownika do grupy poleceniem:\r\n    sudo usermod -a -G %s %s\r\n"
                      "a następnie wyloguj się i zaloguj ponownie.",
                      p.path.c_str(), p.group.c_str(), p.user.c_str(), p.group.c_str(), p.user.c_str());
    case SerialPortProblem::Busy:
        return format("Port %s jest zajęty przez inny program. Zamknij ten program i ponów próbę.", p.path.c_str());
    case SerialPortProblem::NotSerial:
        return format("%s nie jest portem szeregowym.", p.path.c_str());
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

std::string serialProblemTextEn(const SerialPortProblem& p) {
    switch (p.kind) {
    case SerialPortProblem::None:
        return {};
    case SerialPortProblem::Missing:
        return p.path + " does not exist (unplugged, or a wrong name)";
    case SerialPortProblem::NoPermission:
        if (p.memberOnPaper)
            return "no permission on " + p.path + ": user " + p.user + " is in group " + p.group +
                   " but this session started before that; log out and in again";
        return "no permission on " + p.path + ": it belongs to group " + p.group + ", which user " + p.user +
               " is not in; join it with: sudo usermod -a -G " + p.group + " " + p.user +
               " (then log out and in again)";
    case SerialPortProblem::Busy:
        return p.path + " is in use by another program";
    case SerialPortProblem::NotSerial:
        return p.path + " is not a serial port";
    }
    return {};
}

} // namespace relvo7::panel
