#include "SpreadsheetExport.h"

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
        at += a.size();
    }
    return text;
}

QString u8(const std::string& s) { return QString::fromStdString(s); }

} // namespace

std::string defaultExportName(const std::string& dayFileName) {
    const auto slash = dayFileName.find_last_of('/');
    std::string base = slash == std::string::npos ? dayFileName : dayFileName.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    return fill(kExportDefaultName, {u8(base)}).toStdString();
}

QString exportFileFilter() {
    return QString::fromUtf8(kExportFilterXls) + QStringLiteral(";;") + QString::fromUtf8(kExportFilterXlsx) +
           QStringLiteral(";;") + QString::fromUtf8(kExportFilterCsv);
}

QString exportSuccessText(std::size_t sheets) {
    const QString question = QString::fromUtf8(kExportSuccessQuestion);
    if (sheets <= 1) return question;
    const int n = int(sheets);
    const bool few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
    QString note = QString::fromUtf8(kExportSheetsNote);
    note.replace(note.indexOf(QStringLiteral("%d")), 2, QString::number(n));
    note.replace(note.indexOf(QStringLiteral("%s")), 2, few ? QStringLiteral("arkusze") : QStringLiteral("arkuszy"));
    note.replace(note.indexOf(QStringLiteral("%d")), 2, QString::number(n));
    const qsizetype lineEnd = question.indexOf(QStringLiteral("\r\n"));
    return question.left(lineEnd + 2) + note + question.mid(lineEnd);
}

SpreadsheetExport::SpreadsheetExport(Setup setup) : setup_(std::move(setup)) {}

ExportOutcome SpreadsheetExport::Export(const std::string& name) {
    const std::string dayPath = setup_.databaseFolder + "/" + name;
    // The running recording's temporary file is proposed under the name its
    // day file will have.
    std::string proposedName = defaultExportName(name);
    if (name == kTempDayFileName) {
        const DayFileSummary s = peekDayFile(dayPath, setup_.dataVersion);
        if (s.layout.check == DayFileCheck::Ok)
            proposedName = defaultExportName(dayFileName(s.layout.header.date, 0));
    }
    FileDialogRequest request{QStringLiteral("Zapisz jako"), u8(setup_.saveFolder + "/" + proposedName + ".xls"),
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
    ExportJob job(dayPath, outPath, sheetFormatForPath(outPath), setup_.columns, setup_.dataVersion);
    if (setup_.runner) setup_.runner->run(job);
    else job.run();
    report(job, name);
    return job.outcome();
}

void SpreadsheetExport::report(const ExportJob& job, const std::string& name) {
    using Status = ExportOutcome::Status;
    const ExportOutcome& o = job.outcome();
    const QString caption = QString::fromUtf8(kExportCaption);
    switch (o.status) {
    case Status::DayFileUnreadable:
        prompt().ask({caption, QString::fromUtf8(kExportCannotOpenDayFile), PromptIcon::Error, PromptOk, PromptOk});
        return;
    case Status::DayFileDamaged:
        prompt().ask({QString::fromUtf8(kExportErrorCaption),
                      QString::fromUtf8(kExportCorruptBefore) + QLatin1Char('"') + u8(name) + QLatin1Char('"') +
                          QString::fromUtf8(kExportCorruptAfter),
                      PromptIcon::Warning, PromptOk, PromptOk});
        return;
    case Status::CannotCreate:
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
    case Status::Cancelled: return;
    case Status::Done: break;
    }
    const PromptButton answer = prompt().ask(
        {caption, exportSuccessText(o.sheets), PromptIcon::Information, PromptYes | PromptNo, PromptYes});
    if (answer == PromptYes && setup_.openFile) setup_.openFile(job.outputPath());
}

} // namespace relvo7
