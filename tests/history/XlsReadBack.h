/*
 * Opens an .xls with FreeXL and gives its sheet names, the selected sheet's size and typed cell
 * values. A failed open leaves the handle null, so ok() is false, sheetNames() returns an empty
 * list and select() returns false, while status() keeps FreeXL's code. rows(), columns() and
 * cell() read whichever sheet select() last chose, so tests call select() first. Copying is
 * deleted so that only the destructor closes the handle.
 */
#pragma once
// Reads an .xls back with FreeXL, an independent reader: sheet names, sizes and
// single cells, so the export tests check what another program sees.
#include <freexl.h>

#include <string>
#include <vector>

namespace relvo7::test {

struct XlsCell {
    // Other covers cells FreeXL could not read and any FreeXL cell type the switch below does not
    // map.
    enum Kind { Empty, Text, Number, Other } kind = Empty;
    std::string text;
    double number = 0;
};

class XlsReadBack {
public:
    explicit XlsReadBack(const std::string& path) {
        status_ = freexl_open(path.c_str(), &handle_);
        if (status_ != FREEXL_OK) handle_ = nullptr;
    }
    ~XlsReadBack() {
        if (handle_) freexl_close(handle_);
    }
    XlsReadBack(const XlsReadBack&) = delete;
    XlsReadBack& operator=(const XlsReadBack&) = delete;

    bool ok() const { return handle_ != nullptr; }
    int status() const { return status_; }

    std::vector<std::string> sheetNames() const {
        std::vector<std::string> names;
        unsigned count = 0;
        // A failed count query returns the empty list.
        if (!handle_ || freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return names;
        for (unsigned s = 0; s < count; ++s) {
            const char* name = nullptr;
            freexl_get_worksheet_name(handle_, static_cast<unsigned short>(s), &name);
            // A missing name becomes an empty string, so each index still matches its sheet
            // number.
            names.push_back(name ? name : "");
        }
        return names;
    }
    // Selects a sheet; false when it does not exist.
    bool select(unsigned sheet) {
        return handle_ && freexl_select_active_worksheet(handle_, static_cast<unsigned short>(sheet)) == FREEXL_OK;
    }
    unsigned rows() const {
        unsigned r = 0;
        unsigned short c = 0;
        freexl_worksheet_dimensions(handle_, &r, &c);
        return r;
    }
    unsigned columns() const {
        unsigned r = 0;
        unsigned short c = 0;
        freexl_worksheet_dimensions(handle_, &r, &c);
        return c;
    }
    XlsCell cell(unsigned row, unsigned column) const {
        XlsCell out;
        FreeXL_CellValue v;
        if (freexl_get_cell_value(handle_, row, static_cast<unsigned short>(column), &v) != FREEXL_OK) {
            out.kind = XlsCell::Other;
            return out;
        }
        switch (v.type) {
        case FREEXL_CELL_NULL: out.kind = XlsCell::Empty; break;
        // Integer and double cells both land in the same double, so a test compares one field.
        case FREEXL_CELL_INT: out.kind = XlsCell::Number, out.number = v.value.int_value; break;
        case FREEXL_CELL_DOUBLE: out.kind = XlsCell::Number, out.number = v.value.double_value; break;
        case FREEXL_CELL_TEXT:
        // Inline text and shared-string text both become Text.
        case FREEXL_CELL_SST_TEXT: out.kind = XlsCell::Text, out.text = v.value.text_value; break;
        default: out.kind = XlsCell::Other; break;
        }
        return out;
    }

private:
    const void* handle_ = nullptr;
    int status_ = FREEXL_OK;
};

} // namespace relvo7::test
