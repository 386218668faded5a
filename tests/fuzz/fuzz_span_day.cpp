// libFuzzer target: the span's reader of day files (LoadedSpan::load), fed
// arbitrary bytes as the file of two days in a row. Whatever comes in, a file
// is either left out and named as unreadable or read up to the end of its
// readable part, never past the end of the bytes; the span then holds no more
// samples than the reader's one rule finds readable, its first and last second
// lie inside the span, and the samples read back (the chart's detail, the
// cursor's sample) are records of the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChartView.h"
#include "DayFileReader.h"
#include "LoadedSpan.h"

namespace {

const std::string& scratchFile() {
    static const std::string path = [] {
        char dir[] = "/tmp/fuzz_span_day.XXXXXX";
        if (::mkdtemp(dir) == nullptr) std::abort();
        static std::string folder = dir;
        std::atexit([] {
            ::unlink((folder + "/day.db").c_str());
            ::rmdir(folder.c_str());
        });
        return folder + "/day.db";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace relvo7;
    using namespace relvo7::history;
    constexpr uint32_t kVersion = 31;
    const std::string& path = scratchFile();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    const DayFileContents rule = decodeDayFile(data, size, kVersion);
    const bool readable = rule.layout.check == DayFileCheck::Ok;

    const DayDate first{12, 4, 2026};
    const DayDate second{13, 4, 2026};
    const std::vector<SpanFile> files{{path, "12042026.db", first, 0}, {path, "13042026.db", second, 0}};
    LoadedSpan::Options o;
    o.dataVersion = kVersion;
    o.quantities = {0, 1, 2, 7, kDayFileValueCount - 1};
    o.upperMarkers[0] = 10;
    o.upperMarkers[4] = 0;
    o.threads = 1;
    LoadedSpan span;
    if (!span.load(files, first, 3, o)) std::abort();

    if (!readable && (span.unreadable().size() != 2 || span.samples() != 0)) std::abort();
    if (readable && !span.unreadable().empty()) std::abort();
    if (span.samples() > 2 * rule.records.size()) std::abort();
    if (span.samples() > 0 &&
        (span.firstSecond() < 0 || span.lastSecond() < span.firstSecond() || span.lastSecond() >= 3 * 86400))
        std::abort();

    ChartView whole(ChartGeometry::forClient(640, 400));
    whole.setSpan(3, first);
    whole.ShowWholeDay();
    for (int k = 0; k < kChannelCount; ++k) (void)span.channelLine(whole, k, 1000, 0);
    LoadedSpan::Detail detail;
    if (!span.readDetail(0, 3 * 86400.0, detail)) std::abort();
    if (detail.samples.size() != detail.times.size() || detail.times.size() != detail.marks.size()) std::abort();
    if (detail.samples.size() > 2 * span.samples()) std::abort();
    for (double t : {0.0, double(span.firstSecond()), double(span.lastSecond()), 86400.0 + 30, 2 * 86400.0})
        if (const auto s = span.sampleAt(t); s && s->connected > 1) std::abort();
    return 0;
}
