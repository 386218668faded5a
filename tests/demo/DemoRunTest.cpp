// The demo run (cpl_relvo7 -demo) as a newcomer meets it: the panel against
// the simulated relay, recording into a throw-away folder in which yesterday's
// generated day appears; "Baza danych" lists both, yesterday opens with its
// trips in the alarm history and exports to .xls. Afterwards the user's
// profile, data folders, home and documents are byte for byte what they were,
// and the throw-away folder is gone.
#include "CCPL_RELVO7Dlg.h"
#include "CDataDlg.h"
#include "CXListCtrl.h"
#include "DataFolders.h"
#include "DayFileFormat.h"
#include "DemoRun.h"
#include "Recorder.h"
#include "SharedState.h"
#include "settings/ShellTestFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <ctime>
#include <unistd.h>

#include <gtest/gtest.h>

namespace relvo7::panel::ui {
namespace {

// Every file under `roots` with the hash of its bytes.
QMap<QString, QByteArray> snapshot(const QStringList& roots) {
    QMap<QString, QByteArray> files;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            files[path] = f.open(QIODevice::ReadOnly)
                              ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                              : QByteArray("unreadable");
        }
    }
    return files;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString yesterdaysFileName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    local.tm_mday -= 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    ::mktime(&local);
    return QString::fromStdString(dayFileName({local.tm_mday, local.tm_mon + 1, local.tm_year + 1900}, 0));
}

// What the run showed, read while the panel was up.
struct Seen {
    QString folder, currentFolder, databaseFolder, qtSettings;
    bool panelFound = false, dayArrived = false, recording = false;
    int earlyRows = 0;
    QStringList rows;
    size_t samples = 0;
    int tripRows = 0;
    QString saveDialogFolder;
    QByteArray workbookStart;
    qint64 workbookSize = 0;
};

class DemoRun : public test::ShellTest {};

TEST_F(DemoRun, RecordsIntoAThrowAwayFolderWithYesterdayAndLeavesTheUsersFilesAlone) {
    // The user's own files: profile, settings and database folders, home.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    writeFile(home.filePath(QStringLiteral("Documents/notes.txt")), "the operator's notes\n");
    writeFile(profilePath(), "[settings]\npow1=7\n");
    writeFile(DatabaseFolderPath() + QStringLiteral("/01022025.db"), QByteArray(208 * 3, '\x5a'));
    writeFile(SettingsFolderPath() + QStringLiteral("/pump.relvo7"), "[RELVO7config]\n");
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Tarnwell/other.conf"), "x=1\n");
    const QStringList userRoots{home.path(), dir.path(), DataRootFolder(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                                qEnvironmentVariable("XDG_DATA_HOME")};
    const auto before = snapshot(userRoots);
    const QString userDataRoot = DataRootFolder();
    const QString userCurrent = QDir::currentPath();
    const QString userQtSettings = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();

    const QString yesterday = yesterdaysFileName();
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<CCPL_RELVO7Dlg*>(QApplication::activeModalWidget());
        seen.panelFound = panel != nullptr;
        if (!panel) return;
        seen.folder = DataRootFolder();
        seen.currentFolder = QDir::currentPath();
        seen.databaseFolder = DatabaseFolderPath();
        seen.qtSettings = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        // The day is made in the background; the panel is up before it, and
        // "Baza danych", opened at once, takes the day in when it arrives.
        QTest::mouseClick(panel->control<QPushButton>(1117), Qt::LeftButton);
        history::ui::CDataDlg* db = panel->dataDlg();
        seen.recording = db->isVisible() && panel->recorder() && panel->recorder()->TempFileOpen.load() == 1;
        seen.earlyRows = int(db->list().rows().size());
        seen.dayArrived = QTest::qWaitFor(
            [&] {
                for (const auto& row : db->list().rows())
                    if (QString::fromStdString(row.fileName) == yesterday) return true;
                return false;
            },
            120000);
        int yesterdayRow = -1;
        for (size_t i = 0; i < db->list().rows().size(); ++i) {
            const auto& row = db->list().rows()[i];
            seen.rows << (row.recording ? QStringLiteral("<recording>") : QString::fromStdString(row.fileName));
            if (QString::fromStdString(row.fileName) == yesterday) yesterdayRow = int(i);
        }
        if (yesterdayRow < 0) return;
        db->OpenRow(yesterdayRow);
        seen.samples = db->loaded().samples().size();
        auto* history = db->control<CXListCtrl>(1128);
        for (int r = 0; r < history->GetItemCount(); ++r)
            if (history->GetItemText(r, 0).contains(QStringLiteral("przeciążeniem"))) ++seen.tripRows;

        const QString workbook = seen.folder + QStringLiteral("/yesterday.xls");
        dialogs.addFileAnswer(workbook);
        prompt.addAnswer(PromptNo); // do not open it
        db->SetFileOpener([](const QString&) {});
        db->ExportDayFile(seen.databaseFolder + QLatin1Char('/') + yesterday, yesterday);
        if (!dialogs.shown().isEmpty()) seen.saveDialogFolder = QFileInfo(dialogs.shown().last().file.directory).path();
        QFile book(workbook);
        if (book.open(QIODevice::ReadOnly)) {
            seen.workbookStart = book.read(8);
            seen.workbookSize = book.size();
        }
        // Closed as the operator would: the live link is dropped after a Yes.
        prompt.addAnswer(PromptYes);
        panel->requestClose();
    });
    EXPECT_EQ(RunDemoPanel(), 0);

    ASSERT_TRUE(seen.panelFound);
    EXPECT_TRUE(seen.dayArrived) << qPrintable(yesterday);
    EXPECT_NE(seen.folder, userDataRoot);
    // What the user saves is proposed in the user's documents, not in the throw-away folder.
    const QString documents = home.filePath(QStringLiteral("Documents"));
    EXPECT_EQ(seen.currentFolder, documents); // the journal's file question opens here
    EXPECT_TRUE(seen.qtSettings.startsWith(seen.folder + QLatin1Char('/'))) << qPrintable(seen.qtSettings);
    EXPECT_TRUE(seen.recording);
    EXPECT_EQ(seen.earlyRows, 1); // today's recording only: yesterday is still being made
    EXPECT_EQ(seen.rows, (QStringList{QStringLiteral("<recording>"), yesterday}));
    EXPECT_EQ(seen.samples, 86400u); // a full day, a sample every second
    EXPECT_GT(seen.tripRows, 100);   // an overload trip every few minutes
    EXPECT_EQ(seen.saveDialogFolder, documents);
    EXPECT_EQ(seen.workbookStart, QByteArray::fromHex("D0CF11E0A1B11AE1")); // an Excel 97-2003 workbook
    EXPECT_GT(seen.workbookSize, 1000000);

    // Everything pointed back, the throw-away folder gone, the user's files untouched.
    EXPECT_FALSE(QFileInfo::exists(seen.folder));
    EXPECT_EQ(DataRootFolder(), userDataRoot);
    EXPECT_EQ(QDir::currentPath(), userCurrent);
    EXPECT_EQ(ProfileFilePath(), profilePath());
    EXPECT_EQ(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName(), userQtSettings);
    EXPECT_EQ(RecordingThreadRunning.load(), 0);
    EXPECT_EQ(snapshot(userRoots), before);
    qputenv("HOME", previousHome);
    PanelConnected.store(0);
}

// Child processes of this process that are still alive (not zombies).
int livingChildren() {
    int n = 0;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == ::getpid() && fields[0] != "Z") ++n;
    }
    return n;
}

TEST_F(DemoRun, ClosedWhileYesterdayIsBeingMadeLeavesNoProcessAndNoFolder) {
    const int childrenBefore = livingChildren();
    QString folder;
    int childrenDuring = 0;
    QTimer::singleShot(0, [&] {
        auto* panel = qobject_cast<CCPL_RELVO7Dlg*>(QApplication::activeModalWidget());
        if (!panel) return;
        folder = DataRootFolder();
        childrenDuring = livingChildren();
        prompt.addAnswer(PromptYes);
        panel->requestClose();
    });
    EXPECT_EQ(RunDemoPanel(), 0);
    EXPECT_EQ(childrenDuring, childrenBefore + 1); // the day's generator
    EXPECT_EQ(livingChildren(), childrenBefore);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));
    PanelConnected.store(0);
}

} // namespace
} // namespace relvo7::panel::ui
