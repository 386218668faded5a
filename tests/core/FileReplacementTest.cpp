// FileReplacement: the target keeps its old bytes until the new ones are
// whole, whatever stops the write, and a file the user may not write is
// refused (also for root, by its permission bits, and for another user by
// what the system allows that user).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileReplacement.h"

namespace relvo7 {
namespace {

namespace fs = std::filesystem;

class FileReplacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/relvo7-files-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }
    static void writeText(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    static std::string readText(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(folder)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
    static unsigned modeOf(const std::string& p) {
        struct stat st{};
        ::lstat(p.c_str(), &st);
        return st.st_mode & 07777;
    }

    fs::path folder;
};

TEST_F(FileReplacementTest, ReplacesByRenameKeepingModeAndLinks) {
    writeText(path("a.txt"), "old");
    ::chmod(path("a.txt").c_str(), 0640);
    ASSERT_EQ(::link(path("a.txt").c_str(), path("hard").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", path("soft").c_str()), 0);

    EXPECT_EQ(replaceFileContents(path("soft"), "new"), 0);
    EXPECT_EQ(readText(path("a.txt")), "new");
    EXPECT_EQ(readText(path("hard")), "old") << "the old file is never rewritten in place";
    EXPECT_TRUE(fs::is_symlink(path("soft"))) << "the link stays a link";
    EXPECT_EQ(modeOf(path("a.txt")), 0640u);

    // A new file: the permissions any file of the user gets (0666 less umask).
    const mode_t mask = ::umask(022);
    EXPECT_EQ(replaceFileContents(path("new.txt"), "x"), 0);
    ::umask(mask);
    EXPECT_EQ(modeOf(path("new.txt")), 0644u);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt", "hard", "new.txt", "soft"}));
}

TEST_F(FileReplacementTest, TargetsThatMayNotBeReplacedAreRefusedUntouched) {
    writeText(path("ro.relvo7"), "kept");
    ::chmod(path("ro.relvo7").c_str(), 0444); // read-only: refused even for root
    fs::create_directory(path("dir.csv"));
    ASSERT_EQ(::mkfifo(path("fifo.csv").c_str(), 0644), 0); // never opened: nothing blocks
    struct Case {
        const char* name;
        int error;
    } cases[] = {{"ro.relvo7", EACCES}, {"dir.csv", EISDIR}, {"fifo.csv", EINVAL}, {"no/such/x.csv", ENOENT}};
    for (const Case& c : cases) {
        FileReplacement file(path(c.name));
        EXPECT_FALSE(file.ok()) << c.name;
        EXPECT_EQ(file.error(), c.error) << c.name;
        EXPECT_EQ(replaceFileContents(path(c.name), "new"), c.error) << c.name;
    }
    EXPECT_EQ(readText(path("ro.relvo7")), "kept");
    EXPECT_EQ(describeReplaceFailure(path("ro.relvo7"), EACCES), kReadOnlyTargetText);
    EXPECT_EQ(describeReplaceFailure(path("dir.csv"), EISDIR), "is a directory");
    EXPECT_EQ(describeReplaceFailure(path("fifo.csv"), EINVAL), "is not a regular file (a FIFO)");
    EXPECT_EQ(names(), (std::vector<std::string>{"dir.csv", "fifo.csv", "ro.relvo7"}));
}

// Another user's file in a folder everybody may write: the rename alone would
// replace it; the check asks the system what that user may do.
TEST_F(FileReplacementTest, AFileOfAnotherUserIsRefusedThoughTheFolderIsWritable) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    ::chmod(folder.c_str(), 0777);
    writeText(path("root.relvo7"), "root's");
    ::chmod(path("root.relvo7").c_str(), 0644);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        const int refused = replaceFileContents(path("root.relvo7"), "nobody's");
        const int allowed = replaceFileContents(path("nobody.relvo7"), "nobody's");
        ::_exit(refused == EACCES && allowed == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readText(path("root.relvo7")), "root's");
    EXPECT_EQ(readText(path("nobody.relvo7")), "nobody's");
}

TEST_F(FileReplacementTest, AFullDiskOrAnAbandonedWriteLeavesTheOldFileAndNoTemporaryFile) {
    writeText(path("keep.csv"), "the old export");
    // A file-size limit makes the writes fail part-way, as a full disk would.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const int error = replaceFileContents(path("keep.csv"), std::string(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readText(path("keep.csv")), "the old export");

    {
        FileReplacement file(path("keep.csv"));
        ASSERT_TRUE(file.ok());
        EXPECT_TRUE(file.write("half of a new"));
        if (file.temporaryPath().rfind("/proc/self/fd/", 0) == 0) {
            EXPECT_EQ(names().size(), 1u) << "unnamed until whole";
        } else {
            EXPECT_EQ(names().size(), 2u) << "the temporary file sits beside the target";
            EXPECT_EQ(file.temporaryPath().rfind(path(".keep.csv.") + std::to_string(::getpid()) + "."), 0u);
        }
    } // abandoned without commit
    EXPECT_EQ(readText(path("keep.csv")), "the old export");

    // Made read-only while the new file was written: not replaced either.
    FileReplacement late(path("keep.csv"));
    ASSERT_TRUE(late.write("new"));
    ::chmod(path("keep.csv").c_str(), 0444);
    EXPECT_FALSE(late.commit());
    EXPECT_EQ(late.error(), EACCES);
    EXPECT_EQ(readText(path("keep.csv")), "the old export");
}

// A writer killed part-way: where the file system has unnamed files nothing
// is left at all; leftovers of our own naming from a process that no longer
// runs are removed by the next replacement, and nothing else is.
TEST_F(FileReplacementTest, AKilledWriterLeavesNothingThatStays) {
    writeText(path("out.xls"), "the old export");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileReplacement file(path("out.xls"));
        file.write(std::string(1 << 20, 'x'));
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readText(path("out.xls")), "the old export");
    {
        FileReplacement probe(path("probe"));
        if (probe.temporaryPath().rfind("/proc/self/fd/", 0) == 0)
            EXPECT_EQ(names(), (std::vector<std::string>{"out.xls"})) << "nothing named was ever made";
    }

    // What the named way leaves (the file system without unnamed files, or a
    // kill between naming and rename): the dead child's, a live process's
    // (pid 1), fresh ones, and names that are not ours.
    const std::string dead = ".out.xls." + std::to_string(child) + ".abc123";
    const std::string fresh = ".out.xls." + std::to_string(child) + ".def456";
    for (const std::string& name : {dead, fresh, std::string(".out.xls.1.abc123"), std::string(".out.xls.tmp"),
                                    std::string(".out.xls.") + std::to_string(child) + ".toolong7"})
        writeText(path(name.c_str()), "left");
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename() != fresh) fs::last_write_time(e.path(), old);
    EXPECT_EQ(replaceFileContents(path("out.xls"), "the new export"), 0);
    EXPECT_EQ(readText(path("out.xls")), "the new export");
    std::vector<std::string> kept{fresh, ".out.xls." + std::to_string(child) + ".toolong7", ".out.xls.1.abc123",
                                  ".out.xls.tmp", "out.xls"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names(), kept);
}

// A writer that opens the temporary file by its name (the sheet writers do).
TEST_F(FileReplacementTest, AWriterMayOpenTheTemporaryFileByName) {
    writeText(path("book.xls"), "old");
    FileReplacement file(path("book.xls"));
    ASSERT_TRUE(file.ok());
    const int fd = ::open(file.temporaryPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    ASSERT_EQ(::write(fd, "by name", 7), 7);
    ::close(fd);
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(readText(path("book.xls")), "by name");
    EXPECT_EQ(names(), (std::vector<std::string>{"book.xls"}));
}

} // namespace
} // namespace relvo7
