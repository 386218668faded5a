// relvo7ctl db export over an existing file: a kill -9 in the middle of the
// write, and a disk that fills up, leave the old file whole under its name
// and nothing half-written there.
#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>

#include "ChildProcess.h"
#include "ExportTestSupport.h"

namespace relvo7 {
namespace {

using test::ChildProcess;
using test::ScratchFolder;

const DayDate kDay{10, 12, 2026};
const std::vector<uint8_t> kOld{'a', 'n', ' ', 'o', 'l', 'd', ' ', 'e', 'x', 'p', 'o', 'r', 't', '\n'};

bool isTemporary(const std::string& name) { return name.rfind(".keep.csv.", 0) == 0; }

std::vector<std::string> temporaries(const ScratchFolder& folder) {
    std::vector<std::string> t;
    for (const auto& n : folder.names())
        if (isTemporary(n)) t.push_back(n);
    return t;
}

// The size of the temporary file the export `pid` is writing in `folder` (an
// unnamed file there, or one of our own temporary names), 0 while none is open.
uintmax_t temporaryBeingWritten(pid_t pid, const std::filesystem::path& folder) {
    std::error_code e;
    const std::string dir = std::filesystem::canonical(folder, e).string() + "/";
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator it(fds, e), end; !e && it != end; it.increment(e)) {
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(it->path(), gone).string();
        if (gone || target.rfind(dir, 0) != 0) continue;
        const std::string name = target.substr(dir.size());
        if (name.find("(deleted)") == std::string::npos && !isTemporary(name)) continue;
        const auto size = std::filesystem::file_size(it->path(), gone);
        if (!gone && size > 0) return size;
    }
    return 0;
}

TEST(DbExportReplacing, AKillMidWriteLeavesTheOldFileWhole) {
    ScratchFolder folder;
    test::writeDayFile(folder / "d.db", kDay, std::vector<Sample>(86400, test::sampleAt(3)));
    ChildProcess whole({RELVO7CTL, "db", "export", folder / "d.db", "--out", folder / "whole.csv"});
    ASSERT_EQ(whole.wait(), 0);
    const auto wholeExport = test::readBytes(folder / "whole.csv");
    // Killed while its temporary file holds part of the export, the export
    // leaves the old file as it was; a run that ends first is tried again.
    bool caughtMidWrite = false;
    for (int attempt = 0; attempt < 20 && !caughtMidWrite; ++attempt) {
        test::writeBytes(folder / "keep.csv", kOld);
        ChildProcess p({RELVO7CTL, "db", "export", folder / "d.db", "--out", folder / "keep.csv"});
        ASSERT_TRUE(p.started());
        bool writing = false;
        for (int look = 0; look < 200000 && !writing; ++look) writing = temporaryBeingWritten(p.pid(), folder.path()) > 0;
        p.killNow();
        const auto kept = test::readBytes(folder / "keep.csv");
        EXPECT_TRUE(kept == kOld || kept == wholeExport) << "the old file or the whole new one, nothing between";
        EXPECT_TRUE(temporaries(folder).empty()) << "nothing of the killed write is left under a name";
        caughtMidWrite = writing && kept == kOld;
    }
    EXPECT_TRUE(caughtMidWrite) << "the export was never caught in the middle of its write";
}

// A full disk as a file-size limit (SIGXFSZ ignored, so writes fail with EFBIG).
TEST(DbExportReplacing, AFullDiskLeavesTheOldFileAndExitsOne) {
    ScratchFolder folder;
    test::writeDayFile(folder / "d.db", kDay, std::vector<Sample>(86400, test::sampleAt(3)));
    test::writeBytes(folder / "keep.csv", kOld);
    const std::string command = "trap '' XFSZ; ulimit -f 2048; exec " + std::string(RELVO7CTL) + " db export " +
                                (folder / "d.db") + " --out " + (folder / "keep.csv") + " 2>&1";
    ChildProcess p({"/bin/sh", "-c", command});
    EXPECT_EQ(p.wait(), 1) << p.text();
    EXPECT_NE(p.text().find("nothing written under that name"), std::string::npos) << p.text();
    EXPECT_EQ(test::readBytes(folder / "keep.csv"), kOld);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"d.db", "keep.csv"}));

    // With room again the same command replaces it whole.
    ChildProcess again({RELVO7CTL, "db", "export", folder / "d.db", "--out", folder / "keep.csv"});
    EXPECT_EQ(again.wait(), 0) << again.text();
    const auto bytes = test::readBytes(folder / "keep.csv");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 86401);
}

} // namespace
} // namespace relvo7
