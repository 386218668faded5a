/*
 * Loads a span of day files into compact per-run summaries and answers chart queries from them,
 * going back to the files for detail. load digests the files on up to eight threads. digestFile
 * maps each file and cuts its records into runs of at most kSpanBucket consecutive records, split
 * at gaps. RunDigester summarises each run per channel, while the record loop counts motor starts,
 * run time, trips and alarm onsets. load then joins the digests in file order into entries_,
 * inserting a gap entry where the pen lifts, and builds one SummaryPyramid per shown channel whose
 * level 0 matches entries_ one to one. entryAt, samplesIn, sampleAt and readDetail find entries by
 * time and read their records back with pread.
 */
#include "LoadedSpan.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "ChartLines.h"
#include "DayFileReader.h"
#include "FileDescriptor.h"
#include "SpanDates.h"

namespace relvo7::history {

namespace {

// A span second is the day offset times this plus the record's second of day, so times from
// different days sort together. Day offset 2 at 01:00:05 gives 172800 + 3605 = 176405.
constexpr int kDaySecondsInt = 86400;
// A trip: the onset of a protection (alarm bits 0-15) or of "EAd" / "EOd"
// (bits 17, 18: the relay stopped the motor).
constexpr uint32_t kTripAlarms = 0x0000FFFFu | 1u << 17 | 1u << 18;

// Big-endian: p[0] is the high byte.
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The motor runs while a phase current flows (iF1..iF3).
bool running(const _tagSTRUCT_DATA& d) { return d.connected != 0 && (d.values[0] > 0 || d.values[1] > 0 || d.values[2] > 0); }

// What one file contributes, made on a loading thread.
struct FileDigest {
    // False when the file could not be opened, mapped or accepted by inspectDayFileBytes; load
    // then lists it as unreadable.
    bool readable = false;
    size_t recordSize = 0;
    // A run is records firstRecord to firstRecord + count - 1 of the file, stored together in the
    // file. time is the span second of its first record, and gapBefore is set when a gap inside
    // the file comes before it.
    struct Run {
        int32_t time;
        uint32_t firstRecord, count;
        bool gapBefore;
    };
    std::vector<Run> runs;
    // One LineSummary per run for each channel whose quantity is valid; the vector stays empty for
    // the others.
    std::array<std::vector<LineSummary>, kChannelCount> lines;
    std::array<ValueRange, kChannelCount> ranges{};
    // sums, counts, mins and maxs cover points only. above is the seconds spent above the
    // channel's upper marker.
    std::array<int64_t, kChannelCount> sums{}, counts{}, above{};
    std::array<int32_t, kChannelCount> mins{}, maxs{};
    std::vector<SpanAlarm> alarms;
    MotorSummary motor;
    size_t samples = 0;
    bool hasSamples = false;
    // lastInterval is the last step between samples not split by a gap; load uses it to judge a
    // gap across files.
    int firstTime = 0, lastTime = 0, lastInterval = 0;
    bool firstRunning = false, lastRunning = false;
};

// Quantity q is a little-endian int32 at byte 12 + 4q, so quantity 2 reads bytes 20 to 23. A
// record too short to hold it reads as 0.
int32_t valueOf(const uint8_t* r, size_t rs, int quantity) {
    const size_t at = 12 + 4 * static_cast<size_t>(quantity);
    if (at + 4 > rs) return 0;
    return static_cast<int32_t>(uint32_t{r[at]} | uint32_t{r[at + 1]} << 8 | uint32_t{r[at + 2]} << 16 |
                                uint32_t{r[at + 3]} << 24);
}

// The per-channel part of a file's digest, one run at a time.
class RunDigester {
public:
    // This keeps references to the digest and the options, so it must not outlive either.
    // previous_, previousPoint_ and lastTime_ carry each channel's last sample from one run into
    // the next.
    RunDigester(FileDigest& dg, const LoadedSpan::Options& o, size_t rs) : dg_(dg), o_(o), rs_(rs) {}

    // The run's records (at most kSpanBucket), their span seconds; `joined`:
    // the run follows the previous one without a gap.
    void add(const uint8_t* const* records, const int* times, size_t n, bool joined) {
        for (size_t k = 0; k < kChannelCount; ++k) {
            const int q = o_.quantities[k];
            if (q < 0 || q >= kDayFileValueCount) continue;
            int32_t values[kSpanBucket];
            bool allPoints = true;
            for (size_t i = 0; i < n; ++i) {
                values[i] = valueOf(records[i], rs_, q);
                // A run counts as all points only when every record is connected (byte 1 non-zero)
                // and no value is an idle countdown.
                allPoints = allPoints && records[i][1] != 0 && !countdownIdle(q, values[i]);
            }
            LineSummary& s = dg_.lines[k].emplace_back();
            const std::optional<int32_t> marker = o_.upperMarkers[k];
            if (allPoints) {
                // The usual run: every sample a point.
                int32_t low = values[0], high = values[0];
                int64_t sum = 0;
                for (size_t i = 0; i < n; ++i) {
                    low = std::min(low, values[i]);
                    high = std::max(high, values[i]);
                    sum += values[i];
                }
                s.samples = 1;
                s.first = s.firstSolid = s.last = SampleMark::Point;
                s.firstPoint = values[0];
                s.lastPoint = values[n - 1];
                // The quick path builds the same summary append would build for all points. It
                // adds only the minimum and maximum to the range and counts the n points at once.
                s.head = {low, high};
                dg_.ranges[k].add(scaledValue(q, low));
                dg_.ranges[k].add(scaledValue(q, high));
                // The first point seen seeds min and max, so the zero-initialised arrays never
                // enter the result.
                if (dg_.counts[k] == 0) dg_.mins[k] = low, dg_.maxs[k] = high;
                dg_.mins[k] = std::min(dg_.mins[k], low);
                dg_.maxs[k] = std::max(dg_.maxs[k], high);
                dg_.sums[k] += sum;
                dg_.counts[k] += static_cast<int64_t>(n);
                if (marker) {
                    // Each step between consecutive samples counts when its earlier sample is a
                    // point above the marker. The step from the previous run's last sample counts
                    // only when this run is joined. For values 5, 9 and 3 at seconds 100, 102 and
                    // 105 with marker 6, only 9 is above, adding 105 - 102 = 3 seconds.
                    if (joined && previousPoint_[k] && previous_[k] > *marker) dg_.above[k] += times[0] - lastTime_;
                    for (size_t i = 0; i + 1 < n; ++i)
                        if (values[i] > *marker) dg_.above[k] += times[i + 1] - times[i];
                }
                previous_[k] = values[n - 1];
                previousPoint_[k] = true;
                continue;
            }
            for (size_t i = 0; i < n; ++i) {
                const int32_t v = values[i];
                const SampleMark mark = records[i][1] == 0 ? SampleMark::Break
                                        : countdownIdle(q, v) ? SampleMark::Gap
                                                              : SampleMark::Point;
                s.append(mark, v);
                // A disconnected record adds 0 to the range, while an idle countdown still adds
                // its scaled value.
                dg_.ranges[k].add(records[i][1] == 0 ? 0 : scaledValue(q, v));
                const bool follows = i > 0 || joined;
                const int previousTime = i > 0 ? times[i - 1] : lastTime_;
                // This applies the same rule as the quick path, sample by sample. The earlier time
                // is the previous sample's, or the end of the last run for the first sample.
                if (marker && follows && previousPoint_[k] && previous_[k] > *marker) dg_.above[k] += times[i] - previousTime;
                previous_[k] = v;
                // previous_ follows every sample, but only a point can start a counted step.
                previousPoint_[k] = mark == SampleMark::Point;
                // Only points enter the minimum, maximum, sum and count.
                if (mark != SampleMark::Point) continue;
                if (dg_.counts[k] == 0) dg_.mins[k] = dg_.maxs[k] = v;
                dg_.mins[k] = std::min(dg_.mins[k], v);
                dg_.maxs[k] = std::max(dg_.maxs[k], v);
                dg_.sums[k] += v;
                ++dg_.counts[k];
            }
        }
        // This is set after all channels, so each channel sees the same earlier time on the next
        // call.
        lastTime_ = times[n - 1];
    }

private:
    FileDigest& dg_;
    const LoadedSpan::Options& o_;
    size_t rs_;
    std::array<int32_t, kChannelCount> previous_{};
    std::array<bool, kChannelCount> previousPoint_{};
    int lastTime_ = 0;
};

// Reads one file straight from its bytes (mapped, not copied): the time,
// link flag, alarm word and the values of the quantities shown of each record.
FileDigest digestFile(const SpanFile& file, int dayOffset, const LoadedSpan::Options& o) {
    FileDigest dg;
    Fd fd(openDayFile(file.path));
    struct stat st{};
    // Every early return leaves readable false, and Fd closes the descriptor on each of them.
    if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0) return dg;
    const auto size = static_cast<size_t>(st.st_size);
    if (size < kDayFileHeaderSize) return dg;
    // MAP_POPULATE faults the pages in up front, so the record loop does not stop on each page in
    // turn.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.fd, 0);
    if (map == MAP_FAILED) return dg;
    const auto* bytes = static_cast<const uint8_t*>(map);
    const DayFileLayout layout = inspectDayFileBytes(bytes, size, o.dataVersion);
    // The map is released here and at the end. Nothing kept in the digest points into it, because
    // runs store record indices rather than pointers.
    if (layout.check != DayFileCheck::Ok) {
        ::munmap(map, size);
        return dg;
    }
    dg.readable = true;
    const size_t rs = layout.header.recordSize;
    dg.recordSize = rs;
    ReadableRecords readable(rs);
    RunDigester channels(dg, o, rs);
    const int base = dayOffset * kDaySecondsInt;
    int lastT = -1, interval = 0;
    uint32_t remembered = 0;
    bool wasRunning = false, skipped = false;
    const uint8_t* run[kSpanBucket];
    int runTimes[kSpanBucket];
    size_t inRun = 0;
    bool runJoined = false;
    auto closeRun = [&] {
        if (inRun > 0) channels.add(run, runTimes, inRun, runJoined);
        inRun = 0;
    };
    _tagSTRUCT_DATA d;
    for (size_t i = 0; i < layout.recordCount; ++i) {
        const uint8_t* r = bytes + kDayFileHeaderSize + i * rs;
        // Reading stops at the first record ReadableRecords rejects; no record after it is seen.
        if (!readable.accept(r)) break;
        // Hours, minutes and seconds are big-endian 16-bit fields at bytes 2, 4 and 6.
        const int t = base + be16(r + 2) * 3600 + be16(r + 4) * 60 + be16(r + 6);
        if (lastT >= 0 && t < lastT) { // a clock put back: left out of the span
            // A skipped record does not move lastT, so records stay skipped until the time passes
            // the last kept one again.
            skipped = true;
            continue;
        }
        d.connected = r[1];
        // The alarm word is big-endian at bytes 8 to 11; a record shorter than 12 bytes has none.
        d.alarms = rs >= 12 ? (uint32_t{r[8]} << 24 | uint32_t{r[9]} << 16 | uint32_t{r[10]} << 8 | r[11]) : 0;
        // Only the three phase currents are decoded here, for running().
        for (int p = 0; p < 3; ++p) d.values[p] = valueOf(r, rs, p);
        // The first record has no predecessor and is never a gap; later steps are judged against
        // the current interval.
        const bool gap = lastT >= 0 && spanGap(interval, t - lastT);
        // A run's records follow each other in the file, without a gap.
        if (dg.runs.empty() || gap || skipped || inRun == kSpanBucket) {
            // A run is read back as one block of consecutive records. A new run therefore starts
            // after a skipped record, so that no skipped record falls inside a run. It also starts
            // at the first record, after a gap, and when the run is full.
            closeRun();
            // A run split only because it filled up or records were skipped stays joined, so
            // above-marker time carries across. The first run and a run after a gap are not
            // joined.
            runJoined = lastT >= 0 && !gap;
            skipped = false;
            dg.runs.push_back({t, static_cast<uint32_t>(i), 0, gap});
        }
        ++dg.runs.back().count;
        run[inRun] = r;
        runTimes[inRun++] = t;
        // Motor: starts, run time, between samples of one recording only.
        const bool running_ = running(d);
        // Running at 100 and at 105 without a gap adds 5 seconds, and a change into running counts
        // one start. The file's first sample is judged by load against the previous file.
        if (lastT >= 0 && !gap) {
            if (wasRunning) dg.motor.secondsRun += t - lastT;
            if (running_ && !wasRunning) ++dg.motor.starts;
        }
        // Alarm onsets, as the day's history lists them.
        const uint32_t changed = d.alarms ^ remembered;
        // Only the bits that changed since the last record are visited. remembered starts at 0, so
        // alarms already set in the file's first record count as onsets.
        for (int b = 0; changed != 0 && b < 32; ++b) {
            const uint32_t bit = 1u << b;
            if ((changed & bit) == 0) continue;
            if (d.alarms & bit) {
                SYSTEMTIME at{};
                at.wHour = be16(r + 2), at.wMinute = be16(r + 4), at.wSecond = be16(r + 6);
                dg.alarms.push_back({b, file.date, sampleTimeText(at), t});
                // A trip is counted at each onset of a bit in kTripAlarms.
                if (kTripAlarms & bit) ++dg.motor.trips;
                remembered |= bit;
            } else {
                remembered &= ~bit;
            }
        }
        if (!dg.hasSamples) dg.firstTime = t, dg.firstRunning = running_, dg.hasSamples = true;
        // A step across a gap leaves interval as it was, so one long pause does not widen the
        // threshold for the next gap.
        if (lastT >= 0 && !gap) interval = t - lastT;
        lastT = t;
        wasRunning = running_;
        ++dg.samples;
    }
    // The last run is still open after the loop, because closeRun runs only when a new run starts.
    closeRun();
    dg.lastTime = lastT;
    dg.lastInterval = interval;
    dg.lastRunning = wasRunning;
    ::munmap(map, size);
    return dg;
}

} // namespace

// With no interval known yet, a gap is any step over an hour. Otherwise it is a step over three
// intervals, and never one of 10 seconds or less: interval 5 splits at dt > 15, and interval 2 at
// dt > 10.
bool spanGap(int interval, int dt) {
    if (interval <= 0) return dt > 3600;
    return dt > std::max(10, 3 * interval);
}

// Level 0 holds one summary per span entry, gap entries included.
SummaryPyramid::SummaryPyramid(std::vector<LineSummary> entries) {
    levels_.push_back(std::move(entries));
    stackSummaryLevels(levels_);
}

LineSummary SummaryPyramid::summary(size_t begin, size_t end) const {
    LineSummary s;
    size_t i = begin;
    while (i < end) {
        // The largest aligned block that starts at i and ends by `end`.
        int level = 0;
        // The block grows while a coarser level exists, i is aligned to the doubled size, and the
        // doubled block still ends by `end`. For begin 6 and end 20, this takes the block of 2 at
        // 6, the block of 8 at 8 and the block of 4 at 16.
        while (static_cast<size_t>(level + 1) < levels_.size() && i % (size_t{2} << level) == 0 &&
               i + (size_t{2} << level) <= end)
            ++level;
        s.append(levels_[static_cast<size_t>(level)][i >> level]);
        i += size_t{1} << level;
    }
    return s;
}

size_t SummaryPyramid::bytes() const {
    size_t b = 0;
    // This counts capacity, the memory held, rather than the entries in use.
    for (const auto& l : levels_) b += l.capacity() * sizeof(LineSummary);
    return b;
}

bool LoadedSpan::load(const std::vector<SpanFile>& files, DayDate firstDay, int days, const Options& o) {
    *this = LoadedSpan();
    std::vector<FileDigest> digests(files.size());
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    auto work = [&] {
        // Workers claim file indices from the shared counter, so each digest slot is written by
        // one thread only. The joins below make every slot visible to this thread.
        for (size_t i; (i = next++) < files.size();) {
            // Cancellation is checked between files, not inside one.
            if (o.cancel && o.cancel->load()) return;
            digests[i] = digestFile(files[i], daysBetween(firstDay, files[i].date), o);
            const int n = ++done;
            // progress runs on whichever worker finished a file, so it can be called from several
            // threads at once.
            if (o.progress) o.progress(n, static_cast<int>(files.size()));
        }
    };
    {
        std::vector<std::thread> threads;
        // The calling thread is itself one of the workers, which makes 1 to 8 threads in all.
        const int count = std::clamp(o.threads, 1, 8);
        for (int t = 1; t < count; ++t) threads.emplace_back(work);
        work();
        for (std::thread& t : threads) t.join();
    }
    if (o.cancel && o.cancel->load()) return false;

    firstDay_ = firstDay;
    days_ = std::max(1, days);
    dataVersion_ = o.dataVersion;
    quantities_ = o.quantities;
    std::array<std::vector<LineSummary>, kChannelCount> lines;
    std::array<int64_t, kChannelCount> sums{}, counts{};
    int lastTime = -1, lastInterval = 0;
    bool lastRunning = false;
    for (size_t f = 0; f < files.size(); ++f) {
        FileDigest& dg = digests[f];
        if (!dg.readable) {
            unreadable_.push_back(files[f].fileName);
            continue;
        }
        // Files are joined in the given order. A file starting before the last loaded second is
        // left out whole, so entry times stay sorted for the searches below.
        if (!dg.hasSamples || dg.firstTime < lastTime) continue; // before what is loaded: out of order
        // fileIndex indexes files_ and recordSizes_, which grow together.
        const auto fileIndex = static_cast<int32_t>(files_.size());
        files_.push_back(files[f]);
        recordSizes_.push_back(dg.recordSize);
        // Across files, the gap uses the previous file's last interval. The first loaded file
        // always counts as after a gap, but the lastTime >= 0 test keeps a lift entry from going
        // before it.
        const bool gap = lastTime < 0 || spanGap(lastInterval, dg.firstTime - lastTime);
        if (lastTime >= 0 && !gap) {
            // One recording across midnight: the motor's run and start go on.
            if (lastRunning) summary_.motor.secondsRun += dg.firstTime - lastTime;
            if (dg.firstRunning && !lastRunning) ++summary_.motor.starts;
        }
        for (size_t r = 0; r < dg.runs.size(); ++r) {
            const FileDigest::Run& run = dg.runs[r];
            // A lift goes before a file's first run only after a gap from a loaded file, and
            // before a later run only when its digest found a gap there.
            if ((r == 0 ? gap && lastTime >= 0 : run.gapBefore)) {
                // The lift sits one second before the run, so entries stay in time order. File -1
                // with count 0 makes readRecords skip it, and the next run's first sample is
                // marked lifted.
                entries_.push_back({run.time - 1, -1, 0, 0}); // the pen lifts: nothing recorded here
                LineSummary lifted;
                lifted.append(SampleMark::Gap, 0);
                // Every channel gets the gap summary, so each pyramid's level 0 stays index for
                // index with entries_.
                for (auto& line : lines) line.push_back(lifted);
            }
            entries_.push_back({run.time, fileIndex, run.firstRecord, run.count});
            // A channel whose quantity is not shown has no summaries. Its empty LineSummary is
            // ignored by append.
            for (size_t k = 0; k < kChannelCount; ++k)
                lines[k].push_back(dg.lines[k].empty() ? LineSummary{} : dg.lines[k][r]);
        }
        for (size_t k = 0; k < kChannelCount; ++k) {
            ranges_[k].add(dg.ranges[k].max);
            ranges_[k].add(dg.ranges[k].min);
            // Channel statistics merge only the files that hold points for that channel.
            if (dg.counts[k] == 0) continue;
            ChannelSummary& c = summary_.channels[k];
            c.secondsAbove += dg.above[k];
            c.min = c.any ? std::min(c.min, dg.mins[k]) : dg.mins[k];
            c.max = c.any ? std::max(c.max, dg.maxs[k]) : dg.maxs[k];
            c.any = true;
            sums[k] += dg.sums[k];
            counts[k] += dg.counts[k];
        }
        summary_.motor.starts += dg.motor.starts;
        summary_.motor.trips += dg.motor.trips;
        summary_.motor.secondsRun += dg.motor.secondsRun;
        alarms_.insert(alarms_.end(), dg.alarms.begin(), dg.alarms.end());
        // firstSecond_ comes from the first file that adds samples.
        if (samples_ == 0) firstSecond_ = dg.firstTime;
        lastSecond_ = dg.lastTime;
        samples_ += dg.samples;
        lastTime = dg.lastTime;
        lastInterval = dg.lastInterval;
        lastRunning = dg.lastRunning;
        dg = FileDigest(); // its memory goes before the next file's is copied
    }
    for (size_t k = 0; k < kChannelCount; ++k) {
        // The mean covers every point in the span, from the summed raw values.
        if (counts[k] > 0) summary_.channels[k].mean = static_cast<double>(sums[k]) / static_cast<double>(counts[k]);
        if (o.quantities[k] >= 0 && o.quantities[k] < kDayFileValueCount)
            lines_[k] = std::make_unique<SummaryPyramid>(std::move(lines[k]));
    }
    return true;
}

ChannelScales LoadedSpan::scales(const int32_t* dividers) const {
    return channelScalesFromRanges(ranges_, quantities_, dividers, samples_ > 0);
}

std::vector<Segment> LoadedSpan::channelLine(const ChartView& view, int channel, int32_t max, int32_t min) const {
    // channel is a channel index here, not a quantity.
    if (channel < 0 || channel >= kChannelCount) return {};
    const auto k = static_cast<size_t>(channel);
    if (!lines_[k] || !channelDrawn(quantities_[k], max, min) || entries_.empty()) return {};
    const SummaryPyramid& p = *lines_[k];
    // Entry times are sorted, as columnLine needs, because load leaves out files and records whose
    // time goes back.
    return columnLine(
        view, entries_.size(), [&](size_t i) { return entries_[i].time; },
        [&](size_t b, size_t e) { return p.summary(b, e); }, max, min);
}

size_t LoadedSpan::entryAt(double t) const {
    // This gives the index of the last entry at or before t, or entries_.size() when t lies before
    // the first. For entry times 100 and 200, t = 150 gives 0, t = 200 gives 1 and t = 50 gives 2.
    const auto after = std::upper_bound(entries_.begin(), entries_.end(), t,
                                        [](double s, const Entry& e) { return s < e.time; });
    return after == entries_.begin() ? entries_.size() : static_cast<size_t>(after - entries_.begin()) - 1;
}

size_t LoadedSpan::samplesIn(double start, double end) const {
    size_t a = entryAt(start), b = entryAt(end);
    // An end before the first entry holds nothing, and a start before it counts from the first
    // entry.
    if (b == entries_.size()) return 0;
    if (a == entries_.size()) a = 0;
    size_t n = 0;
    // The sum stops growing once it passes four times kSpanDetailSamples, so a larger result only
    // says the range holds more than that.
    for (size_t i = a; i <= b && n <= kSpanDetailSamples * 4; ++i) n += entries_[i].count;
    return n;
}

bool LoadedSpan::readRecords(const Entry& e, std::vector<_tagSTRUCT_DATA>& out) const {
    // A gap entry or an empty run reads nothing and succeeds.
    if (e.file < 0 || e.count == 0) return true;
    const size_t rs = recordSizes_[static_cast<size_t>(e.file)];
    Fd fd(openDayFile(files_[static_cast<size_t>(e.file)].path));
    if (fd.fd < 0) return false;
    // The run is one block in the file: record firstRecord starts kDayFileHeaderSize + firstRecord
    // × recordSize bytes in.
    std::vector<uint8_t> buffer(rs * e.count);
    const off_t at = static_cast<off_t>(kDayFileHeaderSize + e.firstRecord * rs);
    size_t got = 0;
    // pread can return fewer bytes than asked, so the loop goes on from where it stopped.
    while (got < buffer.size()) {
        const ssize_t n = ::pread(fd.fd, buffer.data() + got, buffer.size() - got, at + static_cast<off_t>(got));
        if (n <= 0) return false; // the file is shorter than when it was loaded
        got += static_cast<size_t>(n);
    }
    // out grows only after the whole block is read, so a failed read leaves it as it was.
    const size_t from = out.size();
    out.resize(from + e.count);
    for (size_t i = 0; i < e.count; ++i) decodeRecord(buffer.data() + i * rs, rs, out[from + i]);
    return true;
}

std::optional<_tagSTRUCT_DATA> LoadedSpan::sampleAt(double t) const {
    const size_t i = entryAt(t);
    if (i >= entries_.size() || entries_[i].file < 0) return std::nullopt;
    std::vector<_tagSTRUCT_DATA> records;
    if (!readRecords(entries_[i], records) || records.empty()) return std::nullopt;
    const int offset = daysBetween(firstDay_, files_[static_cast<size_t>(entries_[i].file)].date) * kDaySecondsInt;
    // The last sample at or before t; the run's last holds for one interval
    // when nothing follows it in the same recording.
    size_t k = 0;
    while (k + 1 < records.size() && offset + sampleSecond(records[k + 1]) <= t) ++k;
    // The run ends here when k is its last record and the next entry is missing, a gap or from
    // another file.
    const bool runEnds = k + 1 == records.size() && (i + 1 == entries_.size() || entries_[i + 1].file < 0 ||
                                                     entries_[i + 1].file != entries_[i].file);
    if (runEnds) {
        const int last = offset + sampleSecond(records[k]);
        // The interval is the step between the last two records, at least 1, or 1 for a one-record
        // run. With records at 995 and 1000 and a gap after them, t = 1004 still returns the
        // record at 1000, while t = 1005 returns nothing.
        const int interval = k > 0 ? std::max(1, sampleSecond(records[k]) - sampleSecond(records[k - 1])) : 1;
        // When another file's run follows directly, the last record holds until that run's first
        // entry.
        if (t >= last + interval && (i + 1 == entries_.size() || entries_[i + 1].file < 0)) return std::nullopt;
    }
    return records[k];
}

bool LoadedSpan::readDetail(double start, double end, Detail& out) const {
    out = Detail();
    out.start = start;
    out.end = end;
    if (entries_.empty()) return true;
    size_t a = entryAt(start);
    // A start before the first entry reads from the first.
    if (a == entries_.size()) a = 0;
    // b is one past the entry that holds `end`.
    const size_t b = std::min(entryAt(end) + 1, entries_.size());
    bool lift = false;
    for (size_t i = a; i < b; ++i) {
        const Entry& e = entries_[i];
        if (e.file < 0) {
            // A gap entry marks the next record read as lifted.
            lift = true;
            continue;
        }
        const size_t from = out.samples.size();
        if (!readRecords(e, out.samples)) return false;
        const int offset = daysBetween(firstDay_, files_[static_cast<size_t>(e.file)].date) * kDaySecondsInt;
        for (size_t j = from; j < out.samples.size(); ++j) {
            out.times.push_back(offset + sampleSecond(out.samples[j]));
            // Only the first record after a gap carries the lift; lift is cleared after it.
            out.marks.push_back(lift ? 2 : 0);
            lift = false;
        }
    }
    // A lifted sample is drawn as a gap: a copy of it goes before it, so the
    // sample itself still draws its point.
    std::vector<_tagSTRUCT_DATA> samples;
    std::vector<int> times;
    std::vector<uint8_t> marks;
    samples.reserve(out.samples.size() + 8);
    for (size_t j = 0; j < out.samples.size(); ++j) {
        // The copy carries mark 2 and the original 0, keeping samples, times and marks the same
        // length and in step.
        if (out.marks[j] == 2) {
            samples.push_back(out.samples[j]);
            times.push_back(out.times[j]);
            marks.push_back(2);
        }
        samples.push_back(out.samples[j]);
        times.push_back(out.times[j]);
        marks.push_back(0);
    }
    out.samples = std::move(samples);
    out.times = std::move(times);
    out.marks = std::move(marks);
    return true;
}

size_t LoadedSpan::memoryBytes() const {
    // This counts capacity: the entries, the alarms and the channel pyramids.
    size_t b = entries_.capacity() * sizeof(Entry) + alarms_.capacity() * sizeof(SpanAlarm);
    for (const auto& l : lines_)
        if (l) b += l->bytes();
    return b;
}

} // namespace relvo7::history
