/*
 * Turns the program's arguments into option flags and builds the usage text from one table of
 * options, so the parser and the usage text name the same options. ParseCommandLine looks only at
 * the argument after the program name and sets the flag that the matching row points to through a
 * member pointer. UsageText names the program from the first argument and appends each row's usage
 * line in table order.
 */
#include "CommandLine.h"

#include <QFileInfo>

#include <array>

namespace relvo7 {

namespace {

// One row per option; a new option is one more row (its usage line follows
// the others in the usage text).
struct OptionRow {
    const char16_t* name;
    const char16_t* usageLine;
    bool CommandLineOptions::*flag;
};

constexpr std::array kOptions = {
    OptionRow{u"-copy", u"     -copy : pozwala uruchomić kilka kopii programu;\r\n", &CommandLineOptions::allowCopies},
    OptionRow{u"-debug", u"     -debug : aktywowanie trybu debugowania;\r\n", &CommandLineOptions::debug},
    OptionRow{u"-demo", u"     -demo : uruchomienie z symulatorem przekaźnika (tryb demonstracyjny);\r\n",
              &CommandLineOptions::demo},
};

} // namespace

CommandLineOptions ParseCommandLine(const QStringList& arguments)
{
    CommandLineOptions options;
    // With only the program name, or no arguments at all, every flag stays false and no usage text
    // is asked for.
    if (arguments.size() < 2)
        return options;
    const QString& first = arguments.at(1);
    for (const OptionRow& row : kOptions) {
        // The match is exact and case-sensitive. For example, "-Debug" matches no row, so it falls
        // through to showUsage.
        if (first == QString::fromUtf16(row.name)) {
            // The loop returns at the first match, so any later arguments are never looked at.
            options.*row.flag = true;
            return options;
        }
    }
    options.showUsage = true;
    return options;
}

QString UsageText(const QStringList& arguments)
{
    QString program = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    if (program.isEmpty())
        program = QStringLiteral("cpl_relvo7");
    QString text = QStringLiteral("Używanie:\r\n") + QStringLiteral("     %1 [-polecenie]\r\n\r\n").arg(program) +
                   QStringLiteral("Polecenia:\r\n");
    for (const OptionRow& row : kOptions)
        text += QString::fromUtf16(row.usageLine);
    return text;
}

QString ApplicationTitle() { return QStringLiteral("CPL_RELVO7"); }

} // namespace relvo7
