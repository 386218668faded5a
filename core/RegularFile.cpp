/*
 * Reads a file the user names only once it is confirmed to be a regular file, and words every
 * refusal the same way as the check before writing. readRegularFile opens without blocking, judges
 * the kind through fstat on the open descriptor, then reads in 64 KiB chunks until end of file, an
 * error or the size limit. notRegularFileProblem judges by stat alone. Both share kindProblem's
 * phrases.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace relvo7 {

namespace {

// An empty string means a regular file; every other kind gets the phrase that callers report as
// the problem.
std::string kindProblem(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is not a regular file (a FIFO)";
    if (S_ISSOCK(mode)) return "is not a regular file (a socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is not a regular file (a device)";
    return "is not a regular file";
}

} // namespace

std::string notRegularFileProblem(const std::string& path) {
    struct stat st{};
    // A missing path gives "" so that a writer may create it; any other stat failure gives the
    // system's reason.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    return kindProblem(st.st_mode);
}

RegularFileRead readRegularFile(const std::string& path, std::size_t limit) {
    RegularFileRead out;
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        out.problem = errno == EISDIR ? "is a directory" : std::strerror(errno);
        return out;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        out.problem = std::strerror(errno);
    } else if (out.problem = kindProblem(st.st_mode); out.problem.empty()) {
        out.mode = unsigned(st.st_mode & 07777);
        // The reported size refuses a large file before any read, and the loop below still counts
        // bytes because the file can grow while it is read. With a limit of 10, an eleventh byte
        // ends the loop with this problem.
        if (std::size_t(st.st_size) > limit) out.problem = "is larger than " + std::to_string(limit) + " bytes";
        char chunk[65536];
        while (out.problem.empty()) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) out.problem = std::strerror(errno);
            if (n <= 0) break;
            out.bytes.append(chunk, std::size_t(n));
            if (out.bytes.size() > limit) out.problem = "is larger than " + std::to_string(limit) + " bytes";
        }
    }
    ::close(fd);
    // On any problem the bytes are dropped, so a caller never gets partial content.
    if (!out.ok()) out.bytes.clear();
    return out;
}

} // namespace relvo7
