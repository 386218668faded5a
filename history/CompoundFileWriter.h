#pragma once
// An OLE2 compound file (the container of an Excel 97-2003 workbook) holding one
// stream, written front to back. The stream's bytes go to the file from sector 0
// on as they come; the allocation table, the directory and, for streams beyond
// about 7 MB, the extra allocation-table index (DIFAT) sectors are appended when
// the stream ends, and the header is written last. Memory is one fixed buffer
// whatever the stream's length. POSIX I/O; errno of the first failure is kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace relvo7 {

class CompoundFileWriter {
public:
    CompoundFileWriter() = default;
    ~CompoundFileWriter(); // an unfinished file is closed as it stands
    CompoundFileWriter(const CompoundFileWriter&) = delete;
    CompoundFileWriter& operator=(const CompoundFileWriter&) = delete;

    // Creates (or replaces) the file; the stream is named `streamName` (ASCII, up
    // to 31 characters).
    bool create(const std::string& path, const std::string& streamName);
    bool append(const void* data, std::size_t size);
    // Rewrites bytes already appended at `streamOffset` (offsets that are known
    // only later, such as where a sheet begins).
    bool patch(uint64_t streamOffset, const void* data, std::size_t size);
    uint64_t streamSize() const { return flushed_ + buffer_.size(); }
    // Writes the tables and the header and closes the file.
    bool finish();

    int error() const { return errno_; }
    bool ok() const { return errno_ == 0 && fd_ >= 0; }

    static constexpr std::size_t kSectorSize = 512;

private:
    bool flush();
    bool writeAll(const uint8_t* data, std::size_t size);
    bool fail(int e);
    void closeFd();

    int fd_ = -1;
    int errno_ = 0;
    std::string streamName_;
    uint64_t flushed_ = 0; // stream bytes already in the file
    std::vector<uint8_t> buffer_;
};

} // namespace relvo7
