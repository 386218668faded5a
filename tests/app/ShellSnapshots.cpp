// relvo7_shell_snapshots OUTDIR: draws the shell's windows into PNG files
// (settings, password, About box, welcome, a message box) so
// they can be looked at without a desktop. Uses the default settings.
#include "app/ui/CAboutDlg.h"
#include "app/ui/CInitialDlg.h"
#include "app/ui/MessageBoxPrompt.h"
#include "settings/ui/CPasswordDlg.h"
#include "settings/ui/CSettingsDlg.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <memory>

namespace {

// Shows the widget and lets pending events run so layout and painting are done before grab(). It
// writes NAME.png into dir, hides the widget again and prints one "name ok" or "name FAILED" line.
// It returns whether the file was written.
bool Save(QWidget& w, const QString& dir, const QString& name)
{
    w.show();
    QApplication::processEvents();
    const bool ok = w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    w.hide();
    std::printf("%s %s\n", qPrintable(name), ok ? "ok" : "FAILED");
    return ok;
}

} // namespace

// Exits with 2 when OUTDIR is missing, 1 when any snapshot failed and 0 otherwise. Using ok &=
// keeps going after a failure, so every window is still drawn.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: relvo7_shell_snapshots OUTDIR\n");
        return 2;
    }
    // The translations are installed before any window is built, so the standard buttons are drawn
    // with their translated captions.
    relvo7::InstallPolishTranslations(app);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // mkpath also makes missing parent folders. If it fails, that shows up as FAILED lines from
    // the saves below.
    QDir().mkpath(dir);
    bool ok = true;

    relvo7::CSettingsDlg::Options options;
    // Fixed device names fill the serial list, so the settings snapshot looks the same on any
    // machine.
    options.serialDevices = QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyUSB0")};
    relvo7::CSettingsDlg settings(nullptr, options);
    ok &= Save(settings, dir, QStringLiteral("settings"));
    relvo7::CPasswordDlg password(nullptr, relvo7::CPasswordDlg::SetMode);
    ok &= Save(password, dir, QStringLiteral("password"));
    relvo7::CAboutDlg about;
    ok &= Save(about, dir, QStringLiteral("about"));
    relvo7::CInitialDlg welcome;
    ok &= Save(welcome, dir, QStringLiteral("welcome"));
    // createBox hands back a box that is not shown yet. The unique_ptr takes ownership and deletes
    // it at the end of main.
    std::unique_ptr<QMessageBox> box(relvo7::MessageBoxPrompt::createBox(
        {QStringLiteral("Błąd"), QStringLiteral("Device error"), relvo7::PromptIcon::Error,
         relvo7::PromptCancel | relvo7::PromptTryAgain | relvo7::PromptContinue, relvo7::PromptTryAgain}));
    ok &= Save(*box, dir, QStringLiteral("messagebox"));
    return ok ? 0 : 1;
}
