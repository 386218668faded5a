#pragma once
// Reading a file the user names (a configuration, a key, a parameter file).
// Only a regular file is read: a folder, a FIFO, a socket or a device named
// there is refused by what it is, without waiting on it (opening a FIFO to
// read blocks until someone writes; a device may never end). std:: and POSIX only.
#include <cstddef>
#include <string>

namespace relvo7 {

struct RegularFileRead {
    std::string bytes;
    std::string problem; // empty when read: "is a directory", "is not a regular file (a FIFO)", or the system's reason
    unsigned mode = 0;   // the permission bits of the file read
    bool ok() const { return problem.empty(); }
};

// The whole file, or the problem; more than `limit` bytes is a problem too.
RegularFileRead readRegularFile(const std::string& path, std::size_t limit = std::size_t(64) << 20);

// Why `path` may not be read as a regular file ("" when it is one or does not
// exist): the same words as readRegularFile, for a check before writing.
std::string notRegularFileProblem(const std::string& path);

} // namespace relvo7
