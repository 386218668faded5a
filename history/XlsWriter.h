#pragma once
// An Excel 97-2003 workbook (BIFF8 in an OLE2 compound file) of one header row
// and data rows of text and number cells, written row by row as the rows come:
// nothing of the rows is kept in memory. A sheet holds 65 536 rows, so the data
// continue on "Table2", "Table3" ... each beginning with the same header row.
// The number of data rows is announced at creation (the workbook lists its
// sheets before their contents); fewer may come, more are refused.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CompoundFileWriter.h"

namespace relvo7 {

class XlsWriter {
public:
    static constexpr std::size_t kSheetRows = 65536;            // rows of one sheet
    static constexpr std::size_t kDataRowsPerSheet = kSheetRows - 1; // under the header row

    // Sheets needed for `dataRows` rows: at least one.
    static std::size_t sheetsFor(std::size_t dataRows);

    // `header` holds one UTF-8 text per column (at most 256): the text columns
    // first, then the number columns.
    bool create(const std::string& path, const std::vector<std::string>& header, std::size_t dataRows);
    // One row: `texts` (ASCII or UTF-8) fill the first columns, `numbers` the rest.
    bool addRow(const std::string_view* texts, std::size_t textCount, const double* numbers, std::size_t count);
    bool finish();

    std::size_t sheets() const { return sheetCount_; }
    int error() const { return error_ ? error_ : file_.error(); }

private:
    bool beginSheet(std::size_t index);
    bool endSheet();
    bool writeHeaderRow();
    bool label(uint32_t row, uint16_t column, std::string_view text);
    bool fail(int e);

    CompoundFileWriter file_;
    std::vector<std::string> header_;
    std::vector<uint8_t> scratch_;
    std::size_t announcedRows_ = 0, written_ = 0;
    std::size_t sheetCount_ = 0, sheet_ = 0;
    uint32_t sheetRow_ = 0;            // next row on the current sheet
    uint64_t dimensionsAt_ = 0;        // stream offset of the current sheet's DIMENSIONS body
    std::vector<uint64_t> sheetRefAt_; // stream offsets of each BOUNDSHEET's position field
    int error_ = 0;
    bool open_ = false;
};

} // namespace relvo7
