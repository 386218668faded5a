#include "FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "RegularFile.h"

namespace relvo7 {

namespace {

// The file a link names, so that the link stays a link; the name itself for
// anything else (a dangling link is replaced by the file).
std::string followLink(const std::string& target) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return target;
    return resolved;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name stem of our temporary files beside `target`: ".name.PID." and
// six letters, so that leftovers of a killed writer can be told by their
// process, which no longer runs.
std::string temporaryStem(const std::string& target, pid_t pid) {
    const std::string folder = folderOf(target);
    return (folder == "/" ? "" : folder) + "/." + fileNameOf(target) + "." + std::to_string(pid) + ".";
}

// A free name beside the target for a new file (created with 0666 so that
// the umask decides a new file's permissions as it would for any file the
// user makes), or for a link to the unnamed one (`link`: its /proc name).
int createBeside(const std::string& target, std::string& temporary, const char* link = nullptr) {
    static std::atomic<unsigned> counter{0};
    const std::string stem = temporaryStem(target, ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
        unsigned long long mix = tick ^ (counter++ * 0x9E3779B97F4A7C15ull);
        std::string suffix;
        for (int i = 0; i < 6; ++i, mix /= 36) suffix += "0123456789abcdefghijklmnopqrstuvwxyz"[mix % 36];
        temporary = stem + suffix;
        if (link) {
            if (::linkat(AT_FDCWD, link, AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
            if (errno != EEXIST) return -1;
            continue;
        }
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// A file with no name in the target's folder (Linux's O_TMPFILE): a kill
// before the end leaves nothing behind. -1 where the file system or kernel
// has none, or /proc (through which writers open it and it is linked) is missing.
int createUnnamed(const std::string& target, std::string& procName) {
#ifdef O_TMPFILE
    const int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    procName = "/proc/self/fd/" + std::to_string(fd);
    struct stat viaProc{}, direct{};
    if (::stat(procName.c_str(), &viaProc) == 0 && ::fstat(fd, &direct) == 0 && viaProc.st_ino == direct.st_ino &&
        viaProc.st_dev == direct.st_dev)
        return fd;
    ::close(fd);
#else
    (void)target;
    (void)procName;
#endif
    return -1;
}

// Removes what killed writers of this target left: our own names only
// (".name.PID.xxxxxx"), of a process that no longer runs, owned by this user,
// regular files not touched for a minute.
void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string prefix = "." + fileNameOf(target) + ".";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() + 8 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size()); // "PID.xxxxxx"
        const auto dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos || rest.size() - dot - 1 != 6 ||
            rest.find_first_not_of("0123456789") != dot)
            continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || now - st.st_mtime < 60)
            continue;
        ::unlink(path.c_str());
    }
    ::closedir(dir);
}

} // namespace

int checkReplaceable(const std::string& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    // Permission bits without any write bit mark a file as read-only for
    // everyone: root, whom access() lets through, is refused as well.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

FileReplacement::FileReplacement(const std::string& target) : target_(followLink(target)) {
    if (const int e = checkReplaceable(target_)) {
        fail(e);
        return;
    }
    struct stat st{};
    existed_ = ::stat(target_.c_str(), &st) == 0;
    oldMode_ = existed_ ? unsigned(st.st_mode & 07777) : 0;
    removeLeftovers(target_);
    fd_ = createUnnamed(target_, temporary_);
    unnamed_ = fd_ >= 0;
    if (!unnamed_) fd_ = createBeside(target_, temporary_);
    if (fd_ < 0) {
        fail(errno);
        temporary_.clear();
    }
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !unnamed_) ::unlink(temporary_.c_str());
}

bool FileReplacement::fail(int e) {
    if (error_ == 0) error_ = e ? e : EIO;
    return false;
}

bool FileReplacement::write(std::string_view bytes) {
    if (!ok()) return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

bool FileReplacement::commit() {
    if (!ok()) return false;
    // The target is checked again: it may have been made read-only, or a
    // folder, while the new file was being written.
    if (const int e = checkReplaceable(target_)) return fail(e);
    if (existed_ && ::fchmod(fd_, oldMode_) != 0) return fail(errno);
    if (::fsync(fd_) != 0) return fail(errno);
    if (unnamed_) {
        // Whole now: a name beside the target (linkat cannot replace one), then the rename.
        std::string named;
        if (createBeside(target_, named, temporary_.c_str()) != 0) return fail(errno);
        temporary_ = named;
        unnamed_ = false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(errno);
    temporary_.clear();
    // The rename itself reaches the disk with the folder.
    const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

int replaceFileContents(const std::string& target, std::string_view bytes) {
    FileReplacement file(target);
    if (file.write(bytes) && file.commit()) return 0;
    return file.error();
}

std::string describeReplaceFailure(const std::string& target, int error, const char* readOnly) {
    if (error == EACCES && checkReplaceable(followLink(target)) == EACCES) return readOnly;
    // A FIFO or a device: said as what it is, not "Invalid argument".
    if (error == EINVAL || error == EISDIR)
        if (std::string problem = notRegularFileProblem(followLink(target)); !problem.empty()) return problem;
    return std::strerror(error);
}

} // namespace relvo7
