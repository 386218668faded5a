// The database dialog's export offscreen: button 1169 and the context menu's
// "Prześlij dane do Excel" write the same workbook through the save dialog, a
// long export shows its progress while the window thread keeps running, and
// Yes opens the file.
#include <QApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CDataDlg.h"
#include "CXDBListCtrl.h"
#include "ExportTestSupport.h"
#include "ExportTexts.h"
#include "XlsReadBack.h"
#include "relvo7link.h"
#include "settings/ShellTestFixture.h"

namespace relvo7::history::ui {
namespace {

class DataDlgExportTest : public test::ShellTest {
protected:
    void SetUp() override {
        test::ShellTest::SetUp();
        std::vector<Sample> samples;
        for (int k = 0; k < rows; ++k) {
            Sample s = test::sampleAt(k);
            s.values[0] = 245;
            s.values[48] = 87;
            samples.push_back(s);
        }
        test::writeDayFile(folder / "10122026.db", {10, 12, 2026}, samples, dll_nVerDll);
        dlg = std::make_unique<CDataDlg>(DataDlgOptions{folder.path(), dll_nVerDll, false, {}});
        dlg->SetFileOpener([this](const QString& p) { opened << p; });
        dlg->show();
        files = dlg->control<CXDBListCtrl>(1129);
        ASSERT_EQ(files->rowCount(), 1);
        files->selectRow(0);
    }
    void TearDown() override {
        dlg.reset();
        test::ShellTest::TearDown();
    }
    QString out(const char* name) const { return QString::fromStdString(folder / name); }
    // A day file big enough that its .xlsx takes well over the progress
    // dialog's 300 ms even on a quick machine.
    QString longDayFile() {
        std::vector<Sample> samples(200000, test::sampleAt(7));
        for (std::size_t k = 0; k < samples.size(); ++k) samples[k].values[0] = int32_t(k);
        test::writeDayFile(folder / "long.db", {10, 12, 2026}, samples, dll_nVerDll);
        return QString::fromStdString(folder / "long.db");
    }

    // The export's progress dialog once it is on screen. A quick machine may
    // finish the export before the dialog's own 300 ms have passed, so the
    // dialog is told to show at the runner's next step.
    QProgressDialog* visibleProgress() {
        auto* p = dlg->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
        if (!p) return nullptr;
        if (!p->isVisible()) {
            p->setMinimumDuration(0);
            return nullptr;
        }
        return p;
    }

    const int rows = 30000;
    test::ScratchFolder folder;
    std::unique_ptr<CDataDlg> dlg;
    CXDBListCtrl* files = nullptr;
    QStringList opened;
};

TEST_F(DataDlgExportTest, ButtonAndContextMenuWriteTheSameWorkbook) {
    ASSERT_TRUE(dlg->control(1169)->isEnabled());
    EXPECT_EQ(dlg->control<QPushButton>(1169)->text(), QString::fromUtf8(kExportButton));

    dialogs.addFileAnswer(out("button")); // no extension: .xls
    prompt.addAnswer(PromptNo);
    QTest::mouseClick(dlg->control<QPushButton>(1169), Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].file.directory.endsWith(QStringLiteral("/Table_10122026.xls")));
    EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8(kExportSuccessQuestion)});
    EXPECT_TRUE(opened.isEmpty());

    // Right click on the selected row, "Prześlij dane do Excel", Yes.
    dialogs.addFileAnswer(out("menu.xls"));
    prompt.addAnswer(PromptYes);
    bool menuSeen = false;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(kExportMenuEntry)) {
                menuSeen = true;
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        menu->close();
    });
    const QPoint onRow = files->visualRect(files->model()->index(0, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, onRow, files->viewport()->mapToGlobal(onRow));
    QApplication::sendEvent(files->viewport(), &click);
    ASSERT_TRUE(menuSeen);
    ASSERT_EQ(dialogs.shown().size(), 2);
    // The save dialog now opens where the first workbook went.
    EXPECT_EQ(dialogs.shown()[1].file.directory, out("Table_10122026.xls"));
    EXPECT_EQ(opened, QStringList{out("menu.xls")});

    EXPECT_EQ(test::readBytes(folder / "button.xls"), test::readBytes(folder / "menu.xls"));
    test::XlsReadBack book(folder / "menu.xls");
    ASSERT_TRUE(book.ok());
    ASSERT_TRUE(book.select(0));
    EXPECT_EQ(book.rows(), unsigned(rows + 1));
    EXPECT_EQ(book.cell(1, 2).number, 24.5);
    EXPECT_EQ(book.cell(1, 50).number, 0.87);
}

TEST_F(DataDlgExportTest, ALongExportShowsProgressAndTheWindowKeepsRunning) {
    const QString day = longDayFile();
    dialogs.addFileAnswer(out("long.xlsx"));
    prompt.addAnswer(PromptNo);
    int ticks = 0, progressSeen = 0, maxValue = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (auto* p = visibleProgress()) {
            ++progressSeen;
            maxValue = std::max(maxValue, p->value());
            EXPECT_EQ(p->windowTitle(), QString::fromUtf8(kExportCaption));
            EXPECT_TRUE(p->labelText().contains(QStringLiteral("long.xlsx")));
            EXPECT_TRUE(QApplication::overrideCursor() != nullptr);
        }
    });
    ticker.start(20);
    dlg->ExportDayFile(day, QStringLiteral("long.db"));
    ticker.stop();
    EXPECT_GT(ticks, 10);        // the window thread went on handling events
    EXPECT_GT(progressSeen, 0);  // and showed the progress
    EXPECT_GT(maxValue, 0);
    EXPECT_LE(maxValue, 1000);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor is gone
    EXPECT_EQ(shownTexts(), QStringList{QString::fromUtf8(kExportSuccessQuestion)});
    EXPECT_GT(std::filesystem::file_size(folder / "long.xlsx"), 100000u);
}

TEST_F(DataDlgExportTest, CancelInTheProgressDialogStopsAndRemovesTheFile) {
    const QString day = longDayFile();
    dialogs.addFileAnswer(out("stopped.xlsx"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* p = visibleProgress();
        if (!p) return;
        for (auto* b : p->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(kExportCancelButton)) QTest::mouseClick(b, Qt::LeftButton);
    });
    poll.start(20);
    dlg->ExportDayFile(day, QStringLiteral("long.db"));
    poll.stop();
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_FALSE(std::filesystem::exists(folder / "stopped.xlsx"));
}

} // namespace
} // namespace relvo7::history::ui
