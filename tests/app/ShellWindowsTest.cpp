// The shell's windows: message boxes (also asked from a worker thread), the
// welcome dialog and the About box.
#include "settings/ShellTestFixture.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CInitialDlg.h"
#include "app/DataFolders.h"
#include "app/ui/MessageBoxPrompt.h"

#include <relvo7link.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <atomic>
#include <thread>

namespace relvo7::test {
namespace {

// Sorts the captions so the comparisons do not depend on the order in which the box lays out its
// buttons.
QStringList ButtonTexts(QMessageBox& box)
{
    QStringList texts;
    for (QAbstractButton* b : box.buttons())
        texts << b->text();
    texts.sort();
    return texts;
}

TEST(MessageBoxPromptTest, ButtonsCaptionIconAndDefault)
{
    std::unique_ptr<QMessageBox> box(MessageBoxPrompt::createBox(
        {QStringLiteral("Uwaga"), QStringLiteral("a\r\nb"), PromptIcon::Warning, PromptYes | PromptNo, PromptNo}));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Uwaga"));
    // The CRLF in the request text becomes a plain LF in the box.
    EXPECT_EQ(box->text(), QStringLiteral("a\nb"));
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(ButtonTexts(*box), (QStringList{QStringLiteral("Nie"), QStringLiteral("Tak")}));
    ASSERT_NE(box->defaultButton(), nullptr);
    // The request's default button (PromptNo) becomes the box's default. With no Cancel button
    // present, Escape also maps to No.
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Nie"));
    EXPECT_EQ(box->escapeButton()->text(), QStringLiteral("Nie"));

    std::unique_ptr<QMessageBox> device(MessageBoxPrompt::createBox(
        {QStringLiteral("Błąd"), QStringLiteral("x"), PromptIcon::Error, PromptCancel | PromptTryAgain | PromptContinue,
         PromptTryAgain}));
    // PromptIcon::Error is shown as QMessageBox::Critical. With Cancel among the buttons, Escape
    // goes to Cancel while the default stays on TryAgain.
    EXPECT_EQ(device->icon(), QMessageBox::Critical);
    EXPECT_EQ(ButtonTexts(*device),
              (QStringList{QStringLiteral("Anuluj"), QStringLiteral("Kontynuuj"), QStringLiteral("Ponów próbę")}));
    EXPECT_EQ(device->defaultButton()->text(), QStringLiteral("Ponów próbę"));
    EXPECT_EQ(device->escapeButton()->text(), QStringLiteral("Anuluj"));
}

// The owner is the active window when it is the modal widget or lies inside it. When the active
// window is outside the modal widget, or nothing is active, the modal widget is the owner.
TEST(MessageBoxPromptTest, OwnedByTheWindowTheOperatorWorksInNotByTheModalPanel)
{
    // The panel runs modally; the database window is its child window and
    // asks while the operator works in it.
    QDialog panel;
    panel.setWindowModality(Qt::ApplicationModal);
    panel.show();
    QDialog database(&panel);
    database.setWindowFlags(Qt::Window);
    database.show();
    QApplication::setActiveWindow(&database);
    // Activation can arrive after the call returns, so this polls for up to 5 s before relying on
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &database; }, 5000));
    ASSERT_EQ(QApplication::activeModalWidget(), &panel);

    std::unique_ptr<QMessageBox> box(MessageBoxPrompt::createBox({QStringLiteral("Uwaga"), QStringLiteral("x")}));
    EXPECT_EQ(box->parentWidget(), &database);

    // A window outside the modal one cannot own the box: the modal window does.
    QDialog stranger;
    stranger.show();
    QApplication::setActiveWindow(&stranger);
    // The window system may refuse to activate stranger. In that case this check is skipped rather
    // than failed.
    if (QApplication::activeWindow() == &stranger) {
        std::unique_ptr<QMessageBox> blocked(MessageBoxPrompt::createBox({QStringLiteral("Uwaga"), QStringLiteral("x")}));
        EXPECT_EQ(blocked->parentWidget(), &panel);
    }
    // With nothing of ours active, the modal panel owns it.
    QApplication::setActiveWindow(nullptr);
    std::unique_ptr<QMessageBox> inactive(MessageBoxPrompt::createBox({QStringLiteral("Uwaga"), QStringLiteral("x")}));
    EXPECT_EQ(inactive->parentWidget(), &panel);
}

TEST(MessageBoxPromptTest, PolishTranslationsForQtsOwnDialogs)
{
    ASSERT_TRUE(InstallPolishTranslations(*qApp));
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
    // The '&' mnemonic markers are removed before the captions are compared.
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Tak"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nie"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Anuluj"));
}

// ask() is called from a std::thread, and the box has to appear on the application's thread. The
// worker waits there until the main thread, pumping events below, shows the box and the click
// answers it.
TEST(MessageBoxPromptTest, WorkerThreadQuestionIsAnsweredOnTheWindowThread)
{
    MessageBoxPrompt boxes;
    std::atomic<bool> done{false};
    std::atomic<unsigned> answer{PromptNone};
    std::atomic<bool> shownOnWindowThread{false};
    // The callback records which thread shows the box, then clicks the button captioned Tak.
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shownOnWindowThread = QThread::currentThread() == qApp->thread();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("Tak"))
                b->click();
    });
    std::thread worker([&] {
        answer = boxes.ask({QStringLiteral("Potwierdzenie"), QStringLiteral("?"), PromptIcon::Question,
                            PromptYes | PromptNo, PromptNo});
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // While this loop is not processing events, the worker's question cannot be shown. The 20 s
    // limit keeps the test from hanging forever.
    while (!done && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!done && QApplication::activeModalWidget())
        QApplication::activeModalWidget()->close(); // do not leave the worker hanging
    // The join comes before the checks and before the captured atomics go out of scope, because
    // the worker still refers to them.
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(shownOnWindowThread);
    EXPECT_EQ(answer.load(), unsigned(PromptYes));
}

class ShellWindowsTest : public ShellTest {};

TEST_F(ShellWindowsTest, WelcomeDialogChecksAndEndsWithOkAfterItsTime)
{
    // On screens below 1024x768 the dialog asks first, so a Yes is queued only then. Without it
    // the dialog would take the prompt's fallback answer.
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const bool small = screen.width() < 1024 || screen.height() < 768;
    if (small)
        prompt.addAnswer(PromptYes);
    CInitialDlg dlg(nullptr, 50);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Powitanie"));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dlg.run());
    EXPECT_EQ(prompt.shown().size(), small ? 1 : 0);
    // A successful run also creates both data folders.
    EXPECT_TRUE(QFileInfo(SettingsFolderPath()).isDir());
    EXPECT_TRUE(QFileInfo(DatabaseFolderPath()).isDir());
    if (small) {
        // Answering No to the screen question makes run() return false.
        prompt.addAnswer(PromptNo);
        CInitialDlg refused(nullptr, 50);
        EXPECT_FALSE(refused.run());
    }
}

TEST_F(ShellWindowsTest, AboutBoxShowsTheAcceptedFirmwareRange)
{
    // The stored value 0x00203040 comes out as the window colour (0x40, 0x30, 0x20). The lowest
    // byte is read as red, the next as green and the third as blue.
    Settings().clrBackground = 0x00203040;
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("O programie CPL_RELVO7"));
    // Labels are looked up by object name, so renaming those objects breaks these checks.
    QLabel* range = about.findChild<QLabel*>(QStringLiteral("1161"));
    ASSERT_NE(range, nullptr);
    // The range puts dll_nVerMinor first and dll_nVerMajor second. The next check pins those
    // values to 10 and 55.
    EXPECT_EQ(range->text(), QStringLiteral("Wersja firmware %1 - %2").arg(dll_nVerMinor).arg(dll_nVerMajor));
    EXPECT_EQ(range->text(), QStringLiteral("Wersja firmware 10 - 55"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("1121"))->font().pointSize(), 14);
    EXPECT_EQ(about.palette().color(QPalette::Window), QColor(0x40, 0x30, 0x20));
    bool found = false;
    for (QLabel* l : about.findChildren<QLabel*>())
        found = found || l->text() == QStringLiteral("Wersja programu 2.2");
    EXPECT_TRUE(found);
    // The maker's address as the panel's title shows it.
    QLabel* web = about.findChild<QLabel*>(QStringLiteral("1126"));
    ASSERT_NE(web, nullptr);
    // The label wraps the bare address from MakerWebAddress in an https link.
    EXPECT_EQ(web->text(), QStringLiteral("<a href=\"https://www.tarnwell.pl/\">www.tarnwell.pl</a>"));
    EXPECT_EQ(CAboutDlg::MakerWebAddress(), QStringLiteral("www.tarnwell.pl"));
}

} // namespace
} // namespace relvo7::test
