/*
 * Writes a version-3 compound file holding a single stream. create reserves the first 512-byte
 * sector for the header. append buffers stream bytes and writes them straight after that sector,
 * and patch rewrites bytes already appended, either in the file or in the buffer. finish pads the
 * stream, appends the directory, allocation-table and DIFAT sectors, and then writes the header at
 * offset 0. Stream offset k always sits at file offset 512 + k, and flushed_ plus the buffer's
 * size is the stream's length. The first failure's errno stays in errno_; from then on ok() is
 * false and append, patch and finish return false.
 */
#include "CompoundFileWriter.h"


#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace relvo7 {

namespace {

// Allocation-table markers: a free sector, the end of a chain, a FAT sector and a DIFAT sector.
// kNoStream marks an absent sibling or child link in the directory.
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr std::size_t kSector = CompoundFileWriter::kSectorSize;
// A 512-byte sector holds 128 four-byte sector numbers.
constexpr uint32_t kIdsPerSector = kSector / 4;
// The header lists the first 109 FAT sectors itself; only FAT sectors beyond those need DIFAT
// sectors.
constexpr uint32_t kHeaderDifatSlots = 109;
// A stream shorter than this would belong in the mini stream; ours is padded up
// to it instead, which every reader accepts.
constexpr uint64_t kMiniStreamCutoff = 4096;
// When an append would grow the buffer past 256 KiB, the buffer is flushed first.
constexpr std::size_t kBufferSize = 256 * 1024;

// Both helpers store little-endian, as the format uses throughout.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// One 128-byte directory entry.
void directoryEntry(uint8_t* e, const std::string& name, uint8_t type, uint32_t child, uint32_t start,
                    uint32_t size) {
    std::memset(e, 0, 128);
    // Each name byte is widened to one UTF-16LE unit, so only ASCII names come out right. At most
    // 31 units are written, which leaves the 64-byte field room for the zero terminator.
    for (std::size_t i = 0; i < name.size() && i < 31; ++i) put16(e + 2 * i, uint8_t(name[i]));
    // The length is in bytes and counts the terminator: "Root Entry", with 10 characters, gives
    // 22.
    put16(e + 64, uint32_t(2 * (std::min<std::size_t>(name.size(), 31) + 1)));
    // The entry type goes at 66 and the colour at 67. Both sibling links are none, then come the
    // child at 76, the start sector at 116 and the size at 120.
    e[66] = type;
    e[67] = 1; // black
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, child);
    put32(e + 116, start);
    put32(e + 120, size);
}

// An empty slot: all zeros, with both siblings and the child set to none.
void unusedEntry(uint8_t* e) {
    std::memset(e, 0, 128);
    put32(e + 68, kNoStream);
    put32(e + 72, kNoStream);
    put32(e + 76, kNoStream);
}

} // namespace

CompoundFileWriter::~CompoundFileWriter() { closeFd(); }

void CompoundFileWriter::closeFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Only the first error is kept. An e of 0 becomes EIO, so a failure is never recorded as 0, which
// would read as success. It returns false so that callers can write return fail(...).
bool CompoundFileWriter::fail(int e) {
    if (errno_ == 0) errno_ = e ? e : EIO;
    return false;
}

// Resets all state, so one writer can be used for several files in turn.
bool CompoundFileWriter::create(const std::string& path, const std::string& streamName) {
    closeFd();
    errno_ = 0;
    flushed_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    streamName_ = streamName;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return fail(errno);
    // Room for the header, written last.
    const uint8_t zeros[kSector] = {};
    // These zeros hold the header's place, so the stream begins at file offset 512. finish
    // overwrites them.
    return writeAll(zeros, sizeof zeros);
}

bool CompoundFileWriter::writeAll(const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 counts as ENOSPC, which keeps the loop from spinning on a full
        // disk.
        if (n <= 0) return fail(n < 0 ? errno : ENOSPC);
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool CompoundFileWriter::flush() {
    if (buffer_.empty()) return true;
    if (!writeAll(buffer_.data(), buffer_.size())) return false;
    flushed_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool CompoundFileWriter::append(const void* data, std::size_t size) {
    if (!ok()) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    // Flushing first keeps the bytes in order. A block of at least 256 KiB then goes straight to
    // the file with no copy; a smaller one joins the buffer.
    if (buffer_.size() + size > kBufferSize && !flush()) return false;
    if (size >= kBufferSize) {
        if (!writeAll(p, size)) return false;
        flushed_ += size;
        return true;
    }
    buffer_.insert(buffer_.end(), p, p + size);
    return true;
}

bool CompoundFileWriter::patch(uint64_t at, const void* data, std::size_t size) {
    if (!ok()) return false;
    // patch can only overwrite bytes that were already appended; it never extends the stream.
    if (at + size > streamSize()) return fail(EINVAL);
    const auto* p = static_cast<const uint8_t*>(data);
    // Bytes still in the buffer are changed there, the rest in the file.
    while (size > 0 && at < flushed_) {
        const std::size_t n = std::size_t(std::min<uint64_t>(size, flushed_ - at));
        // The file offset is shifted by one sector because the header sector comes before the
        // stream.
        const ssize_t w = ::pwrite(fd_, p, n, off_t(kSector + at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return fail(w < 0 ? errno : EIO);
        at += uint64_t(w);
        p += w;
        size -= std::size_t(w);
    }
    // Whatever remains lies in the buffer, at stream offset minus flushed_.
    if (size > 0) std::memcpy(buffer_.data() + (at - flushed_), p, size);
    return true;
}

bool CompoundFileWriter::finish() {
    if (!ok()) {
        closeFd();
        return false;
    }
    // The stream, padded to whole sectors (and to the mini-stream cutoff).
    const uint64_t size = std::max(streamSize(), kMiniStreamCutoff);
    const uint64_t padded = (size + kSector - 1) / kSector * kSector;
    // The zero padding goes into the buffer, which may briefly exceed 256 KiB; flush writes all of
    // it.
    buffer_.resize(buffer_.size() + std::size_t(padded - streamSize()), 0);
    if (!flush()) {
        closeFd();
        return false;
    }
    // This check comes after the flush, so on EFBIG the file already holds the stream but has no
    // tables or header.
    if (size > 0xFFFFFFFFull) { // a version-3 file states stream sizes in 32 bits
        closeFd();
        return fail(EFBIG);
    }

    // Sector map: stream 0..n-1, directory n, FAT sectors, DIFAT sectors.
    const uint32_t n = uint32_t(padded / kSector);
    // This finds the fewest FAT sectors whose entries cover every sector: n for the stream, 1 for
    // the directory, plus the FAT and DIFAT sectors. Each DIFAT sector names 127 FAT sectors. With
    // n = 14000, fat = 110 needs 1 DIFAT sector and 14112 entries, but covers only 14080; fat =
    // 111 covers 14208, so the loop stops there.
    uint32_t fat = 1, difat = 0;
    for (;;) {
        difat = fat <= kHeaderDifatSlots ? 0 : (fat - kHeaderDifatSlots + kIdsPerSector - 2) / (kIdsPerSector - 1);
        const uint64_t total = uint64_t(n) + 1 + fat + difat;
        if (total <= uint64_t(fat) * kIdsPerSector) break;
        ++fat;
    }
    // The sectors go in this order after the stream: the directory, then the FAT sectors, then the
    // DIFAT sectors.
    const uint32_t dirSector = n, firstFat = n + 1, firstDifat = n + 1 + fat;

    uint8_t sector[kSector];
    // Directory: the root, the stream, two unused entries.
    directoryEntry(sector, "Root Entry", 5, 1, kEndOfChain, 0);
    directoryEntry(sector + 128, streamName_, 2, kNoStream, 0, uint32_t(size));
    unusedEntry(sector + 256);
    unusedEntry(sector + 384);
    if (!writeAll(sector, kSector)) {
        closeFd();
        return false;
    }
    // Allocation table, generated sector by sector.
    for (uint32_t f = 0; f < fat; ++f) {
        for (uint32_t i = 0; i < kIdsPerSector; ++i) {
            const uint32_t id = f * kIdsPerSector + i;
            uint32_t v = kFreeSect;
            if (id < n) v = id + 1 < n ? id + 1 : kEndOfChain;
            else if (id == dirSector) v = kEndOfChain;
            else if (id >= firstFat && id < firstFat + fat) v = kFatSect;
            else if (id >= firstDifat && id < firstDifat + difat) v = kDifSect;
            put32(sector + 4 * i, v);
        }
        if (!writeAll(sector, kSector)) {
            closeFd();
            return false;
        }
    }
    // DIFAT sectors: the FAT sectors beyond the header's 109, 127 to a sector,
    // each sector ending with the next one's number.
    for (uint32_t d = 0; d < difat; ++d) {
        for (uint32_t i = 0; i + 1 < kIdsPerSector; ++i) {
            // DIFAT sector d lists FAT numbers 109 + 127·d onward; for example, sector 0 covers
            // FAT indices 109 to 235. Slots past the last FAT sector are free.
            const uint32_t k = kHeaderDifatSlots + d * (kIdsPerSector - 1) + i;
            put32(sector + 4 * i, k < fat ? firstFat + k : kFreeSect);
        }
        // The last slot links to the next DIFAT sector, or ends the chain.
        put32(sector + kSector - 4, d + 1 < difat ? firstDifat + d + 1 : kEndOfChain);
        if (!writeAll(sector, kSector)) {
            closeFd();
            return false;
        }
    }

    // Header fields: the FAT count at 44, the directory start at 48, the cutoff at 56, the
    // mini-FAT start at 60, the DIFAT start and count at 68 and 72, and from 76 the first 109 FAT
    // sector numbers.
    uint8_t h[kSector] = {};
    const uint8_t magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(h, magic, 8);
    put16(h + 24, 0x003E); // minor version
    put16(h + 26, 0x0003); // major version 3: 512-byte sectors
    put16(h + 28, 0xFFFE); // little-endian
    put16(h + 30, 9);      // sector shift
    put16(h + 32, 6);      // mini sector shift
    put32(h + 44, fat);
    put32(h + 48, dirSector);
    put32(h + 56, uint32_t(kMiniStreamCutoff));
    put32(h + 60, kEndOfChain); // no mini FAT
    put32(h + 68, difat ? firstDifat : kEndOfChain);
    put32(h + 72, difat);
    for (uint32_t i = 0; i < kHeaderDifatSlots; ++i) put32(h + 76 + 4 * i, i < fat ? firstFat + i : kFreeSect);
    for (std::size_t done = 0; done < kSector;) {
        // pwrite at offset 0 replaces the reserved zero sector and leaves the rest of the file as
        // it is.
        const ssize_t w = ::pwrite(fd_, h + done, kSector - done, off_t(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            fail(w < 0 ? errno : EIO);
            closeFd();
            return false;
        }
        done += std::size_t(w);
    }
    // fd_ is cleared before close so that the destructor never closes the descriptor a second
    // time. A failing close is still reported.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    return true;
}

} // namespace relvo7
