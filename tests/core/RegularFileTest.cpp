// readRegularFile: a regular file is read whole; anything else named there
// is refused by what it is, at once (a FIFO nobody writes would block a plain open).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RegularFile.h"

namespace relvo7 {
namespace {

namespace fs = std::filesystem;

// Walks readRegularFile through each outcome: a regular file's bytes and permission bits, the
// problem text for a FIFO, a folder, a device and a missing path, and the size cap, with
// notRegularFileProblem expected to agree wherever it applies.
TEST(RegularFile, OnlyRegularFilesAreReadAndEveryOtherKindIsNamed) {
    char name[] = "/tmp/relvo7-regular-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path folder = name;
    std::ofstream(folder / "a.conf") << "line\n";
    // Owner read and write plus group read is 0640, the mode expected below; setting it here keeps
    // the umask from deciding it.
    fs::permissions(folder / "a.conf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::ofstream(folder / "big.conf") << std::string(100, 'x');
    // Nothing ever opens this FIFO for writing, so a reader that opened it would wait forever; the
    // test finishing shows it is refused first.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

    const RegularFileRead a = readRegularFile((folder / "a.conf").string());
    EXPECT_TRUE(a.ok()) << a.problem;
    EXPECT_EQ(a.bytes, "line\n");
    EXPECT_EQ(a.mode, 0640u);
    const struct { fs::path path; std::string problem; } refused[] = {
        {folder / "fifo", "is not a regular file (a FIFO)"},
        {folder, "is a directory"},
        {"/dev/null", "is not a regular file (a device)"},
        {folder / "none", "No such file or directory"},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(readRegularFile(r.path.string()).problem, r.problem) << r.path;
        // The missing path is left out because notRegularFileProblem answers it differently, with
        // an empty string, as checked next.
        if (r.path != folder / "none") EXPECT_EQ(notRegularFileProblem(r.path.string()), r.problem) << r.path;
    }
    EXPECT_EQ(notRegularFileProblem((folder / "none").string()), "") << "a file yet to be made may be written";
    // big.conf holds 100 bytes, one more than the cap of 99, so the read is refused and returns no
    // bytes.
    EXPECT_EQ(readRegularFile((folder / "big.conf").string(), 99).problem, "is larger than 99 bytes");
    EXPECT_TRUE(readRegularFile((folder / "big.conf").string(), 99).bytes.empty());
    fs::remove_all(folder);
}

} // namespace
} // namespace relvo7
