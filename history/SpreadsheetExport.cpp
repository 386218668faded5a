/*
 * Turns one or more day files into a spreadsheet export and words its results. Export builds the
 * day file paths and a proposed name (from proposedName, which reads each file's header date) and
 * asks for a save path. With no path chosen it returns a Cancelled outcome; otherwise it runs an
 * ExportJob through the setup's runner, or on the calling thread when there is none, and report
 * shows the outcome. The free functions build the default names, the filter list and the success
 * and left-out texts that report combines, with fill placing arguments into the "%s" slots of the
 * text constants.
 */
#include "SpreadsheetExport.h"

#include <QStringList>
#include <algorithm>
#include <tuple>

#include "ExportTexts.h"
#include "FileDialogs.h"
#include "Prompt.h"
#include "SaveFileName.h"

namespace relvo7 {

namespace {

// Fills each "%s" of `format` with the next argument.
QString fill(const char* format, std::initializer_list<QString> args) {
    QString text = QString::fromUtf8(format);
    qsizetype at = 0;
    for (const QString& a : args) {
        at = text.indexOf(QStringLiteral("%s"), at);
        if (at < 0) break;
        text.replace(at, 2, a);
        // Moving past the inserted argument keeps a "%s" inside it from being filled in turn;
        // arguments beyond the slots are dropped, and slots beyond the arguments stay as they are.
        at += a.size();
    }
    return text;
}

QString u8(const std::string& s) { return QString::fromStdString(s); }

std::string baseName(const std::string& path) {
    // Only '/' separates, so a name with no slash is returned whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QString number(std::size_t n) { return QString::number(qulonglong(n)); }

const char* leftOutReason(DayFileCheck check) {
    // Any check other than CannotOpen and WrongVersion falls to the corrupt reason.
    switch (check) {
    case DayFileCheck::CannotOpen: return kExportReasonCannotOpen;
    case DayFileCheck::WrongVersion: return kExportReasonOtherVersion;
    default: return kExportReasonCorrupt;
    }
}

} // namespace

std::string defaultExportName(const std::string& dayFileName) {
    const auto slash = dayFileName.find_last_of('/');
    std::string base = slash == std::string::npos ? dayFileName : dayFileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // dot > 0 keeps a name that only starts with a dot whole; "dir/10122026p1.db" becomes
    // "10122026p1" before it fills the default name.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return fill(kExportDefaultName, {u8(base)}).toStdString();
}

QString exportFileFilter() {
    return QString::fromUtf8(kExportFilterXls) + QStringLiteral(";;") + QString::fromUtf8(kExportFilterXlsx) +
           QStringLiteral(";;") + QString::fromUtf8(kExportFilterCsv);
}

QString exportSuccessText(std::size_t sheets) {
    const QString question = QString::fromUtf8(kExportSuccessQuestion);
    // With zero or one sheet the plain question is returned.
    if (sheets <= 1) return question;
    const int n = int(sheets);
    // few selects the word form for counts ending in 2 to 4 but not 12 to 14: 3 and 22 take
    // "arkusze", while 5 and 12 take "arkuszy".
    const bool few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
    QString note = QString::fromUtf8(kExportSheetsNote);
    // The note's slots are filled in order: the count, the word form, then the count again.
    note.replace(note.indexOf(QStringLiteral("%d")), 2, QString::number(n));
    note.replace(note.indexOf(QStringLiteral("%s")), 2, few ? QStringLiteral("arkusze") : QStringLiteral("arkuszy"));
    note.replace(note.indexOf(QStringLiteral("%d")), 2, QString::number(n));
    const qsizetype lineEnd = question.indexOf(QStringLiteral("\r\n"));
    // The note goes right after the question's first line break, and mid(lineEnd) keeps that
    // break, so the note ends on its own line.
    return question.left(lineEnd + 2) + note + question.mid(lineEnd);
}

QString exportLeftOutText(const ExportOutcome& o) {
    QStringList lines;
    for (const ExportedDayFile& f : o.files) {
        const QString name = u8(baseName(f.path));
        // A file that failed its check gets only the reason line; its record and name notes are
        // skipped.
        if (f.check != DayFileCheck::Ok) {
            lines << fill(kExportFileLeftOut, {name, QString::fromUtf8(leftOutReason(f.check))});
            continue;
        }
        // The row passed is rows + 1, one past the rows exported, followed by the count and byte
        // size of what was left out.
        if (f.recordsLeftOut > 0)
            lines << fill(kExportRecordsLeftOut,
                          {name, number(f.rows + 1), number(f.recordsLeftOut), number(f.bytesLeftOut)});
        if (f.nameDisagrees)
            lines << fill(kExportNameDateNote, {name, u8(dayDateText(f.nameDate)), u8(dayDateText(f.date))});
    }
    // An empty result tells report that nothing was left out, which keeps the success question's
    // information icon.
    if (lines.isEmpty()) return {};
    return QString::fromUtf8(kExportLeftOutIntro) + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

std::string defaultSpanExportName(const DayDate& first, const DayDate& last) {
    const auto digits = [](const DayDate& d) {
        const std::string name = dayFileName(d, 0);
        // Dropping the last three characters of the part-0 name leaves its digits, "10122026" of
        // "10122026.db".
        return u8(name.substr(0, name.size() - 3));
    };
    // The span text fills the default name's single slot, so both days go into one name.
    return fill(kExportDefaultName, {fill(kExportSpanName, {digits(first), digits(last)})}).toStdString();
}

SpreadsheetExport::SpreadsheetExport(Setup setup) : setup_(std::move(setup)) {}

std::string SpreadsheetExport::proposedName(const std::vector<std::string>& names) const {
    // The running recording's temporary file is proposed under the name its
    // day file will have; a span under its first and last day.
    std::vector<DayDate> dates;
    for (const std::string& name : names) {
        // Only files whose header checks Ok give a date; the others still count in names.size().
        const DayFileSummary s = peekDayFile(setup_.databaseFolder + "/" + name, setup_.dataVersion);
        if (s.layout.check == DayFileCheck::Ok) dates.push_back(s.layout.header.date);
    }
    const auto earlier = [](const DayDate& a, const DayDate& b) {
        return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
    };
    // Names for 16.12 and 10.12 give a span name from 10.12 to 16.12, in either order. When none
    // of several files gives a date, the first name is used as for a single file.
    if (names.size() > 1 && !dates.empty()) {
        const auto [first, last] = std::minmax_element(dates.begin(), dates.end(), earlier);
        return defaultSpanExportName(*first, *last);
    }
    // The temporary file is named by its header date, as its finished day file would be.
    if (names.size() == 1 && names[0] == kTempDayFileName && !dates.empty())
        return defaultExportName(dayFileName(dates[0], 0));
    // An empty list gives an empty base for the default name.
    return defaultExportName(names.empty() ? std::string() : names[0]);
}

ExportOutcome SpreadsheetExport::Export(const std::string& name) { return Export(std::vector<std::string>{name}); }

ExportOutcome SpreadsheetExport::Export(const std::vector<std::string>& names) {
    std::vector<std::string> dayPaths;
    // The job gets full paths; proposedName gets the bare names.
    for (const std::string& name : names) dayPaths.push_back(setup_.databaseFolder + "/" + name);
    // The proposed path joins the save folder, the proposed name and ".xls", the first filter.
    FileDialogRequest request{QStringLiteral("Zapisz jako"), u8(setup_.saveFolder + "/" + proposedName(names) + ".xls"),
                              exportFileFilter()};
    request.defaultSuffix = QStringLiteral("xls");
    // The extension, and with it the format, follows the filter picked.
    const QString chosen = askSaveFileName(fileDialogs(), prompt(), request);
    if (chosen.isEmpty()) {
        ExportOutcome cancelled;
        cancelled.status = ExportOutcome::Status::Cancelled;
        return cancelled;
    }
    const std::string outPath = chosen.toStdString();
    // The sheet format follows the chosen path's extension.
    ExportJob job(dayPaths, outPath, sheetFormatForPath(outPath), setup_.columns, setup_.dataVersion);
    // report reads the job's outcome after run returns.
    if (setup_.runner) setup_.runner->run(job);
    else job.run();
    report(job);
    return job.outcome();
}

void SpreadsheetExport::report(const ExportJob& job) {
    using Status = ExportOutcome::Status;
    // Each failure status shows its own message and returns; only Done goes on to the success
    // question.
    const ExportOutcome& o = job.outcome();
    const QString caption = QString::fromUtf8(kExportCaption);
    switch (o.status) {
    case Status::DayFileUnreadable:
        prompt().ask({caption, QString::fromUtf8(kExportCannotOpenDayFile), PromptIcon::Error, PromptOk, PromptOk});
        return;
    case Status::DayFileDamaged: {
        // The file whose damage is reported (the first of a span with that check).
        std::string name = job.dayFilePaths().empty() ? std::string() : baseName(job.dayFilePaths()[0]);
        for (const ExportedDayFile& f : o.files)
            if (f.check == o.check) {
                name = baseName(f.path);
                break;
            }
        prompt().ask({QString::fromUtf8(kExportErrorCaption),
                      QString::fromUtf8(kExportCorruptBefore) + QLatin1Char('"') + u8(name) + QLatin1Char('"') +
                          QString::fromUtf8(kExportCorruptAfter),
                      PromptIcon::Warning, PromptOk, PromptOk});
        return;
    }
    case Status::CannotCreate:
        // The output path, the error source and its description fill the three slots of the create
        // message.
        prompt().ask({caption,
                      fill(kExportCannotCreate, {u8(job.outputPath()), u8(o.error.source), u8(o.error.description)}),
                      PromptIcon::Warning, PromptOk, PromptOk});
        return;
    case Status::CannotAddRow:
        prompt().ask({caption, fill(kExportCannotAddRow, {u8(o.error.source), u8(o.error.description)}),
                      PromptIcon::Warning, PromptOk, PromptOk});
        return;
    case Status::OutOfMemory:
        prompt().ask({caption, QString::fromUtf8(kExportOutOfMemory), PromptIcon::Error, PromptOk, PromptOk});
        return;
    // A cancelled export shows nothing.
    case Status::Cancelled: return;
    case Status::Done: break;
    }
    // What was left out goes after the first line of the question, as the
    // note on several sheets does, and turns the icon into a warning.
    QString text = exportSuccessText(o.sheets);
    const QString leftOut = exportLeftOutText(o);
    if (!leftOut.isEmpty()) {
        const qsizetype lineEnd = text.indexOf(QStringLiteral("\r\n"));
        // lineEnd + 2 places the left-out lines after the first line break, ahead of any sheet
        // note, with a break of their own after them.
        text.insert(lineEnd + 2, leftOut + QStringLiteral("\r\n"));
    }
    const PromptButton answer = prompt().ask({caption, text, leftOut.isEmpty() ? PromptIcon::Information : PromptIcon::Warning,
                                              PromptYes | PromptNo, PromptYes});
    // The file is opened only on Yes and only when openFile is set.
    if (answer == PromptYes && setup_.openFile) setup_.openFile(job.outputPath());
}

} // namespace relvo7
