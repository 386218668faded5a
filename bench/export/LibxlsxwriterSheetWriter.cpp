// The benchmark's yardstick for the export's own .xlsx writer: the same sheet
// through libxlsxwriter in constant-memory mode (each row goes to a temporary
// file as it comes), as the export wrote it before.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <xlsxwriter.h>

#include "SheetWriter.h"

namespace relvo7 {

namespace {

constexpr lxw_row_t kMaxRows = 1048576;

class LibxlsxwriterSheetWriter final : public SheetWriter {
public:
    ~LibxlsxwriterSheetWriter() override {
        if (workbook_) lxw_workbook_free(workbook_); // abandoned: nothing more is written
    }

    bool create(const std::string& path, const std::vector<std::string>& header, std::size_t rows) override {
        // The library writes the file only when it closes; trying the path now
        // reports a folder that cannot be written before any work is done.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return systemFailure(errno);
        ::close(fd);
        if (rows + 1 > kMaxRows) return failure("too many rows for one sheet");
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        workbook_ = workbook_new_opt(path.c_str(), &options);
        if (!workbook_) return failure("the workbook cannot be created");
        sheet_ = workbook_add_worksheet(workbook_, "Table1");
        if (!sheet_) return failure("the sheet cannot be created");
        for (std::size_t c = 0; c < header.size(); ++c)
            if (!check(worksheet_write_string(sheet_, 0, lxw_col_t(c), header[c].c_str(), nullptr))) return false;
        row_ = 1;
        return true;
    }

    bool addRow(std::string_view date, std::string_view time, const double* values, std::size_t count) override {
        if (!sheet_ || !error_.description.empty()) return false;
        if (row_ >= kMaxRows) return failure("too many rows for one sheet");
        text_.assign(date);
        if (!check(worksheet_write_string(sheet_, row_, 0, text_.c_str(), nullptr))) return false;
        text_.assign(time);
        if (!check(worksheet_write_string(sheet_, row_, 1, text_.c_str(), nullptr))) return false;
        for (std::size_t i = 0; i < count; ++i)
            if (!check(worksheet_write_number(sheet_, row_, lxw_col_t(2 + i), values[i], nullptr))) return false;
        ++row_;
        return true;
    }

    bool finish() override {
        if (!workbook_) return false;
        lxw_workbook* wb = workbook_;
        workbook_ = nullptr;
        sheet_ = nullptr;
        return check(workbook_close(wb)) && error_.description.empty();
    }

    std::size_t sheets() const override { return 1; }
    SheetError error() const override { return error_; }

private:
    bool check(lxw_error e) { return e == LXW_NO_ERROR || failure(lxw_strerror(e)); }
    bool failure(const std::string& what) {
        if (error_.description.empty()) error_ = {"libxlsxwriter", what};
        return false;
    }
    bool systemFailure(int e) {
        if (error_.description.empty()) error_ = {"Excel (xlsx)", std::strerror(e)};
        return false;
    }

    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    std::string text_;
    SheetError error_;
};

} // namespace

std::unique_ptr<SheetWriter> makeLibxlsxwriterSheetWriter() { return std::make_unique<LibxlsxwriterSheetWriter>(); }

} // namespace relvo7
