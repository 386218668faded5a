/*
 * Chooses the spreadsheet format from a file name and builds the SheetWriter for it.
 * makeSheetWriter dispatches on the format; the .xls variant here is an adapter that forwards to
 * XlsWriter, handing the date and time over as the row's first two text cells. Its errors are
 * described by strerror of XlsWriter's error code.
 */
#include "SheetWriter.h"

#include <cctype>
#include <cstring>

#include "XlsWriter.h"

namespace relvo7 {

SheetFormat sheetFormatForPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A name with no dot, or whose last dot lies in a folder name before the last '/', is .xls.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return SheetFormat::Xls;
    std::string ext = path.substr(dot + 1);
    // Widened through uint8_t because std::tolower is undefined for negative char values;
    // "DAY.CSV" is then Csv.
    for (char& c : ext) c = char(std::tolower(uint8_t(c)));
    if (ext == "xlsx") return SheetFormat::Xlsx;
    if (ext == "csv") return SheetFormat::Csv;
    return SheetFormat::Xls;
}

std::string sheetFormatName(SheetFormat format) {
    switch (format) {
    case SheetFormat::Xlsx: return "Excel (xlsx)";
    case SheetFormat::Csv: return "CSV";
    case SheetFormat::Xls: break;
    }
    // Xls and any value outside the enum both get this name.
    return "Excel 97-2003 (BIFF8)";
}

namespace {

class XlsSheetWriter final : public SheetWriter {
public:
    bool create(const std::string& path, const std::vector<std::string>& header, std::size_t rows) override {
        return xls_.create(path, header, rows);
    }
    bool addRow(std::string_view date, std::string_view time, const double* values, std::size_t count) override {
        // Date and time become the two leading text cells, ahead of `count` numbers.
        const std::string_view texts[2] = {date, time};
        return xls_.addRow(texts, 2, values, count);
    }
    bool finish() override { return xls_.finish(); }
    std::size_t sheets() const override { return xls_.sheets(); }
    // The description is strerror of the code XlsWriter reports.
    SheetError error() const override { return {sheetFormatName(SheetFormat::Xls), std::strerror(xls_.error())}; }

private:
    XlsWriter xls_;
};

} // namespace

std::unique_ptr<SheetWriter> makeXlsSheetWriter() { return std::make_unique<XlsSheetWriter>(); }

std::unique_ptr<SheetWriter> makeSheetWriter(SheetFormat format) {
    switch (format) {
    case SheetFormat::Xlsx: return makeXlsxSheetWriter();
    case SheetFormat::Csv: return makeCsvSheetWriter();
    case SheetFormat::Xls: break;
    }
    // Xls, and any unlisted value, get the .xls writer.
    return makeXlsSheetWriter();
}

} // namespace relvo7
