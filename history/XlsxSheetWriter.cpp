// The .xlsx format written by ourselves: the workbook's few fixed parts, then
// the sheets "Table1", "Table2" ... as XML made row by row and deflated as it
// goes. An .xlsx sheet has 1 048 576 rows: as in the .xls, the rows go on on
// the next sheet under the same header row (a span of days is longer than
// one sheet); the rows announced at creation decide how many sheets the
// workbook lists. Texts are inline strings, so nothing is kept for a
// shared-string table; cells carry no reference (a row's cells follow each
// other from column A), which keeps the XML short.

#include "ExportValue.h"
#include "SheetWriter.h"
#include "ZipArchiveWriter.h"

namespace relvo7 {

namespace {

constexpr std::size_t kSheetRows = 1048576;
constexpr std::size_t kChunk = 1 << 18; // XML handed to deflate at a time

constexpr std::string_view kXmlHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                      "\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string sheetPart(std::size_t sheet) { return "worksheets/sheet" + std::to_string(sheet) + ".xml"; }

std::string contentTypes(std::size_t sheets) {
    std::string s = std::string(kXmlHead) +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
    for (std::size_t n = 1; n <= sheets; ++n)
        s += "<Override PartName=\"/xl/" + sheetPart(n) +
             R"(" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    return s + R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
               "</Types>";
}

std::string relationships(const std::vector<std::pair<std::string, std::string>>& typeAndTarget) {
    std::string s = std::string(kXmlHead) +
                    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    int id = 0;
    for (const auto& [type, target] : typeAndTarget)
        s += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + std::string(kRelNs) + "/" + type +
             "\" Target=\"" + target + "\"/>";
    return s + "</Relationships>";
}

// Sheet n is relationship rIdn; the styles come after the sheets.
std::string workbookRelationships(std::size_t sheets) {
    std::vector<std::pair<std::string, std::string>> r;
    for (std::size_t n = 1; n <= sheets; ++n) r.emplace_back("worksheet", sheetPart(n));
    r.emplace_back("styles", "styles.xml");
    return relationships(r);
}

std::string workbook(std::size_t sheets) {
    std::string s = std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
                    std::string(kRelNs) + "\"><sheets>";
    for (std::size_t n = 1; n <= sheets; ++n) {
        const std::string k = std::to_string(n);
        s += "<sheet name=\"Table" + k + "\" sheetId=\"" + k + "\" r:id=\"rId" + k + "\"/>";
    }
    return s + "</sheets></workbook>";
}

// The least a spreadsheet program expects: one font, the two fills every
// workbook has, one border, the "Normal" style.
std::string styles() {
    return std::string(kXmlHead) + "<styleSheet xmlns=\"" + std::string(kMainNs) + "\">" +
           R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
           R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
           R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
           R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
           R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
           R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
           "</styleSheet>";
}

class XlsxSheetWriter final : public SheetWriter {
public:
    explicit XlsxSheetWriter(std::size_t sheetRows) : dataRowsPerSheet_(sheetRows - 1) {}

    bool create(const std::string& path, const std::vector<std::string>& header, std::size_t rows) override {
        if (!zip_.open(path)) return zipFailure();
        header_ = header;
        sheets_ = rows == 0 ? 1 : (rows + dataRowsPerSheet_ - 1) / dataRowsPerSheet_;
        const bool parts = zip_.addEntry("[Content_Types].xml", contentTypes(sheets_)) &&
                           zip_.addEntry("_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})) &&
                           zip_.addEntry("xl/workbook.xml", workbook(sheets_)) &&
                           zip_.addEntry("xl/_rels/workbook.xml.rels", workbookRelationships(sheets_)) &&
                           zip_.addEntry("xl/styles.xml", styles());
        if (!parts) return zipFailure();
        xml_.reserve(kChunk + 4096);
        open_ = beginSheet();
        return open_;
    }

    bool addRow(std::string_view date, std::string_view time, const double* values, std::size_t count) override {
        if (!open_ || !error_.description.empty()) return false;
        if (row_ > dataRowsPerSheet_ && !(sheet_ < sheets_ && endSheet() && beginSheet()))
            return failure("more rows than announced");
        startRow();
        text(date);
        text(time);
        char number[32];
        for (std::size_t i = 0; i < count; ++i) {
            xml_ += "<c><v>";
            xml_.append(number, formatDisplayValue(values[i], number));
            xml_ += "</v></c>";
        }
        xml_ += "</row>";
        return xml_.size() < kChunk || drain();
    }

    bool finish() override {
        if (!open_) return false;
        open_ = false;
        bool ok = endSheet();
        // Sheets announced but not reached (fewer rows came) keep their header row.
        while (ok && sheet_ < sheets_) ok = beginSheet() && endSheet();
        ok = ok && zip_.finish();
        return (ok || zipFailure()) && error_.description.empty();
    }

    std::size_t sheets() const override { return sheets_; }
    SheetError error() const override { return error_; }

private:
    bool beginSheet() {
        ++sheet_;
        row_ = 0;
        if (!zip_.beginEntry("xl/" + sheetPart(sheet_))) return zipFailure();
        xml_ += kXmlHead;
        xml_ += "<worksheet xmlns=\"";
        xml_ += kMainNs;
        xml_ += "\"><sheetData>";
        startRow();
        for (const std::string& name : header_) text(name);
        xml_ += "</row>";
        return true;
    }
    bool endSheet() {
        xml_ += "</sheetData></worksheet>";
        return drain() && (zip_.endEntry() || zipFailure());
    }
    void startRow() {
        ++row_;
        xml_ += "<row r=\"";
        xml_ += std::to_string(row_);
        xml_ += "\">";
    }
    void text(std::string_view s) {
        xml_ += "<c t=\"inlineStr\"><is><t>";
        for (const char c : s) {
            switch (c) {
            case '&': xml_ += "&amp;"; break;
            case '<': xml_ += "&lt;"; break;
            case '>': xml_ += "&gt;"; break;
            default: xml_ += c;
            }
        }
        xml_ += "</t></is></c>";
    }
    bool drain() {
        const bool ok = zip_.write(xml_);
        xml_.clear();
        return ok || zipFailure();
    }
    bool failure(const std::string& what) {
        if (error_.description.empty()) error_ = {sheetFormatName(SheetFormat::Xlsx), what};
        return false;
    }
    bool zipFailure() { return failure(zip_.error().empty() ? "the file cannot be written" : zip_.error()); }

    ZipArchiveWriter zip_;
    std::string xml_;
    std::vector<std::string> header_;
    std::size_t dataRowsPerSheet_;
    std::size_t sheets_ = 1, sheet_ = 0;
    std::size_t row_ = 0; // rows on the current sheet, its header row included
    bool open_ = false;
    SheetError error_;
};

} // namespace

std::unique_ptr<SheetWriter> makeXlsxSheetWriter(std::size_t sheetRows) {
    return std::make_unique<XlsxSheetWriter>(sheetRows < 2 ? kSheetRows : sheetRows);
}

} // namespace relvo7
