// A day of the demo relay (demo/DemoDay.h): whole, second-true, with the
// scenario's trips in it, and put in place only when complete.
#include "DemoDay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DayFileReader.h"
#include "SharedState.h"
#include "relvo7link.h"

namespace relvo7::panel {
namespace {

namespace fs = std::filesystem;

class DemoDayTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("relvo7-demo-day-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(folder)) n.push_back(e.path().filename().string());
        return n;
    }
    fs::path folder;
};

TEST_F(DemoDayTest, AFullDayOfSamplesWithTheScenariosTripsLandsWhole) {
    DemoDayOptions o;
    o.folder = folder.string();
    o.date = {28, 2, 2026};
    o.intervalSeconds = 30; // 2880 samples: every stretch of the scenario is sampled several times
    int lastProgress = 0;
    o.progress = [&](int done, int total) {
        EXPECT_EQ(total, 2880);
        EXPECT_GT(done, lastProgress);
        lastProgress = done;
    };
    const DemoDayResult r = RecordDemoDay(o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.fileName, "28022026.db");
    EXPECT_EQ(lastProgress, 2880);
    EXPECT_EQ(names(), std::vector<std::string>{"28022026.db"}); // no working folder left behind

    const DayFileContents day = readDayFile((folder / r.fileName).string(), dll_nVerDll);
    ASSERT_EQ(day.layout.check, DayFileCheck::Ok);
    EXPECT_EQ(day.layout.header.date, (DayDate{28, 2, 2026}));
    ASSERT_EQ(day.records.size(), 2880u);
    int tripped = 0, running = 0, gaps = 0;
    for (size_t i = 0; i < day.records.size(); ++i) {
        const auto& s = day.records[i];
        const int seconds = s.time.wHour * 3600 + s.time.wMinute * 60 + s.time.wSecond;
        if (seconds != int(i) * 30) ++gaps;
        EXPECT_EQ(s.connected, 1);
        if (s.alarms & 0x2u) ++tripped; // thermal overload
        if (s.values[0] > 100) ++running; // iF1 above 10 A
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_GT(tripped, 200);  // a trip in every loop of the scenario
    EXPECT_LT(tripped, 2000);
    EXPECT_GT(running, 1000); // and the motor running most of the day
    // The generator leaves the shared state as it found it.
    EXPECT_EQ(RecordingThreadRunning.load(), 0);
    EXPECT_EQ(PollingThreadRunning.load(), 0);
}

TEST_F(DemoDayTest, NeverReplacesADayAndRefusesWhatItCannotDo) {
    { std::ofstream(folder / "01032026.db") << "the operator's day"; }
    DemoDayOptions o;
    o.folder = folder.string();
    o.date = {1, 3, 2026};
    o.intervalSeconds = 3600;
    DemoDayResult r = RecordDemoDay(o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("exists"), std::string::npos) << r.error;
    EXPECT_EQ(fs::file_size(folder / "01032026.db"), 18u);
    EXPECT_EQ(names().size(), 1u);

    o.intervalSeconds = 0;
    o.date = {2, 3, 2026};
    EXPECT_FALSE(RecordDemoDay(o).ok);
    o.intervalSeconds = 3600;
    o.folder = (folder / "missing").string();
    r = RecordDemoDay(o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("not a folder"), std::string::npos) << r.error;
}

} // namespace
} // namespace relvo7::panel
