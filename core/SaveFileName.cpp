/*
 * Decides the name a save really writes to, and asks before replacing an existing file the dialog
 * did not ask about. askSaveFileName shows the dialog and passes its answer through finalSaveName,
 * which takes the extension from the selected filter through filterExtension or falls back to the
 * default suffix. If that final name differs from the dialog's answer and a file already has it,
 * replaceQuestion asks first; No reopens the dialog at the final name.
 */
#include "SaveFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace relvo7 {

namespace {

constexpr int kMaxAsks = 100; // a script that keeps answering No ends as a cancel

} // namespace

QString filterExtension(const QString& filter)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\*\.([A-Za-z0-9_]+)$)"));
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    // Only the text inside the last parentheses is used: "Skoroszyt Excel (*.xlsx)" gives
    // "*.xlsx", and a filter without parentheses is used whole.
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "*.txt *.csv" splits into two patterns, so no single extension is returned.
    if (each.size() != 1) return {};
    const QRegularExpressionMatch m = pattern.match(each.front());
    return m.hasMatch() ? m.captured(1) : QString();
}

QString finalSaveName(const QString& chosen, const QString& selectedFilter, const QString& defaultSuffix)
{
    // The dialog's own rule: a name with a dot anywhere keeps what was typed.
    if (chosen.isEmpty() || QFileInfo(chosen).fileName().contains(QLatin1Char('.'))) return chosen;
    QString extension = filterExtension(selectedFilter);
    if (extension.isEmpty()) extension = defaultSuffix;
    // "raport" with filter "Tekst (*.txt)" becomes "raport.txt"; with filter "*" and an empty
    // defaultSuffix it stays "raport".
    return extension.isEmpty() ? chosen : chosen + QLatin1Char('.') + extension;
}

PromptRequest replaceQuestion(const QString& caption, const QString& path)
{
    const QString text = QStringLiteral("Plik \"%1\" już istnieje.\r\nCzy chcesz go zastąpić?")
                             .arg(QDir::toNativeSeparators(path));
    return {caption.isEmpty() ? QStringLiteral("Zapisz jako") : caption, text, PromptIcon::Warning,
            PromptYes | PromptNo, PromptNo};
}

QString askSaveFileName(FileDialogs& dialogs, Prompt& prompt, FileDialogRequest request)
{
    QString filter;
    request.selectedFilter = &filter;
    for (int asked = 0; asked < kMaxAsks; ++asked) {
        // This is reset on every pass, so a dialog that reports no choice leaves the first filter
        // as the one picked.
        filter = request.filter.section(QStringLiteral(";;"), 0, 0);
        const QString chosen = dialogs.saveFileName(request);
        if (chosen.isEmpty()) return {};
        const QString final = finalSaveName(chosen, filter, request.defaultSuffix);
        // An unchanged name was already asked about by the dialog itself, so there is no second
        // question.
        if (final == chosen || !QFileInfo::exists(final)) return final;
        if (prompt.ask(replaceQuestion(request.caption, final)) == PromptYes) return final;
        request.directory = final;
    }
    return {};
}

} // namespace relvo7
