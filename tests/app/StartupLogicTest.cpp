// Command line, data folders, welcome checks and the automatic-start entry.
#include "settings/ShellTestFixture.h"
#include "app/CommandLine.h"
#include "app/DataFolders.h"
#include "app/WelcomeChecks.h"

#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>

namespace relvo7::test {
namespace {

// The program name is the file name of the first argument with its folders removed. With no
// arguments it falls back to cpl_relvo7. Every line ends in CRLF.
TEST(CommandLine, UsageTextIsExactAndNamesTheProgramAsItWasStarted)
{
    EXPECT_EQ(UsageText({QStringLiteral("/opt/relvo/bin/cpl_relvo7"), QStringLiteral("--help")}),
              QStringLiteral("Używanie:\r\n     cpl_relvo7 [-polecenie]\r\n\r\nPolecenia:\r\n"
                                          "     -copy : pozwala uruchomić kilka kopii programu;\r\n"
                                          "     -debug : aktywowanie trybu debugowania;\r\n"
                                          "     -demo : uruchomienie z symulatorem przekaźnika (tryb demonstracyjny);\r\n"));
    // For example "./relvo-panel" is shown as "relvo-panel".
    EXPECT_TRUE(UsageText({QStringLiteral("./relvo-panel")}).startsWith(QStringLiteral("Używanie:\r\n     relvo-panel [-polecenie]\r\n")));
    EXPECT_TRUE(UsageText().startsWith(QStringLiteral("Używanie:\r\n     cpl_relvo7 [-polecenie]\r\n")));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("CPL_RELVO7"));
}

// Only the first argument after the program name is looked at. It is compared case-sensitively and
// without trimming, and anything that does not match, including an empty string, sets showUsage.
// So "-copy -debug" gives copies only, and "x -copy" gives usage.
TEST(CommandLine, OnlyTheFirstOptionCountsAndMustMatchExactly)
{
    struct Case {
        QStringList args;
        bool copies, debug, usage;
    };
    const QString p = QStringLiteral("cpl_relvo7");
    const Case cases[] = {
        {{p}, false, false, false},
        {{p, QStringLiteral("-copy")}, true, false, false},
        {{p, QStringLiteral("-debug")}, false, true, false},
        {{p, QStringLiteral("-copy"), QStringLiteral("-debug")}, true, false, false},
        {{p, QStringLiteral("-debug"), QStringLiteral("-copy")}, false, true, false},
        {{p, QStringLiteral("-COPY")}, false, false, true},
        {{p, QStringLiteral("/copy")}, false, false, true},
        {{p, QStringLiteral("-copy ")}, false, false, true},
        {{p, QString()}, false, false, true},
        {{p, QStringLiteral("x"), QStringLiteral("-copy")}, false, false, true},
    };
    for (const Case& c : cases) {
        const CommandLineOptions o = ParseCommandLine(c.args);
        EXPECT_EQ(o.allowCopies, c.copies) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.debug, c.debug) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(o.showUsage, c.usage) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

class DataFoldersTest : public ShellTest {
protected:
    // Makes the parent folders, then an empty file under the fixture's folder. An ASSERT failing
    // here ends only this helper, and the test goes on.
    void makeFile(const QString& name)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

TEST_F(DataFoldersTest, FoldersFollowRelvo7DataDir)
{
    const QString root = qEnvironmentVariable("RELVO7_DATA_DIR");
    ASSERT_FALSE(root.isEmpty());
    // cleanPath is applied to the variable, so a trailing slash or "." parts in it do not change
    // the result.
    EXPECT_EQ(DataRootFolder(), QDir::cleanPath(root));
    EXPECT_EQ(SettingsFolderPath(), QDir::cleanPath(root) + QStringLiteral("/relvo_settings"));
    EXPECT_EQ(DatabaseFolderPath(), QDir::cleanPath(root) + QStringLiteral("/relvo_db"));
}

// A build tree keeps its data beside the program; an installed program (its
// menu entry under PREFIX/share) keeps it in the user's data folder even when
// it could write into PREFIX/bin (run by root, or installed into the home).
TEST_F(DataFoldersTest, InstalledProgramKeepsDataInTheUsersFolder)
{
    const QString buildBin = path(QStringLiteral("build/bin"));
    const QString installedBin = path(QStringLiteral("prefix/bin"));
    QDir().mkpath(buildBin);
    QDir().mkpath(installedBin);
    makeFile(QStringLiteral("prefix/share/applications/pl.tarnwell.cpl_relvo7.desktop"));
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // If AppDataLocation happened to equal installedBin, the second check could not tell the two
    // cases apart.
    ASSERT_NE(userData, installedBin);
    EXPECT_EQ(DataRootFolderFor(buildBin, QString()), buildBin);
    EXPECT_EQ(DataRootFolderFor(installedBin, QString()), userData);
    EXPECT_EQ(DataRootFolderFor(installedBin, path(QStringLiteral("chosen"))), path(QStringLiteral("chosen")));
}

TEST_F(DataFoldersTest, CreatesBothFoldersAndAcceptsExistingOnes)
{
    const QString root = path(QStringLiteral("data"));
    EXPECT_EQ(CreateDataFolders(root), DataFoldersResult::Ok);
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/relvo_settings")).isDir());
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/relvo_db")).isDir());
    // A second call on folders that already exist still reports Ok.
    EXPECT_EQ(CreateDataFolders(root), DataFoldersResult::Ok);
}

TEST_F(DataFoldersTest, WelcomeReportsAFolderThatCannotBeMade)
{
    // A plain file where relvo_settings (or relvo_db) should be makes creating that folder fail. A
    // size of 1024x768 passes the screen check, so only the folder step can fail.
    makeFile(QStringLiteral("a/relvo_settings"));
    EXPECT_FALSE(RunWelcomeChecks(1024, 768, path(QStringLiteral("a"))));
    makeFile(QStringLiteral("b/relvo_db"));
    EXPECT_FALSE(RunWelcomeChecks(1024, 768, path(QStringLiteral("b"))));
    // Each failure shows one Error prompt captioned Błąd. The settings folder's message comes
    // first, then the database folder's.
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[0].text, QStringLiteral("Nie można utworzyć katalogu ustawień RELVO-7"));
    EXPECT_EQ(prompt.shown()[1].text, QStringLiteral("Nie można utworzyć katalogu bazy danych RELVO-7"));
    for (const PromptRequest& r : prompt.shown()) {
        EXPECT_EQ(r.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(r.icon, PromptIcon::Error);
    }
}

// The question comes when either side is below the minimum. 1280x720 asks because 720 < 768, even
// though it is wider than 1024. 1023x768 asks because of the width.
TEST_F(DataFoldersTest, ScreenBelow1024x768Asks)
{
    struct Case {
        int w, h;
        bool asks;
    };
    for (const Case& c : {Case{1024, 768, false}, Case{1920, 1080, false}, Case{1280, 720, true},
                          Case{1023, 768, true}, Case{800, 600, true}}) {
        // The prompt is cleared for each case so the count covers that case alone, and a Yes is
        // queued so the checks go on to the folders.
        prompt.clear();
        prompt.addAnswer(PromptYes);
        EXPECT_TRUE(RunWelcomeChecks(c.w, c.h, path(QStringLiteral("data"))));
        EXPECT_EQ(prompt.shown().size(), c.asks ? 1 : 0) << c.w << "x" << c.h;
    }
    prompt.clear();
    prompt.addAnswer(PromptNo);
    EXPECT_FALSE(RunWelcomeChecks(1280, 720, path(QStringLiteral("no"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("no")))); // ends before the folders
    ASSERT_EQ(prompt.shown().size(), 1);
    const PromptRequest q = prompt.shown()[0];
    // The text gives the current size first, then the required one. Its line breaks are CRLF
    // followed by a bare LF.
    EXPECT_EQ(q.text, QStringLiteral("Uwaga: bieżące rozszerzenie ekranu (1280 x 720).\r\n\nDo komfortowej pracy potrzebne jest rozszerzenie (1024 x 768).\r\n\nNadal chcesz uruchomić program?"));
    EXPECT_EQ(q.caption, QStringLiteral("Błąd"));
    EXPECT_EQ(q.buttons, unsigned(PromptYes | PromptNo));
}

class AutostartTest : public ShellTest {
protected:
    // read() returns an empty string when the entry cannot be opened, so the contains checks fail
    // instead of the test stopping.
    QString entry() const { return autostartFolder() + QStringLiteral("/CPL_RELVO7.desktop"); }
    QString read() const
    {
        QFile f(entry());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(AutostartTest, OnWritesTheEntryOffRemovesIt)
{
    ApplyAutostart(false); // off from the start: no folder is made for nothing
    EXPECT_FALSE(QFileInfo::exists(autostartFolder()));
    ApplyAutostart(true);
    // Exec holds the program path set up by the fixture, in double quotes.
    EXPECT_TRUE(read().contains(QStringLiteral("\nExec=\"/opt/relvo7/cpl_relvo7\"\n")));
    EXPECT_TRUE(read().startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(read().contains(QStringLiteral("\nType=Application\n")));
    ApplyAutostart(false);
    EXPECT_FALSE(QFile::exists(entry()));
    ApplyAutostart(false); // a missing entry is no error
    // Turning the entry on, off and off again raises no prompt at all.
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(AutostartTest, ExecQuotesTheProgramPath)
{
    // Quoting is done in two layers. Inside the quotes, backslash, double quote and dollar each
    // get a backslash, and then every backslash is doubled again. So a\b becomes a\\\\b, "c
    // becomes \\"c and $d becomes \\$d, while % is doubled to %% and the space is left as it is.
    EXPECT_EQ(SetAutostartEntry(true, QStringLiteral("/opt/my dir/a\\b\"c$d%e"), autostartFolder()),
              AutostartResult::Done);
    EXPECT_TRUE(read().contains(QStringLiteral("\nExec=\"/opt/my dir/a\\\\\\\\b\\\\\"c\\\\$d%%e\"\n")))
        << read().toStdString();
    // A path containing a newline is refused with WriteFailed, because written out it would begin
    // a new line in the entry.
    EXPECT_EQ(SetAutostartEntry(true, QStringLiteral("/opt/x\nExec=evil"), autostartFolder()),
              AutostartResult::WriteFailed);
}

TEST_F(AutostartTest, UnusableFolderWarnsWhenTheEntryIsWantedOrCannotGo)
{
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file named blocker means blocker/autostart can never be created. Asking for the
    // entry then warns once, while switching it off with nothing there stays silent.
    SetAutostartLocationForTesting(path(QStringLiteral("blocker/autostart")), QStringLiteral("/opt/p"));
    ApplyAutostart(true);
    ApplyAutostart(false); // off, and no entry there: nothing to say
    ASSERT_EQ(prompt.shown().size(), 1);

    // An entry that stays (here a folder in its place) would go on starting the program.
    SetAutostartLocationForTesting(autostartFolder(), QStringLiteral("/opt/p"));
    // A folder in the entry's place cannot be deleted as a file, so switching off warns because
    // the entry stays.
    QDir().mkpath(entry() + QStringLiteral("/stuck"));
    ApplyAutostart(false);
    ASSERT_EQ(prompt.shown().size(), 2);
    for (const PromptRequest& r : prompt.shown()) {
        // Both warnings use the NoAccess text with a Warning icon.
        EXPECT_EQ(r.text, AutostartTexts::NoAccess);
        EXPECT_EQ(r.caption, QStringLiteral("Błąd"));
        EXPECT_EQ(r.icon, PromptIcon::Warning);
    }
}

TEST_F(AutostartTest, EntryThatCannotBeWrittenWarns)
{
    // When the folder is usable but a folder occupies the entry's name, the warning uses
    // WriteFailed instead of NoAccess.
    QDir().mkpath(entry()); // a folder where the entry should be
    ApplyAutostart(true);
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, AutostartTexts::WriteFailed);
    EXPECT_EQ(prompt.shown()[0].icon, PromptIcon::Warning);
}

} // namespace
} // namespace relvo7::test
