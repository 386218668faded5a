#pragma once
// Every file the program writes for the user (parameter files, fault-journal
// reports, exported workbooks and CSV) goes through here. The new bytes go to
// a temporary file beside the target, reach the disk, and take the target's
// name in one rename at the end: whoever reads the target, or finds it after
// a kill, a crash or a full disk, sees the old file whole or the new one
// whole, never a part. A target the user may not write is refused before
// anything is written (the rename alone would replace it: the folder is
// what it checks). Where the file system allows it (Linux's O_TMPFILE) the
// new file has no name at all until it is whole, so a kill leaves nothing;
// elsewhere it is ".name.PID.xxxxxx", and such leftovers of a process that
// no longer runs are removed by the next replacement of that target.
// std:: and POSIX only.
#include <string>
#include <string_view>

namespace relvo7 {

// 0 when `target` may be written (it does not exist, or is a regular file
// the user may write, or a link to one), else the errno to report: EACCES
// for a file whose permission bits give nobody write access (also for root,
// whom the system would let through) or that this user may not write,
// EISDIR for a folder, EINVAL for anything else (a device, a FIFO).
int checkReplaceable(const std::string& target);

class FileReplacement {
public:
    // Checks the target and creates the temporary file beside it (a link is
    // followed: the file it names is replaced and the link stays).
    explicit FileReplacement(const std::string& target);
    // Removes the temporary file unless committed: the target stays as it was.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    bool ok() const { return fd_ >= 0 && error_ == 0; }
    int error() const { return error_; } // the errno of the first failure
    // The temporary file, open for writing; a writer may also open it by name
    // (for an unnamed file, its /proc/self/fd name: open it, never rename or remove it).
    int fd() const { return fd_; }
    const std::string& temporaryPath() const { return temporary_; }

    // Appends bytes through fd().
    bool write(std::string_view bytes);
    // The bytes on the disk, the old file's permission bits kept, then the
    // rename. false (and the target untouched) when any step fails.
    bool commit();

private:
    bool fail(int e);

    std::string target_, temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool existed_ = false;
    bool unnamed_ = false; // O_TMPFILE: temporary_ is its /proc name until commit() links it
    unsigned oldMode_ = 0;
};

// The whole of `bytes` as the new content of `target`; 0 or the errno.
int replaceFileContents(const std::string& target, std::string_view bytes);

// Why writing `target` failed with `error`, for the user (UTF-8): a file
// refused as read-only is said so in words, a FIFO or device as "is not a
// regular file (a FIFO)", anything else by the system's text.
// `readOnly`: the words for a read-only file (the window's Polish unless given).
inline constexpr const char* kReadOnlyTargetText = "Plik jest tylko do odczytu i nie zostanie zastąpiony.";
inline constexpr const char* kReadOnlyTargetEnglish = "the file is read-only and is not replaced";
std::string describeReplaceFailure(const std::string& target, int error, const char* readOnly = kReadOnlyTargetText);

} // namespace relvo7
