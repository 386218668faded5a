// P4: the database dialog with a full day (86 400 records at 1 s).
//   Open: read the file, build the alarm history and the scales, draw the
//   five channel layers. Zoom / Pan: one view step and the five layers again.
// Each is run with the lines folded per pixel column (what the dialog does)
// and with every sample drawn as its own segment (AddPoint's literal way);
// the two give the same pixels (tests/history/test_chart_layers.cpp). The
// ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "AlarmHistory.h"
#include "ChannelScales.h"
#include "ChartLayers.h"
#include "DayFileReader.h"

namespace {

using namespace relvo7;
using namespace relvo7::history;

constexpr uint32_t kVersion = 31;
const QSize kChart(880, 360); // the dialog's chart
const ChannelQuantities kChannels = {0, 1, 2, 20, 29};
const std::array<QRgb, 5> kColours = {qRgb(81, 178, 67), qRgb(220, 52, 48), qRgb(227, 175, 48), qRgb(67, 231, 235),
                                      qRgb(111, 58, 57)};

// A day of wandering currents, a negative quantity, a counter and alarms.
class DayFile {
public:
    DayFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "relvo7-bench-chart-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        path_ = dir_ + "/10122026.db";
        std::ofstream f(path_, std::ios::binary);
        const HeaderBytes h = encodeHeader(kVersion, {10, 12, 2026});
        f.write(reinterpret_cast<const char*>(h.data()), h.size());
        uint32_t noise = 12345;
        int32_t level = 300;
        for (int t = 0; t < 86400; ++t) {
            noise = noise * 1103515245u + 12345u;
            level = std::max(0, level + static_cast<int32_t>((noise >> 16) % 21) - 10);
            Sample s;
            s.connected = (t >= 36000 && t < 37800) ? 0 : 1;
            s.hour = t / 3600;
            s.minute = t / 60 % 60;
            s.second = t % 60;
            s.alarms = (t / 270) % 4 == 0 ? 1u << (t / 1000 % 32) : 0;
            s.values[0] = level;
            s.values[1] = level / 2 + static_cast<int32_t>((noise >> 8) % 50);
            s.values[2] = static_cast<int32_t>(400 + 300 * std::sin(t / 5000.0));
            s.values[20] = static_cast<int32_t>(-200 + (noise >> 20) % 400);
            s.values[29] = t % 700;
            const RecordBytes r = encodeRecord(s);
            f.write(reinterpret_cast<const char*>(r.data()), r.size());
        }
    }
    ~DayFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_, path_;
};

const DayFile& day() {
    static DayFile d;
    return d;
}

int32_t* dividers() {
    static int32_t d[kDayFileValueCount];
    for (int32_t& v : d) v = 10;
    return d;
}

void drawLayers(ChartLayers& layers, const std::vector<_tagSTRUCT_DATA>& samples, const ChartView& view,
                const ChannelScales& scales, LineDetail detail) {
    layers.drawAll(channelSegments(samples, view, kChannels, scales.maxima, scales.minima, detail), kColours, detail);
}

void BM_Open(benchmark::State& state) {
    const LineDetail detail = state.range(0) ? LineDetail::EverySample : LineDetail::Columns;
    ChartLayers layers(kChart);
    const ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
    for (auto _ : state) {
        const DayFileContents c = readDayFile(day().path(), kVersion);
        const auto history = alarmOnsets(c.records);
        const ChannelScales scales = computeChannelScales(c.records, kChannels, dividers());
        drawLayers(layers, c.records, view, scales, detail);
        benchmark::DoNotOptimize(history.data());
        if (c.records.size() != 86400) state.SkipWithError("wrong record count");
    }
}

// One view step from a whole-day view (zoom) or from a 6-hour view (pan).
void BM_Step(benchmark::State& state, bool zoom) {
    const LineDetail detail = state.range(0) ? LineDetail::EverySample : LineDetail::Columns;
    const DayFileContents c = readDayFile(day().path(), kVersion);
    const ChannelScales scales = computeChannelScales(c.records, kChannels, dividers());
    ChartLayers layers(kChart);
    ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
    for (auto _ : state) {
        if (zoom) {
            view.ShowWholeDay();
            view.ZoomInAt(400);
        } else {
            view.setView(21600, 43200);
            view.PanRight();
        }
        drawLayers(layers, c.records, view, scales, detail);
    }
}
void BM_Zoom(benchmark::State& state) { BM_Step(state, true); }
void BM_Pan(benchmark::State& state) { BM_Step(state, false); }

// every_sample:0 is the column form, every_sample:1 AddPoint's way.
constexpr int64_t kColumns = 0;
constexpr int64_t kEverySample = 1;
BENCHMARK(BM_Open)->Arg(kColumns)->Arg(kEverySample)->ArgName("every_sample")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zoom)->Arg(kColumns)->Arg(kEverySample)->ArgName("every_sample")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pan)->Arg(kColumns)->Arg(kEverySample)->ArgName("every_sample")->Unit(benchmark::kMillisecond);

// The console table, then each step's time per pixel-column form against every sample.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nP4 (full day, 86 400 records, chart %dx%d): column form vs every sample\n", kChart.width(),
                    kChart.height());
        for (const char* step : {"BM_Open", "BM_Zoom", "BM_Pan"}) {
            const std::string base = std::string(step) + "/every_sample:";
            const auto folded = times_.find(base + std::to_string(kColumns));
            const auto literal = times_.find(base + std::to_string(kEverySample));
            if (folded == times_.end() || literal == times_.end()) continue;
            std::printf("  %-8s %8.2f ms vs %8.2f ms   every sample takes %.1fx as long\n", step + 3, folded->second,
                        literal->second, literal->second / folded->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
