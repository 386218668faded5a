// CSV for tools: UTF-8, comma-separated, dot decimals, one header row, "\n"
// line ends; a field holding a comma or a quote is quoted.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ExportValue.h"
#include "SheetWriter.h"

namespace relvo7 {

namespace {

// CSV text builds up in buffer_ and goes to the file only on flush, so even the header row written
// by create reaches the disk only with the first flush.
class CsvSheetWriter final : public SheetWriter {
public:
    ~CsvSheetWriter() override {
        if (fd_ >= 0) ::close(fd_);
    }

    bool create(const std::string& path, const std::vector<std::string>& header, std::size_t) override {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // failure keeps the first errno, which error() later returns as text.
        if (fd_ < 0) return failure(errno);
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (c) buffer_ += ',';
            field(header[c]);
        }
        buffer_ += '\n';
        return true;
    }

    bool addRow(std::string_view date, std::string_view time, const double* values, std::size_t count) override {
        // Rows are refused after a failed open or any earlier failure.
        if (fd_ < 0 || errno_) return false;
        field(date);
        buffer_ += ',';
        field(time);
        char text[32];
        for (std::size_t i = 0; i < count; ++i) {
            buffer_ += ',';
            // formatDisplayValue fills `text` and returns its length, so only those characters are
            // appended.
            buffer_.append(text, formatDisplayValue(values[i], text));
        }
        buffer_ += '\n';
        // The buffer is written out once it reaches 256 KiB (1 << 18); below that, the row only
        // stays in memory.
        return buffer_.size() < (1u << 18) || flush();
    }

    bool finish() override {
        if (fd_ < 0) return false;
        const bool ok = flush();
        const int fd = fd_;
        fd_ = -1;
        // A close error is reported only when the flush succeeded, so the first error is the one
        // kept.
        if (::close(fd) != 0 && ok) return failure(errno);
        return ok;
    }

    std::size_t sheets() const override { return 1; }
    SheetError error() const override { return {sheetFormatName(SheetFormat::Csv), errno_ ? std::strerror(errno_) : ""}; }

private:
    void field(std::string_view s) {
        // A field holding a comma, a quote, CR or LF is quoted, with each inner quote doubled: a"b
        // becomes "a""b".
        if (s.find_first_of(",\"\n\r") == std::string_view::npos) {
            buffer_ += s;
            return;
        }
        buffer_ += '"';
        for (char c : s) {
            if (c == '"') buffer_ += '"';
            buffer_ += c;
        }
        buffer_ += '"';
    }
    bool flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A write of zero bytes counts as ENOSPC, so the loop cannot spin.
            if (n <= 0) return failure(n < 0 ? errno : ENOSPC);
            done += std::size_t(n);
        }
        buffer_.clear();
        return true;
    }
    bool failure(int e) {
        if (!errno_) errno_ = e ? e : EIO;
        return false;
    }

    int fd_ = -1;
    int errno_ = 0;
    std::string buffer_;
};

} // namespace

std::unique_ptr<SheetWriter> makeCsvSheetWriter() { return std::make_unique<CsvSheetWriter>(); }

} // namespace relvo7
