#pragma once
// The export replaces an existing output file (the save dialog has asked): a
// file or a link is removed before the new one is created, anything else (a
// folder, a device) is refused. Returns 0 or the errno to report.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace relvo7 {

inline int removeExistingOutput(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return EINVAL;
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

} // namespace relvo7
