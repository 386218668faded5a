#include "DayFileExport.h"
#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <tuple>

#include "ExportTexts.h"
#include "ExportValue.h"
#include "FileReplacement.h"

namespace relvo7 {

namespace {

// Reads up to `len` bytes at `at`; returns how many came (short at the end).
std::size_t readAt(int fd, uint8_t* buf, std::size_t len, off_t at) {
    std::size_t done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fd, buf + done, len - done, at + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return done;
}

void twoDigits(char* p, int v) {
    p[0] = char('0' + v / 10 % 10);
    p[1] = char('0' + v % 10);
}

} // namespace

std::vector<std::string> exportHeaderRow(const ExportColumns& columns) {
    std::vector<std::string> header{kExportColumnDate, kExportColumnTime};
    header.insert(header.end(), columns.names.begin(), columns.names.end());
    return header;
}

bool ExportOutcome::leftOutData() const {
    return std::any_of(files.begin(), files.end(), [](const ExportedDayFile& f) { return f.leftOutData(); });
}

std::size_t ExportOutcome::filesLeftOut() const {
    return std::size_t(std::count_if(files.begin(), files.end(),
                                     [](const ExportedDayFile& f) { return f.check != DayFileCheck::Ok; }));
}

std::size_t ExportOutcome::recordsLeftOut() const {
    std::size_t n = 0;
    for (const ExportedDayFile& f : files) n += f.recordsLeftOut;
    return n;
}

ExportJob::ExportJob(std::vector<std::string> dayFilePaths, std::string outputPath, SheetFormat format,
                     ExportColumns columns, uint32_t dataVersion)
    : dayFilePaths_(std::move(dayFilePaths)), outputPath_(std::move(outputPath)), format_(format),
      columns_(std::move(columns)), dataVersion_(dataVersion) {}

ExportJob::ExportJob(std::string dayFilePath, std::string outputPath, SheetFormat format, ExportColumns columns,
                     uint32_t dataVersion)
    : ExportJob(std::vector<std::string>{std::move(dayFilePath)}, std::move(outputPath), format, std::move(columns),
                dataVersion) {}

void ExportJob::run() {
    try {
        outcome_ = write();
    } catch (const std::bad_alloc&) {
        outcome_ = {};
        outcome_.status = ExportOutcome::Status::OutOfMemory;
    }
    outcome_.output = outputPath_;
    finished_.store(true, std::memory_order_release);
}

namespace {

// One day file of the span as the first pass found it.
struct PlannedDay {
    ExportedDayFile report;
    DayFileLayout layout; // recordCount: the readable records, all that is written
    long firstSecond = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// The first pass: every file validated and its readable records counted, so
// that the writers know the rows to come (the .xls lists its sheets first),
// the progress its total, and the report what is left out before a row is
// written. Files named twice count once; the span is put in time order.
std::vector<PlannedDay> planSpan(const std::vector<std::string>& paths, uint32_t dataVersion,
                                 const std::atomic<bool>& cancel) {
    std::vector<PlannedDay> days;
    for (const std::string& path : paths) {
        if (cancel.load(std::memory_order_relaxed)) break; // a month takes a moment to go through
        PlannedDay d;
        d.report.path = path;
        struct stat st{};
        if (::stat(path.c_str(), &st) == 0) {
            d.device = st.st_dev;
            d.inode = st.st_ino;
            const bool seen = std::any_of(days.begin(), days.end(), [&](const PlannedDay& o) {
                return o.inode == st.st_ino && o.device == st.st_dev;
            });
            if (seen) continue;
        }
        const DayFileSummary s = summarizeDayFile(path, dataVersion);
        d.layout = s.layout;
        d.report.check = s.layout.check;
        if (s.layout.check != DayFileCheck::TooShort && s.layout.check != DayFileCheck::CannotOpen)
            d.report.date = s.layout.header.date;
        if (s.layout.check == DayFileCheck::Ok) {
            d.report.bytesLeftOut = s.layout.trailingBytes;
            d.report.recordsLeftOut = s.layout.trailingBytes / s.layout.header.recordSize;
            d.report.nameDisagrees = !nameAgreesWithHeader(path, s.layout.header.date, d.report.nameDate);
            if (s.hasRecords) d.firstSecond = s.first.time.wHour * 3600L + s.first.time.wMinute * 60L + s.first.time.wSecond;
        }
        days.push_back(std::move(d));
    }
    const auto key = [](const PlannedDay& d) {
        const DayDate& t = d.report.date;
        return std::make_tuple(t.year, t.month, t.day, d.firstSecond);
    };
    std::stable_sort(days.begin(), days.end(), [&](const PlannedDay& a, const PlannedDay& b) { return key(a) < key(b); });
    return days;
}

} // namespace

ExportOutcome ExportJob::write() {
    using Status = ExportOutcome::Status;
    ExportOutcome out;
    std::vector<PlannedDay> days = planSpan(dayFilePaths_, dataVersion_, cancel_);
    for (const PlannedDay& d : days) out.files.push_back(d.report);
    if (cancel_.load(std::memory_order_relaxed)) {
        out.status = Status::Cancelled;
        return out;
    }

    std::size_t count = 0, readable = 0;
    // Nothing to export: as for one file, with the weightiest reason (a
    // damaged file before one of another version before one not there).
    const auto weight = [](DayFileCheck c) {
        return c == DayFileCheck::CannotOpen ? 0 : c == DayFileCheck::WrongVersion ? 1 : 2;
    };
    for (const PlannedDay& d : days) {
        if (d.report.check == DayFileCheck::Ok) {
            ++readable;
            count += d.layout.recordCount;
        } else if (out.check == DayFileCheck::CannotOpen || weight(d.report.check) > weight(out.check)) {
            out.check = d.report.check;
        }
    }
    if (readable == 0) {
        out.status = out.check == DayFileCheck::CannotOpen ? Status::DayFileUnreadable : Status::DayFileDamaged;
        return out;
    }
    out.check = DayFileCheck::Ok;

    // Never write over a day file itself (a name chosen in the save dialog
    // could be a very file being read): that would lose the recording.
    struct stat target{};
    if (::stat(outputPath_.c_str(), &target) == 0) {
        for (const PlannedDay& d : days) {
            if (d.report.check == DayFileCheck::Ok && target.st_dev == d.device && target.st_ino == d.inode) {
                out.status = Status::CannotCreate;
                out.error = {d.report.path, std::strerror(EEXIST)};
                return out;
            }
        }
    }

    total_.store(count, std::memory_order_relaxed);
    // The workbook is written beside the chosen name and takes it only when
    // whole: a full disk, a cancel or a kill leaves an older file as it was
    // and nothing broken under the name.
    FileReplacement output(outputPath_);
    if (!output.ok()) {
        out.status = Status::CannotCreate;
        out.error = {sheetFormatName(format_), describeReplaceFailure(outputPath_, output.error())};
        return out;
    }
    auto writer = makeSheetWriter(format_);
    if (!writer->create(output.temporaryPath(), exportHeaderRow(columns_), count)) {
        out.status = Status::CannotCreate;
        out.error = writer->error();
        return out;
    }

    const std::size_t columns = std::min<std::size_t>(columns_.dividers.size(), kDayFileValueCount);
    double values[kDayFileValueCount] = {};
    char time[9] = "00:00:00";
    std::vector<uint8_t> slice;
    _tagSTRUCT_DATA record;
    std::size_t done = 0;
    bool failed = false;
    for (std::size_t f = 0; f < days.size() && !failed; ++f) {
        const PlannedDay& day = days[f];
        if (day.report.check != DayFileCheck::Ok) continue;
        char date[11] = "00.00.0000";
        const DayDate& d = day.report.date;
        twoDigits(date, d.day);
        twoDigits(date + 3, d.month);
        twoDigits(date + 6, d.year / 100);
        twoDigits(date + 8, d.year);

        // Slices that stay in the cache; each record becomes a row at once.
        const std::size_t recordSize = day.layout.header.recordSize, wanted = day.layout.recordCount;
        const std::size_t perSlice = std::max<std::size_t>(1, (256 * 1024) / recordSize);
        slice.resize(perSlice * recordSize);
        Fd file(openDayFile(day.report.path));
        ReadableRecords readableRecords(recordSize); // what follows a damaged record is never exported
        std::size_t rows = 0;
        bool ended = file.fd < 0;
        while (rows < wanted && !failed && !ended) {
            if (cancel_.load(std::memory_order_relaxed)) {
                out.status = Status::Cancelled;
                out.rows = done;
                out.files[f].rows = rows;
                return out;
            }
            const std::size_t want = std::min(perSlice, wanted - rows);
            const std::size_t got = readAt(file.fd, slice.data(), want * recordSize,
                                           off_t(kDayFileHeaderSize + rows * recordSize)) / recordSize;
            for (std::size_t k = 0; k < got; ++k) {
                if (!readableRecords.accept(slice.data() + k * recordSize)) {
                    ended = true; // the file changed since it was counted
                    break;
                }
                decodeRecord(slice.data() + k * recordSize, recordSize, record);
                twoDigits(time, record.time.wHour);
                twoDigits(time + 3, record.time.wMinute);
                twoDigits(time + 6, record.time.wSecond);
                for (std::size_t i = 0; i < columns; ++i) values[i] = displayValue(record.values[i], columns_.dividers[i]);
                if (!writer->addRow({date, 10}, {time, 8}, values, columns)) {
                    failed = true;
                    break;
                }
                ++rows;
                ++done;
            }
            done_.store(done, std::memory_order_relaxed);
            if (got < want) ended = true; // the file shrank while being read: keep what was there
        }
        out.files[f].rows = rows;
        // Records counted but gone meanwhile (the file shrank or changed) are left out too.
        if (!failed && rows < wanted) out.files[f].recordsLeftOut += wanted - rows;
    }
    out.rows = done;
    out.sheets = writer->sheets();
    const bool closed = !failed && writer->finish();
    if (!closed) {
        out.status = Status::CannotAddRow;
        out.error = writer->error();
        return out;
    }
    if (!output.commit()) {
        out.status = Status::CannotAddRow;
        out.error = {sheetFormatName(format_), describeReplaceFailure(outputPath_, output.error())};
        return out;
    }
    out.status = Status::Done;
    return out;
}

} // namespace relvo7
