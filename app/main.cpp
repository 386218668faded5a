// CPL_RELVO7: the control panel of the RELVO-7 motor-protection relay.
#include "app/ui/CInitialDlg.h"
#include "CommandLine.h"
#include "app/ui/MessageBoxPrompt.h"
#include "DemoRun.h"
#include "IconResources.h"
#include "PanelRun.h"
#include "app/ui/QtFileDialogs.h"
#include "Startup.h"
#include "Version.h"
#include "settings/ui/CPasswordDlg.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// No display to open a window on: Qt would end the program in its platform
// plugin before any of ours runs (over ssh, in a service, in a package check).
bool noDisplay(int argc, char* argv[])
{
    // Qt's own option "-platform NAME" (one or two dashes) names one.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    return !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM");
}

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The usage text as a terminal shows it.
void printUsage(QString usage)
{
    usage.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fputs(usage.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before Qt starts, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("cpl_relvo7 %s\n", relvo7::kProgramVersion);
        return 0;
    }
    if (noDisplay(argc, argv)) {
        const QStringList arguments = argumentList(argc, argv);
        if (relvo7::ParseCommandLine(arguments).showUsage) {
            printUsage(relvo7::UsageText(arguments));
            return 0;
        }
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tarnwell"));
    QCoreApplication::setApplicationName(QStringLiteral("CPL_RELVO7"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(relvo7::kProgramVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("pl.tarnwell.cpl_relvo7")); // the menu entry's name
    // The program icon, as the panel window and the menu entry show it.
    QApplication::setWindowIcon(QIcon(relvo7::icons::path(relvo7::icons::Program)));
    relvo7::InstallPolishTranslations(app);

    relvo7::MessageBoxPrompt prompt;
    relvo7::QtFileDialogs dialogs;
    relvo7::PasswordDialogEntry passwordEntry;
    relvo7::setPrompt(&prompt);
    relvo7::setFileDialogs(&dialogs);
    relvo7::setPasswordEntry(&passwordEntry);

    relvo7::StartupSteps steps;
    steps.runWelcome = [] {
        relvo7::CInitialDlg welcome;
        return welcome.run();
    };
    // "--help" typed in a terminal is answered there.
    steps.printUsage = [](const QString& usage) {
        if (!isatty(STDOUT_FILENO))
            return false;
        printUsage(usage);
        return true;
    };
    // Start-up step 8: the program's main window.
    steps.runMainWindow = &relvo7::panel::ui::RunPanelWindow;

    // "-demo": the panel against a simulated relay, before (and instead of) the
    // start-up sequence: no instance lock, no profile, no welcome dialog.
    const int result = relvo7::ParseCommandLine(app.arguments()).demo
                           ? relvo7::panel::ui::RunDemoPanel()
                           : relvo7::RunStartup(app.arguments(), steps);

    relvo7::setPasswordEntry(nullptr);
    relvo7::setFileDialogs(nullptr);
    relvo7::setPrompt(nullptr);
    return result;
}
