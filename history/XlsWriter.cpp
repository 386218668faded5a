/*
 * Writes a BIFF8 workbook into the "Workbook" stream that file_ creates, one record at a time.
 * create writes the workbook globals, with a sheet entry for every sheet the announced row count
 * needs, and starts the first sheet. addRow appends rows and opens the next sheet when one is
 * full. finish closes the current sheet and writes the announced sheets not reached. Sheet start
 * offsets and each sheet's row count are patched into earlier records once known, and error_ keeps
 * the first errno seen.
 */
#include "XlsWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace relvo7 {

namespace {

// Record types, as written in the first two bytes of each record.
enum : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kFont = 0x0031,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kDimensions = 0x0200,
    kWindow2 = 0x023E,
    kLabel = 0x0204,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
};

constexpr uint16_t kCellXf = 15; // the first cell format after the 15 style formats
// Labels are cut to this many characters.
constexpr std::size_t kMaxLabelChars = 255;

// All fields are little-endian.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void putDouble(std::vector<uint8_t>& v, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int i = 0; i < 8; ++i) v.push_back(uint8_t(bits >> (8 * i)));
}
// Starts a record; returns where its length goes.
std::size_t begin(std::vector<uint8_t>& v, uint16_t type) {
    put16(v, type);
    put16(v, 0);
    return v.size() - 2;
}
void end(std::vector<uint8_t>& v, std::size_t lengthAt) {
    // The length counts only the body after the four-byte type and length; a CodePage record with
    // its 2-byte body gets 2.
    const std::size_t len = v.size() - lengthAt - 2;
    v[lengthAt] = uint8_t(len);
    v[lengthAt + 1] = uint8_t(len >> 8);
}

// UTF-8 to UTF-16 code units; a broken sequence becomes U+FFFD.
std::u16string utf16(std::string_view s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = uint8_t(s[i]);
        uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        // A byte that is not a valid lead keeps cp = U+FFFD and length 1.
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        if (len > 1) {
            bool good = i + len <= s.size();
            for (std::size_t k = 1; good && k < len; ++k) {
                const auto b = uint8_t(s[i + k]);
                good = (b & 0xC0) == 0x80;
                cp = cp << 6 | (b & 0x3F);
            }
            // A short or broken sequence yields one U+FFFD and consumes only its lead byte, so the
            // bytes after it are decoded on their own. For "é" (C3 A9): 0x03 << 6 | 0x29 = 0xE9.
            if (!good) cp = 0xFFFD, len = 1;
        }
        i += len;
        // Code points above U+FFFF become a surrogate pair: U+1F600 gives D83D DE00.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp > 0x10FFFF ? 0xFFFD : cp));
        }
    }
    return out;
}

// A string with its flags byte: 8-bit when every unit fits, else UTF-16LE.
void putChars(std::vector<uint8_t>& v, const std::u16string& s) {
    // Callers write the character count before this; the flags byte 0x00 marks one byte per unit,
    // and 0x01 marks two.
    bool narrow = true;
    for (char16_t c : s) narrow = narrow && c < 0x100;
    v.push_back(narrow ? 0x00 : 0x01);
    for (char16_t c : s) {
        v.push_back(uint8_t(c));
        if (!narrow) v.push_back(uint8_t(c >> 8));
    }
}

// The RK form of a number when a reader gets back exactly `d` from it: a 30-bit
// integer, optionally to be divided by 100 (24.5 is 2450/100). 0 = none.
bool rkOf(double d, uint32_t& rk) {
    constexpr double kLimit = 536870912.0; // 2^29
    // The 2^29 bound keeps the value within the 30 bits left after the two flag bits; NaN and
    // infinities fail the test and go to a NUMBER record.
    if (!(std::fabs(d) < kLimit)) return false;
    if (d == std::trunc(d)) {
        // Bit 1 marks an integer, and bit 0 a value divided by 100.
        rk = uint32_t(int32_t(d)) << 2 | 0x2;
        return true;
    }
    const double h = std::nearbyint(d * 100.0);
    // The round trip admits only values exact to two decimals: 24.5 gives 2450 and rk = 2450 << 2
    // | 3, while 0.001 rounds to 0 and fails.
    if (std::fabs(h) < kLimit && h / 100.0 == d) {
        rk = uint32_t(int32_t(h)) << 2 | 0x3;
        return true;
    }
    return false;
}

} // namespace

std::size_t XlsWriter::sheetsFor(std::size_t dataRows) {
    // Ceiling division; no rows still give one sheet for the header.
    return dataRows == 0 ? 1 : (dataRows + kDataRowsPerSheet - 1) / kDataRowsPerSheet;
}

bool XlsWriter::fail(int e) {
    // Only the first error is kept; returning false lets callers write return fail(e).
    if (!error_) error_ = e;
    return false;
}

bool XlsWriter::create(const std::string& path, const std::vector<std::string>& header, std::size_t dataRows) {
    error_ = 0;
    open_ = false;
    // From one to 256 columns are accepted.
    if (header.empty() || header.size() > 256) return fail(EINVAL);
    header_ = header;
    announcedRows_ = dataRows;
    written_ = 0;
    sheetCount_ = sheetsFor(dataRows);
    sheet_ = 0;
    sheetRefAt_.clear();
    // The globals are built in memory and appended in one write.
    if (!file_.create(path, "Workbook")) return fail(file_.error());

    // Workbook globals: version, code page (UTF-16), window, fonts, formats,
    // the Normal style, then the list of sheets with their positions to come.
    std::vector<uint8_t> g;
    auto at = begin(g, kBof);
    put16(g, 0x0600); // BIFF8
    put16(g, 0x0005); // workbook globals
    put16(g, 0x0DBB);
    put16(g, 0x07CC);
    put32(g, 0);
    put32(g, 0x0006);
    end(g, at);
    at = begin(g, kCodePage);
    put16(g, 1200);
    end(g, at);
    at = begin(g, kWindow1);
    for (uint32_t v : {0u, 0u, 0x3000u, 0x1E00u, 0x0038u, 0u, 0u, 1u, 0x0258u}) put16(g, v);
    end(g, at);
    // Excel numbers fonts 0-3 then 5 on; four identical fonts cover the formats.
    for (int f = 0; f < 4; ++f) {
        at = begin(g, kFont);
        for (uint32_t v : {200u, 0u, 0x7FFFu, 400u, 0u}) put16(g, v); // 10 pt, automatic colour, normal weight
        put32(g, 0);                                                 // underline, family, character set
        g.push_back(5);
        putChars(g, u"Arial");
        end(g, at);
    }
    // Sixteen XF records: the 15 style formats, then the one cell format kCellXf that every cell
    // uses.
    for (int x = 0; x <= int(kCellXf); ++x) {
        at = begin(g, kXf);
        const bool style = x < int(kCellXf);
        put16(g, 0);                          // font
        put16(g, 0);                          // General
        put16(g, style ? 0xFFF5 : 0x0001);    // locked; style formats have no parent
        g.push_back(0x20);                    // aligned bottom
        g.push_back(0x00);
        g.push_back(0x00);
        g.push_back(style && x > 0 ? 0xF4 : 0x00);
        put32(g, 0);                          // no borders
        put32(g, 0);
        put16(g, 0x20C0);                     // automatic pattern colours
        end(g, at);
    }
    at = begin(g, kStyle);
    put16(g, 0x8000); // built-in style on format 0
    g.push_back(0x00); // Normal
    g.push_back(0xFF);
    end(g, at);
    for (std::size_t s = 0; s < sheetCount_; ++s) {
        at = begin(g, kBoundSheet);
        // The offset is taken before g is appended, so it is where this record's offset field will
        // sit in the stream.
        sheetRefAt_.push_back(file_.streamSize() + g.size());
        put32(g, 0); // where the sheet begins: patched when it does
        put16(g, 0); // visible worksheet
        // Sheets are named Table1, Table2 and so on.
        const std::string name = "Table" + std::to_string(s + 1);
        g.push_back(uint8_t(name.size()));
        putChars(g, std::u16string(name.begin(), name.end()));
        end(g, at);
    }
    at = begin(g, kEof);
    end(g, at);
    if (!file_.append(g.data(), g.size())) return fail(file_.error());
    open_ = true;
    // create's result is that of starting sheet 0.
    return beginSheet(0);
}

bool XlsWriter::beginSheet(std::size_t index) {
    sheet_ = index;
    sheetRow_ = 0;
    uint8_t pos[4];
    // The sheet's BOF goes at the current stream end, so that offset is patched into its
    // BoundSheet entry first.
    const auto here = uint32_t(file_.streamSize());
    for (int i = 0; i < 4; ++i) pos[i] = uint8_t(here >> (8 * i));
    if (!file_.patch(sheetRefAt_[index], pos, 4)) return fail(file_.error());
    std::vector<uint8_t> s;
    auto at = begin(s, kBof);
    put16(s, 0x0600);
    put16(s, 0x0010); // worksheet
    put16(s, 0x0DBB);
    put16(s, 0x07CC);
    put32(s, 0);
    put32(s, 0x0006);
    end(s, at);
    at = begin(s, kDimensions);
    // dimensionsAt_ marks this record's body; its second 32-bit field, at +4, is the row count
    // that endSheet patches, and the column span ends at the header size.
    dimensionsAt_ = file_.streamSize() + s.size();
    put32(s, 0);
    put32(s, 0); // rows: patched when the sheet ends
    put16(s, 0);
    put16(s, uint32_t(header_.size()));
    put16(s, 0);
    end(s, at);
    if (!file_.append(s.data(), s.size())) return fail(file_.error());
    return writeHeaderRow();
}

bool XlsWriter::writeHeaderRow() {
    scratch_.clear();
    for (std::size_t c = 0; c < header_.size(); ++c) {
        std::u16string text = utf16(header_[c]);
        // Header labels are cut to 255 UTF-16 units and always go through the UTF-16 path.
        if (text.size() > kMaxLabelChars) text.resize(kMaxLabelChars);
        const auto at = begin(scratch_, kLabel);
        put16(scratch_, 0);
        put16(scratch_, uint32_t(c));
        put16(scratch_, kCellXf);
        put16(scratch_, uint32_t(text.size()));
        putChars(scratch_, text);
        end(scratch_, at);
    }
    if (!file_.append(scratch_.data(), scratch_.size())) return fail(file_.error());
    // The header takes row 0, so data rows start at 1.
    sheetRow_ = 1;
    return true;
}

bool XlsWriter::endSheet() {
    std::vector<uint8_t> s;
    auto at = begin(s, kWindow2);
    put16(s, sheet_ == 0 ? 0x06B6 : 0x00B6); // grid, headings, zeros; the first sheet is the selected one
    put16(s, 0);
    put16(s, 0);
    put16(s, 64);
    put16(s, 0);
    put16(s, 0);
    put16(s, 0);
    put16(s, 0);
    put16(s, 0);
    end(s, at);
    at = begin(s, kEof);
    end(s, at);
    if (!file_.append(s.data(), s.size())) return fail(file_.error());
    uint8_t rows[4];
    // sheetRow_ counts the header plus the data rows written to this sheet, one past the last row
    // index.
    for (int i = 0; i < 4; ++i) rows[i] = uint8_t(sheetRow_ >> (8 * i));
    return file_.patch(dimensionsAt_ + 4, rows, 4) || fail(file_.error());
}

bool XlsWriter::addRow(const std::string_view* texts, std::size_t textCount, const double* numbers,
                       std::size_t count) {
    if (!open_ || !file_.ok()) return false;
    // Rows beyond the count announced to create, or with more cells than header columns, fail with
    // EINVAL; fewer cells are allowed.
    if (written_ >= announcedRows_ || textCount + count > header_.size()) return fail(EINVAL);
    // A full sheet is closed, and the next one, already listed in the globals, is begun before
    // this row is written.
    if (sheetRow_ >= kSheetRows) {
        if (!endSheet() || !beginSheet(sheet_ + 1)) return false;
    }
    const uint32_t row = sheetRow_;
    scratch_.clear();
    for (std::size_t c = 0; c < textCount; ++c) {
        const auto at = begin(scratch_, kLabel);
        put16(scratch_, row);
        put16(scratch_, uint32_t(c));
        put16(scratch_, kCellXf);
        bool ascii = true;
        for (char ch : texts[c]) ascii = ascii && uint8_t(ch) < 0x80;
        // Pure ASCII of up to 255 bytes is copied as 8-bit text without converting; anything else
        // is converted and cut to 255 units.
        if (ascii && texts[c].size() <= kMaxLabelChars) {
            put16(scratch_, uint32_t(texts[c].size()));
            scratch_.push_back(0x00);
            scratch_.insert(scratch_.end(), texts[c].begin(), texts[c].end());
        } else {
            std::u16string t = utf16(texts[c]);
            if (t.size() > kMaxLabelChars) t.resize(kMaxLabelChars);
            put16(scratch_, uint32_t(t.size()));
            putChars(scratch_, t);
        }
        end(scratch_, at);
    }
    // Runs of numbers with an exact RK form go into MULRK records (RK for a
    // single one); the others are NUMBER records.
    std::size_t i = 0;
    while (i < count) {
        const auto column = uint32_t(textCount + i);
        uint32_t rk;
        if (!rkOf(numbers[i], rk)) {
            const auto at = begin(scratch_, kNumber);
            put16(scratch_, row);
            put16(scratch_, column);
            put16(scratch_, kCellXf);
            putDouble(scratch_, numbers[i]);
            end(scratch_, at);
            ++i;
            continue;
        }
        // Numbers {3, 24.5, 0.001} after two texts give a MULRK over columns 2 and 3 and a NUMBER
        // at column 4.
        std::size_t j = i + 1;
        uint32_t next;
        const std::size_t runStart = scratch_.size();
        const auto at = begin(scratch_, kMulRk);
        put16(scratch_, row);
        put16(scratch_, column);
        put16(scratch_, kCellXf);
        put32(scratch_, rk);
        // The run extends while each next number also has an RK form.
        while (j < count && rkOf(numbers[j], next)) {
            put16(scratch_, kCellXf);
            put32(scratch_, next);
            ++j;
        }
        if (j - i == 1) { // one cell: an RK record has the same body without the last column
            scratch_[runStart] = uint8_t(kRk);
            scratch_[runStart + 1] = uint8_t(kRk >> 8);
        } else {
            // A MULRK ends with its last column index.
            put16(scratch_, uint32_t(textCount + j - 1));
        }
        end(scratch_, at);
        i = j;
    }
    // The row is appended in one write and counted only once that write succeeds.
    if (!file_.append(scratch_.data(), scratch_.size())) return fail(file_.error());
    ++sheetRow_;
    ++written_;
    return true;
}

bool XlsWriter::finish() {
    // After an earlier failure the file is still finished, and false is returned.
    if (!open_ || !file_.ok()) {
        open_ = false;
        file_.finish();
        return false;
    }
    // Sheets announced but not reached (fewer rows came) keep their header row.
    if (!endSheet()) {
        open_ = false;
        file_.finish();
        return false;
    }
    // Each announced sheet not reached gets its header row, window settings and end record; a
    // failure stops the loop and leaves error_ set.
    while (sheet_ + 1 < sheetCount_) {
        if (!beginSheet(sheet_ + 1) || !endSheet()) break;
    }
    open_ = false;
    // Success needs both the file's finish and no error recorded along the way.
    return (file_.finish() && error_ == 0) || fail(file_.error());
}

} // namespace relvo7
