// P4: the database dialog with a full day (86 400 records at 1 s).
//   Open: read the file, build the alarm history and the scales, draw the
//   five channel layers. Zoom / Pan: one view step and the five layers again.
// Each is run three ways: from the lines' pyramids built when the day is
// loaded (what the dialog does), with today's column drawing (every sample
// walked, the runs in one pixel column folded) and with every sample drawn as
// its own segment (AddPoint's literal way). All three give the same pixels
// (tests/history/test_chart_layers.cpp). Read alone is the file's share of
// Open. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <QPainter>
#include <QPen>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <string>

#include "AlarmHistory.h"
#include "ChannelScales.h"
#include "ChartLayers.h"
#include "DayFileReader.h"
#include "LinePyramid.h"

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

// How the lines are made: 0 pyramid, 1 today's columns, 2 every sample.
enum Form : int64_t { kPyramid = 0, kColumns = 1, kEverySample = 2 };
const char* const kFormNames[] = {"pyramid", "columns", "every sample"};

void drawLayers(ChartLayers& layers, DayLines& lines, const std::vector<_tagSTRUCT_DATA>& samples,
                const ChartView& view, const ChannelScales& scales, Form form) {
    if (form == kPyramid) {
        layers.drawAll(lines.segments(view, kChannels, scales.maxima, scales.minima), kColours, LineDetail::Columns);
        return;
    }
    if (form == kEverySample) {
        layers.drawAll(channelSegments(samples, view, kChannels, scales.maxima, scales.minima, LineDetail::EverySample),
                       kColours, LineDetail::EverySample);
        return;
    }
    // Today's column drawing: the folded segments, all of them through QPainter.
    const ChannelSegments segments = channelSegments(samples, view, kChannels, scales.maxima, scales.minima,
                                                     LineDetail::Columns);
    layers.clear();
    for (size_t k = 0; k < kChannelCount; ++k) {
        if (segments[k].empty()) continue;
        QPainter p(&layers.layer(static_cast<int>(k)));
        QPen pen{QColor::fromRgb(kColours[k])};
        pen.setCosmetic(true);
        p.setPen(pen);
        QVector<QLine> lines;
        for (const Segment& s : segments[k]) lines.append(QLine(s.x1, s.y1, s.x2, s.y2));
        p.drawLines(lines);
    }
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        const DayFileContents c = readDayFile(day().path(), kVersion);
        if (c.records.size() != 86400) state.SkipWithError("wrong record count");
    }
}

void BM_Open(benchmark::State& state) {
    const auto form = static_cast<Form>(state.range(0));
    ChartLayers layers(kChart);
    const ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
    for (auto _ : state) {
        const DayFileContents c = readDayFile(day().path(), kVersion);
        const auto history = alarmOnsets(c.records);
        // The pyramids, with the scales from their values, or the scales from the records.
        DayLines lines;
        lines.reset(&c.records);
        const ChannelScales scales = form == kPyramid ? lines.scales(kChannels, dividers())
                                                      : computeChannelScales(c.records, kChannels, dividers());
        drawLayers(layers, lines, c.records, view, scales, form);
        benchmark::DoNotOptimize(history.data());
        if (c.records.size() != 86400) state.SkipWithError("wrong record count");
    }
}

// One view step from a whole-day view (zoom) or from a 6-hour view (pan).
void BM_Step(benchmark::State& state, bool zoom) {
    const auto form = static_cast<Form>(state.range(0));
    const DayFileContents c = readDayFile(day().path(), kVersion);
    const ChannelScales scales = computeChannelScales(c.records, kChannels, dividers());
    DayLines lines;
    lines.reset(&c.records);
    ChartLayers layers(kChart);
    ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
    drawLayers(layers, lines, c.records, view, scales, form); // the day as opened
    for (auto _ : state) {
        if (zoom) {
            view.ShowWholeDay();
            view.ZoomInAt(400);
        } else {
            view.setView(21600, 43200);
            view.PanRight();
        }
        drawLayers(layers, lines, c.records, view, scales, form);
    }
}
void BM_Zoom(benchmark::State& state) { BM_Step(state, true); }
void BM_Pan(benchmark::State& state) { BM_Step(state, false); }

BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->DenseRange(kPyramid, kEverySample)->ArgName("form")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zoom)->DenseRange(kPyramid, kEverySample)->ArgName("form")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pan)->DenseRange(kPyramid, kEverySample)->ArgName("form")->Unit(benchmark::kMillisecond);

// The console table, then each step's time (wall and CPU) for the pyramid
// against today's columns and every sample.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nP4 (full day, 86 400 records, chart %dx%d), wall / CPU ms; goal open <= 16, zoom and pan <= 8\n",
                    kChart.width(), kChart.height());
        std::printf("  %-6s %17s %17s %17s   columns/pyramid\n", "", kFormNames[0], kFormNames[1], kFormNames[2]);
        for (const char* step : {"BM_Open", "BM_Zoom", "BM_Pan"}) {
            std::array<std::pair<double, double>, 3> t{};
            bool all = true;
            for (int f = 0; f < 3; ++f) {
                const auto found = times_.find(std::string(step) + "/form:" + std::to_string(f));
                all = all && found != times_.end();
                if (found != times_.end()) t[static_cast<size_t>(f)] = found->second;
            }
            if (!all) continue;
            std::printf("  %-6s", step + 3);
            for (const auto& [wall, cpu] : t) std::printf(" %7.2f / %7.2f", wall, cpu);
            std::printf("   %.1fx\n", t[1].second / t[0].second);
        }
        const auto read = times_.find("BM_Read");
        if (read != times_.end())
            std::printf("  reading the file alone: %.2f / %.2f ms\n", read->second.first, read->second.second);
    }

private:
    std::map<std::string, std::pair<double, double>> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
