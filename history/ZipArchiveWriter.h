#pragma once
// A .zip archive written front to back into one new file, each entry deflated
// as its bytes come (zlib), so a large entry never sits in memory whole. The
// file is seekable: an entry's CRC and sizes go into its local header once the
// entry ends, so readers need no data descriptors. Plain zip (no Zip64): an
// archive past 4 GiB is refused with an error rather than written damaged.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace relvo7 {

class ZipArchiveWriter {
public:
    ZipArchiveWriter();
    ~ZipArchiveWriter(); // an unfinished archive is closed as it stands
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // Creates the file (it must not exist). False with systemError() set.
    bool open(const std::string& path);
    // One entry at a time: begin, any number of writes, end.
    bool beginEntry(std::string_view name);
    bool write(const char* data, std::size_t size);
    bool write(std::string_view text) { return write(text.data(), text.size()); }
    bool endEntry();
    bool addEntry(std::string_view name, std::string_view data) {
        return beginEntry(name) && write(data) && endEntry();
    }
    // The central directory; closes the file.
    bool finish();

    // What went wrong: an errno (0 when the fault was not the system's) and a text.
    int systemError() const { return errno_; }
    const std::string& error() const { return error_; }

private:
    struct Entry {
        std::string name;
        uint64_t offset = 0, packed = 0, size = 0;
        uint32_t crc = 0;
    };
    bool deflateInto(int flush);
    bool flushBuffer();
    bool fail(int e);
    bool fail(const std::string& what);
    void put16(uint16_t v);
    void put32(uint32_t v);

    int fd_ = -1;
    std::vector<unsigned char> buffer_; // bytes not yet written, the file's tail
    std::size_t used_ = 0;
    uint64_t flushed_ = 0;              // bytes already in the file
    std::vector<Entry> entries_;
    bool inEntry_ = false;
    z_stream z_{};
    bool zReady_ = false;
    uint16_t dosTime_ = 0, dosDate_ = 0;
    int errno_ = 0;
    std::string error_;
};

} // namespace relvo7
