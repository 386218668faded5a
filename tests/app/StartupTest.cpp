// The start-up sequence with the instance lock, the settings, the automatic
// start, the welcome dialog and the start-up password; the windows are
// replaced by recording steps.
#include "settings/ShellTestFixture.h"
#include "app/InstanceLock.h"
#include "app/Startup.h"

#include <QFile>
#include <QProcess>

namespace relvo7::test {
namespace {

// The fixture replaces the windows with counting lambdas. runWelcome returns welcomeAnswer.
// runMainWindow records whether the lock is held, the loaded timeout and the debug flag, and
// returns 7, which RunStartup passes back as its result.
class StartupTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Each test gets its own lock folder, so a real running copy cannot make it look like a
        // second copy.
        steps.lockFolder = path(QStringLiteral("runtime"));
        steps.passwordEntry = &password;
        steps.runWelcome = [this] {
            ++welcomeRuns;
            return welcomeAnswer;
        };
        steps.runMainWindow = [this] {
            ++mainRuns;
            // If a second InstanceLock on the same folder cannot acquire, the lock taken by
            // RunStartup is still held.
            lockHeldDuringMain = !InstanceLock(steps.lockFolder).acquire();
            timeoutDuringMain = Settings().nTimeout;
            debugDuringMain = DebugMode();
            return 7;
        };
    }
    int start(const QStringList& extra = {})
    {
        return RunStartup(QStringList{QStringLiteral("cpl_relvo7")} + extra, steps);
    }
    bool lockIsFree() { return InstanceLock(steps.lockFolder).acquire(); }
    // Saves a profile whose password guards the start, with pass stored through StoreNewPassword.
    void saveProtection(const QString& pass)
    {
        SettingsRecord r = DefaultSettingsRecord();
        r.bPassword = 1;
        r.nPasswordScope = PasswordScopeStart;
        ASSERT_TRUE(StoreNewPassword(r, pass));
        ASSERT_TRUE(SaveSettings(r));
    }

    StartupSteps steps;
    bool welcomeAnswer = true;
    int welcomeRuns = 0, mainRuns = 0;
    bool lockHeldDuringMain = false, debugDuringMain = false;
    std::uint32_t timeoutDuringMain = 0;
};

TEST_F(StartupTest, NormalStartRunsWelcomeThenMainWindowHoldingTheLock)
{
    EXPECT_EQ(start(), 7);
    EXPECT_EQ(welcomeRuns, 1);
    EXPECT_EQ(mainRuns, 1);
    EXPECT_TRUE(lockHeldDuringMain);
    EXPECT_FALSE(debugDuringMain);
    // After the main window returns, the lock is released again.
    EXPECT_TRUE(lockIsFree());
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(StartupTest, UnknownOptionShowsUsageOnly)
{
    // "-Debug" differs only in case, so it counts as unknown. The usage is shown through the
    // prompt with an Information icon, startup ends normally, and neither window runs.
    EXPECT_EQ(start({QStringLiteral("-Debug")}), kExitNormal);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("CPL_RELVO7"));
    EXPECT_EQ(prompt.shown()[0].icon, PromptIcon::Information);
    EXPECT_TRUE(prompt.shown()[0].text.startsWith(QStringLiteral("Używanie:\r\n")));
    EXPECT_EQ(welcomeRuns + mainRuns, 0);
}

TEST_F(StartupTest, UsageGoesToTheTerminalWhenOneIsThereAndToTheBoxOtherwise)
{
    QStringList printed;
    bool terminal = true;
    // printUsage reports whether it printed. When it returns false, RunStartup shows the same text
    // through the prompt.
    steps.printUsage = [&](const QString& usage) {
        if (terminal)
            printed << usage;
        return terminal;
    };
    EXPECT_EQ(start({QStringLiteral("--help")}), kExitNormal);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("Używanie:\r\n     cpl_relvo7 [-polecenie]")));
    EXPECT_TRUE(prompt.shown().isEmpty());

    terminal = false; // started from a desktop launcher
    EXPECT_EQ(start({QStringLiteral("--help")}), kExitNormal);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, printed[0]);
    EXPECT_EQ(welcomeRuns + mainRuns, 0);
}

TEST_F(StartupTest, SecondCopyIsRefusedUnlessCopyIsGiven)
{
    InstanceLock first(steps.lockFolder);
    ASSERT_TRUE(first.acquire());
    // When the lock is held elsewhere, startup ends with kExitSecondCopy before the welcome, even
    // with "-debug" given.
    EXPECT_EQ(start({QStringLiteral("-debug")}), kExitSecondCopy);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text,
              QStringLiteral("Wykryto uruchomienie drugiej kopii. Uruchomienie nie jest możliwe."));
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("CPL_RELVO7"));
    EXPECT_EQ(prompt.shown()[0].icon, PromptIcon::Error);
    EXPECT_EQ(welcomeRuns + mainRuns, 0);

    // "-copy" first: starts beside the running copy ("-debug" after it is ignored).
    EXPECT_EQ(start({QStringLiteral("-copy"), QStringLiteral("-debug")}), 7);
    EXPECT_EQ(mainRuns, 1);
    EXPECT_FALSE(debugDuringMain);
    EXPECT_TRUE(first.held()); // the first copy keeps its lock
}

TEST_F(StartupTest, NoUsableLockFolderIsNotASecondCopy)
{
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // When the lock folder cannot be made, startup carries on silently instead of refusing as if
    // another copy were running.
    steps.lockFolder = path(QStringLiteral("blocker/runtime"));
    EXPECT_EQ(start(), 7);
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(StartupTest, DebugOptionSetsTheDebugFlag)
{
    start({QStringLiteral("-debug")});
    EXPECT_TRUE(debugDuringMain);
}

TEST_F(StartupTest, LockOfAKilledCopyDoesNotBlock)
{
    QProcess holder;
    // The helper program takes the lock in the given folder and prints "locked" once it holds it.
    holder.start(QStringLiteral(RELVO7_LOCK_HOLDER), {steps.lockFolder});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));
    EXPECT_EQ(start(), kExitSecondCopy); // alive: refused
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    // The lock file is left behind by the killed holder. Startup still succeeds afterwards, so a
    // file that merely exists does not block.
    EXPECT_TRUE(QFile::exists(steps.lockFolder + QStringLiteral("/__CPL_RELVO7_INITIAL_OWNER__.lock")));
    prompt.clear();
    EXPECT_EQ(start(), 7); // its lock is taken over
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(StartupTest, LoadsTheProfileOrFallsBackToDefaults)
{
    Settings().nTimeout = 1; // whatever the record held before
    start();
    // With no saved profile the defaults apply, which gives a timeout of 500. After a save, the
    // stored 900 is loaded.
    EXPECT_EQ(timeoutDuringMain, 500u);

    SettingsRecord saved = DefaultSettingsRecord();
    saved.nTimeout = 900;
    ASSERT_TRUE(SaveSettings(saved));
    start();
    EXPECT_EQ(timeoutDuringMain, 900u);
}

TEST_F(StartupTest, AutomaticStartFollowsTheSettingAtEveryStart)
{
    const QString entry = autostartFolder() + QStringLiteral("/CPL_RELVO7.desktop");
    SettingsRecord saved = DefaultSettingsRecord();
    saved.bAutoStart = 1;
    ASSERT_TRUE(SaveSettings(saved));
    // The automatic-start entry is written or removed on every start, to match the loaded setting.
    start();
    EXPECT_TRUE(QFile::exists(entry));
    saved.bAutoStart = 0;
    ASSERT_TRUE(SaveSettings(saved));
    start();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(StartupTest, CancelledWelcomeEndsBeforeTheMainWindow)
{
    welcomeAnswer = false;
    // A cancelled welcome ends normally, the main window never runs, and the lock is released.
    EXPECT_EQ(start(), kExitNormal);
    EXPECT_EQ(mainRuns, 0);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(StartupTest, StartupPasswordGuardsTheMainWindow)
{
    saveProtection(QStringLiteral("Start-Haslo"));
    // The password comparison is case-sensitive.
    password.answers = {QStringLiteral("start-haslo")}; // wrong case
    EXPECT_EQ(start(), kExitNormal);
    EXPECT_EQ(mainRuns, 0);
    EXPECT_TRUE(prompt.shown().isEmpty()); // silently
    EXPECT_TRUE(lockIsFree());             // the next start is not a second copy

    password.answers = {std::nullopt}; // cancelled
    EXPECT_EQ(start(), kExitNormal);
    EXPECT_EQ(mainRuns, 0);

    password.answers = {QStringLiteral("Start-Haslo")};
    EXPECT_EQ(start(), 7);
    EXPECT_EQ(mainRuns, 1);
    // The password is asked once per start, which makes 3 across the three starts.
    EXPECT_EQ(password.asked, 3);
}

TEST_F(StartupTest, EmptyStoredPasswordIsMatchedByAnEmptyEntry)
{
    saveProtection(QString());
    // An empty stored password is matched by an empty entry, and the main window runs.
    password.answers = {QString()};
    EXPECT_EQ(start(), 7);
}

} // namespace
} // namespace relvo7::test
