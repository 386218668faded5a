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

TEST(DbExportReplacing, AKillMidWriteLeavesTheOldFileWhole) {
    ScratchFolder folder;
    test::writeDayFile(folder / "d.db", kDay, std::vector<Sample>(86400, test::sampleAt(3)));
    // Stopped while its temporary file is there, the export is caught in the
    // middle of its write; a run that ends before it is seen is tried again.
    bool caughtMidWrite = false;
    for (int attempt = 0; attempt < 20 && !caughtMidWrite; ++attempt) {
        test::writeBytes(folder / "keep.csv", kOld);
        ChildProcess p({RELVO7CTL, "db", "export", folder / "d.db", "--out", folder / "keep.csv"});
        ASSERT_TRUE(p.started());
        for (int look = 0; look < 200000 && !caughtMidWrite; ++look) {
            const auto t = temporaries(folder);
            std::error_code gone;
            if (t.empty() || std::filesystem::file_size(folder / t[0], gone) == 0 || gone) continue;
            p.signal(SIGSTOP);
            caughtMidWrite = !temporaries(folder).empty(); // it cannot go away while stopped
            if (!caughtMidWrite) p.signal(SIGCONT);
            else EXPECT_EQ(test::readBytes(folder / "keep.csv"), kOld) << "the old file stays until the new is whole";
        }
        p.killNow();
        if (!caughtMidWrite) continue;
        EXPECT_EQ(test::readBytes(folder / "keep.csv"), kOld);
    }
    EXPECT_TRUE(caughtMidWrite) << "the export was never seen in the middle of its write";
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
