#pragma once
// The formats the spreadsheet export writes, behind one small interface: the
// export calls create once, addRow for every record in order, then finish.
// Every call answers false on failure; error() then names the component and
// what went wrong (shown in the export's messages).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace relvo7 {

enum class SheetFormat { Xls, Xlsx, Csv };

// By the name's extension (case ignored): .xlsx, .csv, anything else .xls.
SheetFormat sheetFormatForPath(const std::string& path);
// The writing component as messages name it ("CSV", "Excel (xlsx)", ...).
std::string sheetFormatName(SheetFormat format);

struct SheetError {
    std::string source;      // the writing component
    std::string description; // what went wrong
};

class SheetWriter {
public:
    virtual ~SheetWriter() = default;
    // Creates the file (an existing one is truncated: the export hands over a
    // fresh temporary file) and writes the header row; `rows` data rows are
    // announced (the .xls workbook lists its sheets first).
    virtual bool create(const std::string& path, const std::vector<std::string>& header, std::size_t rows) = 0;
    // Date and time as text, then `count` numbers.
    virtual bool addRow(std::string_view date, std::string_view time, const double* values, std::size_t count) = 0;
    virtual bool finish() = 0;
    virtual std::size_t sheets() const = 0;
    virtual SheetError error() const = 0;
};

std::unique_ptr<SheetWriter> makeSheetWriter(SheetFormat format);
std::unique_ptr<SheetWriter> makeXlsSheetWriter();
// `sheetRows`: the rows of one sheet, header included (1 048 576 in every
// spreadsheet program; less only to try the sheet change on a few rows).
std::unique_ptr<SheetWriter> makeXlsxSheetWriter(std::size_t sheetRows = 1048576);
std::unique_ptr<SheetWriter> makeCsvSheetWriter();

} // namespace relvo7
