// A week and a month of full days (86 400 records at 1 s each) in the
// database dialog, five channels:
//   OpenSpan/days:N   the files of the span read into the span's pyramids
//                     (LoadedSpan, two threads), scales, the five layers drawn
//                     at the whole span: what choosing the span does.
//   DayByDay/days:N   today's way: each day opened one after the other as a
//                     double click opens it (read, alarm history, pyramids,
//                     scales, layers).
//   Zoom, Pan         one view step and the layers again over the month: from
//                     the whole month, at a day's view, and at a narrow view
//                     where the samples themselves are drawn (read back from
//                     the files when the view leaves what was read).
// The files are written once to a scratch folder and read once before the
// runs (page cache). After the table: the open ratio (day by day / span) and
// the memory a loaded month takes above the process before it (resident).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "AlarmHistory.h"
#include "ChartLayers.h"
#include "DayFileReader.h"
#include "LoadedSpan.h"
#include "SpanDates.h"
#include "SpanLines.h"

namespace {

using namespace relvo7;
using namespace relvo7::history;

constexpr uint32_t kVersion = 31;
constexpr int kMonth = 30;
const DayDate kFirstDay{1, 11, 2026};
const QSize kChart(880, 360);
const ChannelQuantities kChannels = {0, 1, 2, 20, 29};
const std::array<QRgb, 5> kColours = {qRgb(81, 178, 67), qRgb(220, 52, 48), qRgb(227, 175, 48), qRgb(67, 231, 235),
                                      qRgb(111, 58, 57)};

int32_t* dividers() {
    static int32_t d[kDayFileValueCount];
    for (int32_t& v : d) v = 10;
    return d;
}

// Thirty days of wandering currents, a negative quantity, a countdown and alarms.
class MonthFolder {
public:
    MonthFolder() {
        // RELVO7_BENCH_SPAN_DIR: a folder kept between runs (made when empty).
        const char* kept = std::getenv("RELVO7_BENCH_SPAN_DIR");
        keep_ = kept && *kept;
        if (keep_) {
            dir_ = kept;
            std::filesystem::create_directories(dir_);
            if (std::filesystem::exists(dir_ + "/" + dayFileName(addDays(kFirstDay, kMonth - 1), 0))) {
                warm();
                return;
            }
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / "relvo7-bench-span-XXXXXX").string();
            dir_ = ::mkdtemp(pattern.data());
        }
        std::vector<char> records;
        records.reserve(86400 * kDayFileRecordSize);
        for (int day = 0; day < kMonth; ++day) {
            records.clear();
            uint32_t noise = 12345u + static_cast<uint32_t>(day);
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
                records.insert(records.end(), r.begin(), r.end());
            }
            const DayDate date = addDays(kFirstDay, day);
            std::ofstream f(dir_ + "/" + dayFileName(date, 0), std::ios::binary);
            const HeaderBytes h = encodeHeader(kVersion, date);
            f.write(reinterpret_cast<const char*>(h.data()), h.size());
            f.write(records.data(), static_cast<std::streamsize>(records.size()));
        }
        warm();
    }
    ~MonthFolder() {
        std::error_code ec;
        if (!keep_) std::filesystem::remove_all(dir_, ec);
    }
    void warm() const { // into the page cache
        for (int day = 0; day < kMonth; ++day)
            (void)readDayFile(dir_ + "/" + dayFileName(addDays(kFirstDay, day), 0), kVersion);
    }
    const std::string& path() const { return dir_; }

private:
    std::string dir_;
    bool keep_ = false;
};

const MonthFolder& month() {
    static MonthFolder m;
    return m;
}

void loadSpan(LoadedSpan& span, int days) {
    LoadedSpan::Options o;
    o.dataVersion = kVersion;
    o.quantities = kChannels;
    const auto files = spanFiles(month().path(), kVersion, kFirstDay, addDays(kFirstDay, days - 1), false);
    span.load(files, kFirstDay, days, o);
}

void drawSpan(ChartLayers& layers, SpanLines& lines, const ChartView& view, const ChannelScales& scales) {
    lines.prepare(view);
    for (int k = 0; k < kChannelCount; ++k)
        layers.redraw(k, lines.channelLine(view, k, scales.maxima[size_t(k)], scales.minima[size_t(k)]),
                      kColours[size_t(k)]);
}

void BM_OpenSpan(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    month();
    ChartLayers layers(kChart);
    for (auto _ : state) {
        LoadedSpan span;
        loadSpan(span, days);
        const ChannelScales scales = span.scales(dividers());
        ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
        view.setSpan(days, kFirstDay);
        view.ShowWholeDay();
        SpanLines lines;
        lines.reset(&span);
        drawSpan(layers, lines, view, scales);
        if (span.samples() != static_cast<size_t>(days) * 86400) state.SkipWithError("wrong sample count");
    }
}

void BM_DayByDay(benchmark::State& state) {
    const int days = static_cast<int>(state.range(0));
    month();
    ChartLayers layers(kChart);
    const ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
    for (auto _ : state) {
        for (int day = 0; day < days; ++day) {
            const DayFileContents c =
                readDayFile(month().path() + "/" + dayFileName(addDays(kFirstDay, day), 0), kVersion);
            const auto history = alarmOnsets(c.records);
            DayLines lines;
            lines.reset(&c.records);
            const ChannelScales scales = lines.scales(kChannels, dividers());
            layers.drawAll(lines.segments(view, kChannels, scales.maxima, scales.minima), kColours, LineDetail::Columns);
            benchmark::DoNotOptimize(history.data());
        }
    }
}

// One step over the loaded month at a view `width` seconds wide round the middle.
void BM_Step(benchmark::State& state, bool zoom) {
    const double width = static_cast<double>(state.range(0));
    LoadedSpan span;
    loadSpan(span, kMonth);
    const ChannelScales scales = span.scales(dividers());
    SpanLines lines;
    lines.reset(&span);
    ChartLayers layers(kChart);
    ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
    view.setSpan(kMonth, kFirstDay);
    const double middle = 15.5 * 86400;
    view.setView(middle - width / 2, middle + width / 2);
    drawSpan(layers, lines, view, scales);
    int step = 0;
    for (auto _ : state) {
        if (zoom) {
            // In and out in turn: the view stays at this width.
            ++step % 2 ? view.ZoomInAt(400) : view.ZoomOutAt(400);
        } else {
            // Right, and back after 40 steps, so the view keeps moving over the samples.
            ++step % 80 < 40 ? view.PanRight() : view.PanLeft();
        }
        drawSpan(layers, lines, view, scales);
    }
}
void BM_Zoom(benchmark::State& state) { BM_Step(state, true); }
void BM_Pan(benchmark::State& state) { BM_Step(state, false); }

BENCHMARK(BM_OpenSpan)->Arg(7)->Arg(kMonth)->ArgName("days")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DayByDay)->Arg(7)->Arg(kMonth)->ArgName("days")->Unit(benchmark::kMillisecond)->UseRealTime();
// The whole month, a day, three hours (the samples themselves).
BENCHMARK(BM_Zoom)->Arg(kMonth * 86400)->Arg(86400)->Arg(10800)->ArgName("view_s")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pan)->Arg(kMonth * 86400)->Arg(86400)->Arg(10800)->ArgName("view_s")->Unit(benchmark::kMillisecond)->UseRealTime();

long residentKilobytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nSpans of full days at 1 s, five channels, chart %dx%d, wall ms (goal: week <= 50, month <= 200)\n",
                    kChart.width(), kChart.height());
        for (int days : {7, kMonth}) {
            const auto span = times_.find("BM_OpenSpan/days:" + std::to_string(days) + "/real_time");
            const auto daily = times_.find("BM_DayByDay/days:" + std::to_string(days) + "/real_time");
            if (span == times_.end() || daily == times_.end()) continue;
            std::printf("  %2d days: span %7.1f, day by day %7.1f, ratio %.1fx\n", days, span->second, daily->second,
                        daily->second / span->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Memory: a month loaded and drawn, above the process before it.
    month();
    const long before = residentKilobytes();
    {
        LoadedSpan span;
        loadSpan(span, kMonth);
        SpanLines lines;
        lines.reset(&span);
        ChartLayers layers(kChart);
        ChartView view(ChartGeometry::forClient(kChart.width(), kChart.height()));
        view.setSpan(kMonth, kFirstDay);
        view.ShowWholeDay();
        drawSpan(layers, lines, view, span.scales(dividers()));
        view.setView(15 * 86400, 15 * 86400 + 3600); // and the samples of a narrow view
        drawSpan(layers, lines, view, span.scales(dividers()));
        std::printf("month loaded: %.1f MB resident above before (goal <= 64), of it the span's own %.1f MB\n",
                    (residentKilobytes() - before) / 1024.0, span.memoryBytes() / 1048576.0);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
