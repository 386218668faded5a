#include "DayFileExport.h"
#include "FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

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

ExportJob::ExportJob(std::string dayFilePath, std::string outputPath, SheetFormat format, ExportColumns columns,
                     uint32_t dataVersion)
    : dayFilePath_(std::move(dayFilePath)), outputPath_(std::move(outputPath)), format_(format),
      columns_(std::move(columns)), dataVersion_(dataVersion) {}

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

ExportOutcome ExportJob::write() {
    using Status = ExportOutcome::Status;
    ExportOutcome out;
    Fd day(openDayFile(dayFilePath_));
    struct stat st{};
    if (day.fd < 0 || ::fstat(day.fd, &st) != 0) return out;
    const auto size = std::size_t(st.st_size);
    uint8_t head[kDayFileHeaderSize] = {};
    const std::size_t headLen = std::min(size, sizeof head);
    if (readAt(day.fd, head, headLen, 0) != headLen) return out;
    const DayFileLayout layout = inspectDayFileBytes(head, size, dataVersion_);
    out.check = layout.check;
    if (layout.check != DayFileCheck::Ok) {
        out.status = Status::DayFileDamaged;
        return out;
    }

    // Never write over the day file itself (a name chosen in the save dialog
    // could be the very file being read): that would lose the recording.
    struct stat target{};
    if (::stat(outputPath_.c_str(), &target) == 0 && target.st_dev == st.st_dev && target.st_ino == st.st_ino) {
        out.status = Status::CannotCreate;
        out.error = {dayFilePath_, std::strerror(EEXIST)};
        return out;
    }

    const std::size_t count = layout.recordCount, recordSize = layout.header.recordSize;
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

    char date[11] = "00.00.0000";
    const DayDate& d = layout.header.date;
    twoDigits(date, d.day);
    twoDigits(date + 3, d.month);
    twoDigits(date + 6, d.year / 100);
    twoDigits(date + 8, d.year);
    char time[9] = "00:00:00";
    const std::size_t columns = std::min<std::size_t>(columns_.dividers.size(), kDayFileValueCount);
    double values[kDayFileValueCount] = {};

    // Slices that stay in the cache; each record becomes a row at once.
    const std::size_t perSlice = std::max<std::size_t>(1, (256 * 1024) / recordSize);
    std::vector<uint8_t> slice(perSlice * recordSize);
    _tagSTRUCT_DATA record;
    ReadableRecords readable(recordSize); // what follows a damaged record is never exported
    std::size_t done = 0;
    bool failed = false, ended = false;
    while (done < count && !failed && !ended) {
        if (cancel_.load(std::memory_order_relaxed)) {
            out.status = Status::Cancelled;
            out.rows = done;
            return out;
        }
        const std::size_t want = std::min(perSlice, count - done);
        const std::size_t got = readAt(day.fd, slice.data(), want * recordSize,
                                       off_t(kDayFileHeaderSize + done * recordSize)) / recordSize;
        for (std::size_t k = 0; k < got; ++k) {
            if (!readable.accept(slice.data() + k * recordSize)) {
                ended = true;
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
            ++done;
        }
        done_.store(done, std::memory_order_relaxed);
        if (got < want) break; // the file shrank while being read: keep what was there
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
