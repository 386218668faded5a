/*
 * Writes a zip archive through one file descriptor and a 1 MiB tail buffer. Headers are packed
 * into the buffer little-endian by put16 and put32, and deflate output goes straight into the
 * buffer's free space. flushBuffer empties the buffer to the file whenever it fills. Calls come in
 * the order open, then beginEntry, write and endEntry for each entry, then finish. Each Entry
 * keeps its local header's file offset, CRC and sizes: endEntry patches them into that header, and
 * finish repeats them in the central directory. The first failure records its text once, after
 * which beginEntry, write, endEntry and finish all return false.
 */
#include "ZipArchiveWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace relvo7 {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
constexpr uint64_t kZipLimit = 0xFFFFFFFFull; // beyond this a plain zip needs Zip64
constexpr uint16_t kVersion = 20;             // 2.0: deflate
constexpr uint16_t kDeflate = 8;
constexpr uint16_t kUtf8Names = 0x0800;
} // namespace

// DOS time packs the hour into bits 11-15, the minute into 5-10 and the second halved into 0-4, so
// 14:30:58 gives 14<<11 | 30<<5 | 29 = 29661. The date packs years since 1980, the month 1-12 and
// the day of the month the same way.
ZipArchiveWriter::ZipArchiveWriter() : buffer_(kBufferSize) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // tm_year counts from 1900, so 80 is the first year a DOS date can hold; earlier clocks take
    // the fallback date with time 0.
    if (::localtime_r(&now, &t) && t.tm_year >= 80) {
        dosTime_ = uint16_t(t.tm_hour << 11 | t.tm_min << 5 | t.tm_sec / 2);
        dosDate_ = uint16_t((t.tm_year - 80) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
    } else {
        dosDate_ = 1 << 5 | 1; // 1 January 1980
    }
}

ZipArchiveWriter::~ZipArchiveWriter() {
    // A stream is still initialised only when an entry was begun and endEntry never ended it.
    if (zReady_) deflateEnd(&z_);
    if (fd_ >= 0) ::close(fd_);
}

bool ZipArchiveWriter::fail(int e) {
    if (error_.empty()) errno_ = e, error_ = std::strerror(e);
    return false;
}

bool ZipArchiveWriter::fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
}

bool ZipArchiveWriter::open(const std::string& path) {
    // The descriptor stays open until finish or the destructor; on failure, errno and its text are
    // recorded.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd_ >= 0 || fail(errno);
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped. EINTR is
// retried, and a zero return counts as ENOSPC so the loop cannot spin. flushed_ then counts the
// bytes in the file, which makes flushed_ + used_ the file position of the next byte put.
bool ZipArchiveWriter::flushBuffer() {
    std::size_t done = 0;
    while (done < used_) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        done += std::size_t(n);
    }
    flushed_ += used_;
    used_ = 0;
    return flushed_ <= kZipLimit || fail("the file would pass 4 GiB");
}

void ZipArchiveWriter::put16(uint16_t v) {
    buffer_[used_++] = uint8_t(v);
    buffer_[used_++] = uint8_t(v >> 8);
}

void ZipArchiveWriter::put32(uint32_t v) {
    put16(uint16_t(v));
    put16(uint16_t(v >> 16));
}

bool ZipArchiveWriter::beginEntry(std::string_view name) {
    if (fd_ < 0 || inEntry_ || !error_.empty()) return false;
    // The 30-byte fixed header and the name go into the buffer in one piece, which endEntry relies
    // on when it patches at offset + 14.
    if (used_ + 30 + name.size() > buffer_.size() && !flushBuffer()) return false;
    // offset is where this local header starts in the file.
    entries_.push_back({std::string(name), flushed_ + used_, 0, 0, 0});
    put32(0x04034b50);
    put16(kVersion);
    put16(kUtf8Names);
    put16(kDeflate);
    put16(dosTime_);
    put16(dosDate_);
    // These three fields start 14 bytes into the header: signature 4, version 2, flags 2, method
    // 2, time 2, date 2.
    put32(0); // CRC, packed and plain size: filled in by endEntry
    put32(0);
    put32(0);
    put16(uint16_t(name.size()));
    put16(0);
    std::memcpy(buffer_.data() + used_, name.data(), name.size());
    used_ += name.size();
    // Raw deflate (no zlib wrapper); level 1: the sheet's repetitive XML packs
    // well even at the fastest level, and speed is what matters here.
    if (deflateInit2(&z_, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return fail("zlib: no memory");
    zReady_ = true;
    inEntry_ = true;
    return true;
}

// deflate writes into the buffer's free tail, and used_ is recomputed from avail_out after each
// call. With Z_NO_FLUSH the loop is done once all input is taken while output space was still left
// over. With Z_FINISH it is done only at Z_STREAM_END. Any other round that fills the buffer is
// flushed and deflate runs again.
bool ZipArchiveWriter::deflateInto(int flush) {
    for (;;) {
        z_.next_out = buffer_.data() + used_;
        z_.avail_out = static_cast<uInt>(buffer_.size() - used_);
        const int rc = deflate(&z_, flush);
        used_ = buffer_.size() - z_.avail_out;
        if (rc == Z_STREAM_ERROR) return fail("zlib: stream error");
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) return true;
        if (z_.avail_out == 0 && !flushBuffer()) return false;
    }
}

bool ZipArchiveWriter::write(const char* data, std::size_t size) {
    if (!inEntry_ || !error_.empty()) return false;
    Entry& e = entries_.back();
    while (size > 0) {
        // Pieces are capped at 1 GiB because zlib's avail_in and crc32's length are uInt.
        const auto piece = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        const auto* bytes = reinterpret_cast<const Bytef*>(data);
        // crc starts at 0, crc32's initial value, so chaining it over the pieces gives the CRC of
        // the whole entry.
        e.crc = static_cast<uint32_t>(crc32(e.crc, bytes, piece));
        e.size += piece;
        z_.next_in = const_cast<Bytef*>(bytes);
        z_.avail_in = piece;
        if (!deflateInto(Z_NO_FLUSH)) return false;
        data += piece;
        size -= piece;
    }
    return e.size <= kZipLimit || fail("an entry would pass 4 GiB");
}

bool ZipArchiveWriter::endEntry() {
    if (!inEntry_ || !error_.empty()) return false;
    Entry& e = entries_.back();
    z_.avail_in = 0;
    if (!deflateInto(Z_FINISH)) return false;
    // total_out counts this entry's compressed bytes since deflateInit2.
    e.packed = z_.total_out;
    deflateEnd(&z_);
    zReady_ = false;
    inEntry_ = false;
    if (e.packed > kZipLimit) return fail("an entry would pass 4 GiB");
    unsigned char fields[12];
    const uint32_t values[3] = {e.crc, uint32_t(e.packed), uint32_t(e.size)};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) fields[i * 4 + b] = uint8_t(values[i] >> (8 * b));
    // When the header has not yet been flushed, it is patched in the buffer at offset - flushed_ +
    // 14. Otherwise pwrite writes it in the file without moving the file position, so later writes
    // still append.
    if (e.offset >= flushed_) { // the header is still in the buffer
        std::memcpy(buffer_.data() + (e.offset - flushed_) + 14, fields, sizeof fields);
        return true;
    }
    const ssize_t n = ::pwrite(fd_, fields, sizeof fields, off_t(e.offset + 14));
    return n == ssize_t(sizeof fields) || fail(n < 0 ? errno : EIO);
}

bool ZipArchiveWriter::finish() {
    if (fd_ < 0 || inEntry_ || !error_.empty()) return false;
    // The central directory begins at the next byte to be put; finish records that offset.
    const uint64_t directory = flushed_ + used_;
    for (const Entry& e : entries_) {
        // A central header is 46 fixed bytes plus the name.
        if (used_ + 46 + e.name.size() > buffer_.size() && !flushBuffer()) return false;
        put32(0x02014b50);
        put16(kVersion);
        put16(kVersion);
        put16(kUtf8Names);
        put16(kDeflate);
        put16(dosTime_);
        put16(dosDate_);
        put32(e.crc);
        put32(uint32_t(e.packed));
        put32(uint32_t(e.size));
        put16(uint16_t(e.name.size()));
        put16(0); // extra
        put16(0); // comment
        put16(0); // disk
        put16(0); // internal attributes
        put32(0); // external attributes
        put32(uint32_t(e.offset));
        std::memcpy(buffer_.data() + used_, e.name.data(), e.name.size());
        used_ += e.name.size();
    }
    const uint64_t directorySize = flushed_ + used_ - directory;
    // The end record is 22 bytes: entry counts for this disk and in total, then the directory's
    // size and offset.
    if (used_ + 22 > buffer_.size() && !flushBuffer()) return false;
    put32(0x06054b50);
    put16(0);
    put16(0);
    put16(uint16_t(entries_.size()));
    put16(uint16_t(entries_.size()));
    put32(uint32_t(directorySize));
    put32(uint32_t(directory));
    put16(0);
    if (!flushBuffer()) return false;
    // fd_ is cleared before close, so the destructor never closes it again, even when close fails.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || fail(errno);
}

} // namespace relvo7
