// The fault-journal download's reading of reply bytes: every read is answered
// from the fuzz input with a result code and data bytes of any length (short,
// long, garbage, failures), then the entries' texts go through the report
// template with every slot, as the panel and relvo7ctl write it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "DeviceLink.h"
#include "FaultJournal.h"

namespace {

using namespace relvo7::panel;

class FuzzLink : public DeviceLink {
public:
    FuzzLink(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void setIoTimeout(uint32_t) override {}
    int comOpen(const std::u16string&) override { return 0; }
    int comSetup(uint32_t, uint32_t, uint32_t, uint32_t) override { return 0; }
    int comClose() override { return 0; }
    bool comIsOpen() override { return true; }
    int tcpOpen(const std::u16string&, uint32_t) override { return 0; }
    int tcpClose() override { return 0; }
    bool tcpIsOpen() override { return true; }
    int write06(uint32_t, uint32_t, int32_t) override { return 1; }

    // One mode byte: high bit = a failure code; else the low bits are the
    // number of data bytes the library reports, taken from the input (at
    // most the caller's buffer, as the library guarantees).
    int read03(uint32_t, uint32_t, uint32_t, uint8_t* buffer, uint32_t size) override {
        if (pos_ >= size_) return -102;
        const uint8_t mode = data_[pos_++];
        if (mode & 0x80) return -static_cast<int>(mode & 0x7F) - 1;
        uint32_t n = mode & 0x3F;
        if (n > size) n = size;
        std::memset(buffer, 0xA5, size);
        for (uint32_t i = 0; i < n && pos_ < size_; ++i) buffer[i] = data_[pos_++];
        return n == 0 ? 0 : static_cast<int>(n);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

std::string templateWithEverySlot() {
    std::string t = "<p>";
    for (int slot = 0; slot <= 9; ++slot) {
        t += std::string("\0\0\xFF\xFF\xFF\xFF\0", 7);
        t += static_cast<char>(slot);
        t += "|";
    }
    return t + std::string("\0\0\xFF", 3); // a marker cut short at the end
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzLink link(data, size);
    const JournalReadResult r = readJournal(link, 1, [](std::chrono::milliseconds) {});
    std::tm when{};
    const std::string report = fillReportTemplate(templateWithEverySlot(), r.data, 247, when);
    for (const JournalEntry& e : r.data.entries)
        if (e.code >= kJournalCodeLimit || e.description.size() > 200 || e.valueText.size() > 64) __builtin_trap();
    if (report.find('\xFF') != std::string::npos) __builtin_trap(); // no marker byte may survive
    // A failed download names the read that failed (the panel writes nothing then).
    if (r.status == JournalReadResult::Failed && r.failedRegister == 0) __builtin_trap();
    return 0;
}
