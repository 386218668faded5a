// All 49 rows of the measurement block through the polling cycle against the
// simulated relay, with the current-transformer factor 1 and 10: the label
// text, the bar, the stored value and the value the recorder writes into the
// day file (MeasurementMapTable.h holds the expected values).
#include <cstdlib>

#include <atomic>
#include <mutex>
#include <string>

#include "DayFileReader.h"
#include "MeasurementMapTable.h"
#include "PanelIds.h"
#include "PanelTestSupport.h"
#include "Recorder.h"
#include "RecorderSettings.h"

using namespace relvo7;
using namespace relvo7::panel;
using namespace relvo7::panel::testing;
using relvo7::testing::kMeasurementRegisters;
using relvo7::testing::kMeasurementRows;

namespace {

constexpr uint32_t kDataVersion = 31;

class MeasurementMap : public SimPanelTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        char folder[] = "/tmp/relvo7-measurement-map-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        SimPanelTest::TearDown();
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    // A relay of version 55 with every measurement register at its table value.
    void startRelay(int ct) {
        startSim(55);
        quietRelay();
        for (const auto& r : kMeasurementRegisters) sim->setRegister(r.reg, r.raw);
        sim->setRegister(150, relvo7::testing::kTransformerType);
        sim->setRegister(151, relvo7::testing::transformerRating(ct));
        sim->setRegister(152, relvo7::testing::kRatedCurrent);
        sim->setRegister(153, relvo7::testing::kAveragingPeriod);
    }
    // One record of the recorder, taken while the panel polls; its values.
    std::vector<int32_t> recordedValues() {
        FastRecorderClock clock({2026, 12, 12, 9, 5, 3}, 1000);
        RecorderSettings pdb;
        const auto pdbBytes = encodeRecorderSettings(pdb);
        std::atomic<uint64_t> written{0};
        std::mutex nameMutex;
        std::string finished;
        RecorderConfig config;
        config.folder = folder_;
        config.dataVersion = kDataVersion;
        config.clock = &clock;
        config.loadSettings = [&] { return std::vector<uint8_t>(pdbBytes.begin(), pdbBytes.end()); };
        config.onRecordWritten = [&](uint64_t n) { written.store(n); };
        config.onFileFinished = [&](const std::string& name) {
            std::lock_guard lock(nameMutex);
            finished = name;
        };
        Recorder recorder(config);
        recorder.launch();
        if (!pumpUntil([] { return RecordingThreadRunning.load() == 1; }, 30000)) return {};
        recorder.record();
        if (!pumpUntil([&] { return written.load() >= 1; }, 30000)) return {};
        recorder.shutdown();
        std::lock_guard lock(nameMutex);
        const DayFileContents day = readDayFile(folder_ + "/" + finished, kDataVersion);
        if (day.records.empty() || !day.records[0].connected) return {};
        return {std::begin(day.records[0].values), std::end(day.records[0].values)};
    }
    std::string folder_;
};

TEST_P(MeasurementMap, EveryRowReachesLabelBarStoreAndDayFile) {
    const int ct = GetParam();
    startRelay(ct);
    connect();
    ASSERT_TRUE(waitCycles(2)); // block 150 comes first in cycle 1: its factor applies at once
    engine().pump(view);

    for (const auto& r : kMeasurementRows) {
        if (r.row >= 34) break; // the powers follow below
        SCOPED_TRACE("row " + std::to_string(r.row) + " factor " + std::to_string(ct));
        EXPECT_EQ(MeasurementBlock[r.row].load(), r.stored(ct));
        if (r.label) EXPECT_EQ(view.text(r.label), r.text(ct));
        if (r.bar) EXPECT_EQ(view.positions[r.bar], r.stored(ct));
    }
    EXPECT_EQ(view.graphLevel[id::HeatingGraph], relvo7::testing::kThermalValue);

    // The powers: stored, and shown in the three power boxes, three quantities at a time.
    const int boxes[3] = {id::PowerValue1, id::PowerValue2, id::PowerValue3};
    for (int first = 34; first < 49; first += 3) {
        for (int k = 0; k < 3; ++k) engine().setPowerChoice(k, first - 34 + k);
        for (int k = 0; k < 3; ++k) {
            const auto& r = kMeasurementRows[first + k];
            SCOPED_TRACE("row " + std::to_string(r.row) + " factor " + std::to_string(ct));
            EXPECT_EQ(MeasurementBlock[r.row].load(), r.stored(ct));
            EXPECT_TRUE(waitText(boxes[k], r.text(ct))) << view.text(boxes[k]);
        }
    }

    const std::vector<int32_t> recorded = recordedValues();
    ASSERT_EQ(recorded.size(), std::size(kMeasurementRows)) << "no connected record in the day file";
    for (const auto& r : kMeasurementRows)
        EXPECT_EQ(recorded[size_t(r.row)], r.stored(ct)) << "day file, row " << r.row << " factor " << ct;
}

INSTANTIATE_TEST_SUITE_P(TransformerFactor, MeasurementMap, ::testing::Values(1, 10));

} // namespace
