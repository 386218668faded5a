#pragma once
// A POSIX file descriptor closed on every path out of the reader that opened it.
#include <unistd.h>

namespace relvo7 {

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

} // namespace relvo7
