// The .xlsx format written by ourselves: the workbook's few fixed parts, then
// the one sheet "Table1" as XML made row by row and deflated as it goes (an
// .xlsx sheet has 1 048 576 rows). Texts are inline strings, so nothing is
// kept for a shared-string table; cells carry no reference (a row's cells
// follow each other from column A), which keeps the XML short.

#include "ExportValue.h"
#include "SheetWriter.h"
#include "ZipArchiveWriter.h"

namespace relvo7 {

namespace {

constexpr std::size_t kMaxRows = 1048576;
constexpr std::size_t kChunk = 1 << 18; // XML handed to deflate at a time

constexpr std::string_view kXmlHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                      "\n";
constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string contentTypes() {
    return std::string(kXmlHead) +
           R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
           R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
           R"(<Default Extension="xml" ContentType="application/xml"/>)"
           R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
           R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
           R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
           "</Types>";
}

std::string relationships(std::initializer_list<std::pair<std::string_view, std::string_view>> typeAndTarget) {
    std::string s = std::string(kXmlHead) +
                    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    int id = 0;
    for (const auto& [type, target] : typeAndTarget)
        s += "<Relationship Id=\"rId" + std::to_string(++id) + "\" Type=\"" + std::string(kRelNs) + "/" +
             std::string(type) + "\" Target=\"" + std::string(target) + "\"/>";
    return s + "</Relationships>";
}

std::string workbook() {
    return std::string(kXmlHead) + "<workbook xmlns=\"" + std::string(kMainNs) + "\" xmlns:r=\"" +
           std::string(kRelNs) + "\"><sheets><sheet name=\"Table1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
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
    bool create(const std::string& path, const std::vector<std::string>& header, std::size_t rows) override {
        if (!zip_.open(path)) return zipFailure();
        if (rows + 1 > kMaxRows) return failure("too many rows for one sheet");
        const bool parts = zip_.addEntry("[Content_Types].xml", contentTypes()) &&
                           zip_.addEntry("_rels/.rels", relationships({{"officeDocument", "xl/workbook.xml"}})) &&
                           zip_.addEntry("xl/workbook.xml", workbook()) &&
                           zip_.addEntry("xl/_rels/workbook.xml.rels",
                                         relationships({{"worksheet", "worksheets/sheet1.xml"}, {"styles", "styles.xml"}})) &&
                           zip_.addEntry("xl/styles.xml", styles()) && zip_.beginEntry("xl/worksheets/sheet1.xml");
        if (!parts) return zipFailure();
        xml_.reserve(kChunk + 4096);
        xml_ += kXmlHead;
        xml_ += "<worksheet xmlns=\"";
        xml_ += kMainNs;
        xml_ += "\"><sheetData>";
        startRow();
        for (const std::string& name : header) text(name);
        xml_ += "</row>";
        open_ = true;
        return true;
    }

    bool addRow(std::string_view date, std::string_view time, const double* values, std::size_t count) override {
        if (!open_ || !error_.description.empty()) return false;
        if (row_ >= kMaxRows) return failure("too many rows for one sheet");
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
        xml_ += "</sheetData></worksheet>";
        const bool ok = drain() && zip_.endEntry() && zip_.finish();
        return (ok || zipFailure()) && error_.description.empty();
    }

    std::size_t sheets() const override { return 1; }
    SheetError error() const override { return error_; }

private:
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
    std::size_t row_ = 0;
    bool open_ = false;
    SheetError error_;
};

} // namespace

std::unique_ptr<SheetWriter> makeXlsxSheetWriter() { return std::make_unique<XlsxSheetWriter>(); }

} // namespace relvo7
