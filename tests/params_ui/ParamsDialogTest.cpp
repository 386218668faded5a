// The parameters dialog offline: the version choice, the grid as the user sees
// and edits it, the description area, closing, files, and the launcher behind
// the panel's button. Offscreen windows, scripted prompt and choosers.
#include "CFirmwareDlg.h"
#include "DescriptionPane.h"
#include "ParameterTexts.h"
#include "ParametersLauncher.h"
#include "ParamsUiTestSupport.h"
#include "ParamsUiTexts.h"
#include "SharedState.h"
#include "ValueDelegate.h"
#include "app/ui/MessageBoxPrompt.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace relvo7::params::ui {
namespace {

using namespace testing;

// Builds a QString from the UTF-16 text constants that the dialogs' texts are compared against.
QString T(const char16_t* t) { return QString::fromUtf16(t); }

class ParamsDialogTest : public test::ShellTest {
protected:
    // ParametersThreadRunning is shared global state. It is zeroed after each test so a launcher
    // in one test leaves no flag set for the next.
    void TearDown() override
    {
        ParametersThreadRunning.store(0);
        test::ShellTest::TearDown();
    }
};

TEST_F(ParamsDialogTest, VersionChoiceListsTenToFiftyFiveAndOnlyItsButtonLeaves)
{
    CFirmwareDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), T(texts::kFirmwareTitle));
    // Versions 10 through 55 inclusive make 46 entries. The last one, 55, is preselected.
    ASSERT_EQ(dlg.list()->count(), 46);
    EXPECT_EQ(dlg.list()->itemText(0), QStringLiteral("10"));
    EXPECT_EQ(dlg.list()->currentText(), QStringLiteral("55"));
    EXPECT_EQ(dlg.confirmButton()->text(), QString::fromUtf8("\xD0\x9E" "K")); // Cyrillic О
    EXPECT_EQ(FirmwareStaticText(), QString::fromUtf8("Wybierz wersję oprogramowania RELVO-7\r\n\r\nNaciśnij \xD0\x9E"
                                                      "K, aby potwierdzić.\"\xD0\x9E" "K\""));
    // No close box in the title bar; only the confirm button can dismiss the choice.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);

    // Enter, Escape and the close request leave it open.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    // The keys go to the dialog itself, not the combo box, so neither Return nor Escape counts as
    // a confirmation.
    QTest::keyClick(&dlg, Qt::Key_Return);
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());

    // Choosing 12 and confirming accepts the dialog, and m_nVersion carries the choice out.
    dlg.list()->setCurrentIndex(dlg.list()->findText(QStringLiteral("12")));
    dlg.confirmButton()->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_nVersion, 12);
}

TEST_F(ParamsDialogTest, OfflineVersion12ShowsSixteenGroupsWithTransfersGreyedAndNoRead)
{
    CSettDevDlg dlg(12, false);
    dlg.show();
    QTest::qWait(300); // longer than the automatic read's timer
    EXPECT_EQ(dlg.windowTitle(), T(params::texts::kDialogTitle));
    // An empty prompt log and transferRunning false show that no read started, even after the
    // wait.
    EXPECT_TRUE(prompt.shown().isEmpty());
    EXPECT_FALSE(dlg.transferRunning());
    for (int id : {1173, 1174, 1179})
        EXPECT_FALSE(dlg.control(id)->isEnabled()) << id;
    for (int id : {1169, 1170, 1172, 1175, 1176, 1177, 1178})
        EXPECT_TRUE(dlg.control(id)->isEnabled()) << id;
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(dlg.control(1175))->isChecked());
    EXPECT_EQ(dlg.progressBar()->value(), 0);

    QTreeView* view = dlg.grid()->view();
    ParameterGridModel* model = dlg.grid()->model();
    ASSERT_EQ(model->rowCount(), 16);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("Przekładniki prądowe (PP)"));
    // Only group 0 starts expanded.
    for (int g = 0; g < 16; ++g)
        EXPECT_EQ(view->isExpanded(model->groupIndex(g)), g == 0) << g;
    EXPECT_EQ(model->data(model->indexOf(150, 0)).toString(), QStringLiteral("[150] tPt : Stosowany PP"));
    // The first column takes 80% of the view width, truncated: a 500-pixel view gives 400.
    EXPECT_EQ(view->header()->sectionSize(0), view->width() * 80 / 100);

    // Register 217 shows the version, greyed and not editable.
    const QModelIndex version = model->indexOf(217);
    EXPECT_EQ(model->data(version).toString(), QStringLiteral("12"));
    EXPECT_FALSE(model->flags(version) & Qt::ItemIsEditable);
    EXPECT_EQ(qvariant_cast<QColor>(model->data(version, Qt::ForegroundRole)), gridColours::disabled);

    // ExpandAll and CollapseAll act on all 16 groups.
    dlg.ExpandAll();
    for (int g = 0; g < 16; ++g)
        EXPECT_TRUE(view->isExpanded(model->groupIndex(g)));
    dlg.CollapseAll();
    for (int g = 0; g < 16; ++g)
        EXPECT_FALSE(view->isExpanded(model->groupIndex(g)));
}

// One row of the edit table: register, typed text, whether the item's check accepts it, and then
// either the refusal message or the value shown afterwards.
struct EditCase {
    int reg;
    const char* typed;
    bool accepted;
    const char* message; // refused: the range message shown
    const char* shown;   // accepted: the value shown afterwards
};

TEST_F(ParamsDialogTest, EditsGoThroughTheItemsCheck)
{
    // For 201, text within 0..20 but off the step of 5 (7, 23), and text that is not a number, get
    // the message with the step; 25 is out of range and gets the plain range message. For 155 a
    // decimal comma is accepted but a trailing unit is not, and 9 is shown as 9.0.
    const EditCase cases[] = {
        {201, "7", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", nullptr},
        {201, "25", false, "Wartość powinna znajdować się w przedziale od 0 do 20.", nullptr},
        {201, "23", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", nullptr},
        {201, "15", true, nullptr, "15"},
        {151, "19", false, "Wartość powinna znajdować się w przedziale od 20 do 800.", nullptr},
        {151, "800", true, nullptr, "800"},
        {155, "0.7", false, "Wartość powinna znajdować się w przedziale od 0.8 do 9.0.", nullptr},
        {155, "9.1", false, "Wartość powinna znajdować się w przedziale od 0.8 do 9.0.", nullptr},
        {155, "0.8", true, nullptr, "0.8"},
        {155, "9", true, nullptr, "9.0"},
        {155, "4,5", true, nullptr, "4.5"}, // the decimal comma
        {155, "4,5 A", false, "Wartość powinna znajdować się w przedziale od 0.8 do 9.0.", nullptr},
        {201, "abc", false, "Wartość powinna znajdować się w przedziale od 0 do 20 z odstępem 5.", nullptr},
    };
    // A fresh dialog per case, so an earlier accepted edit leaves no mark on the next.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.reg) + " <- " + c.typed);
        CSettDevDlg dlg(21, false);
        dlg.show();
        // Cleared after show, so only prompts caused by the edit are counted.
        prompt.clear();
        // typeValue hands back the editor when it is still open after the commit attempt, or null
        // once it has closed.
        QLineEdit* still = typeValue(*dlg.grid(), c.reg, QString::fromUtf8(c.typed));
        CValueMinMaxSubProp* item = dlg.tree().findItem(c.reg);
        ParameterGridModel* model = dlg.grid()->model();
        const QModelIndex index = model->indexOf(c.reg);
        if (c.accepted) {
            EXPECT_EQ(still, nullptr);
            EXPECT_TRUE(prompt.shown().isEmpty());
            EXPECT_EQ(item->FormatProperty(), QString::fromUtf8(c.shown));
            EXPECT_TRUE(item->IsChanged());
            // Bold red in the grid.
            EXPECT_TRUE(qvariant_cast<QFont>(model->data(index, Qt::FontRole)).bold());
            EXPECT_EQ(qvariant_cast<QColor>(model->data(index, Qt::ForegroundRole)), QColor(255, 0, 0));
        } else {
            ASSERT_NE(still, nullptr) << "a refused edit keeps its editor";
            EXPECT_EQ(still->text(), QString::fromUtf8(c.typed));
            ASSERT_EQ(prompt.shown().size(), 1);
            EXPECT_EQ(prompt.shown().front().text, QString::fromUtf8(c.message));
            EXPECT_EQ(prompt.shown().front().caption, QStringLiteral("CPL_RELVO7"));
            EXPECT_FALSE(item->IsChanged());
            // A refused edit leaves no font role at all, not merely a non-bold one.
            EXPECT_FALSE(model->data(index, Qt::FontRole).isValid());
        }
    }
}

TEST_F(ParamsDialogTest, SameTextLeavesNoMarkAndARefusalSurvivesLeavingTheCell)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    // Typing 4.0 over a shown 4.0 closes the editor without marking the item.
    EXPECT_EQ(typeValue(*dlg.grid(), 155, QStringLiteral("4.0")), nullptr);
    EXPECT_FALSE(dlg.tree().findItem(155)->IsChanged());
    EXPECT_TRUE(prompt.shown().isEmpty());

    // A refused text, then another row chosen: the editor comes back on the
    // same row with the refused text.
    ParameterGrid& grid = *dlg.grid();
    grid.selectRegister(151);
    grid.view()->edit(grid.model()->indexOf(151));
    QLineEdit* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("5000"));
    grid.view()->setCurrentIndex(grid.model()->indexOf(150));
    // Polled, because the editor comes back only after the event loop has run.
    QTRY_VERIFY(openEditor(grid) != nullptr && openEditor(grid)->text() == QStringLiteral("5000"));
    EXPECT_EQ(grid.view()->currentIndex().row(), grid.model()->indexOf(151).row());
    // The item keeps 100, its value before the refused text.
    EXPECT_EQ(dlg.tree().findItem(151)->FormatProperty(), QStringLiteral("100"));
    // Leaving the cell produces exactly one range message.
    EXPECT_EQ(prompt.shown().size(), 1);
}

TEST_F(ParamsDialogTest, DescriptionAreaShowsNameRangeAndText)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    DescriptionPane* pane = dlg.grid()->description();
    dlg.grid()->selectRegister(151);
    // Name line is [register] and the row's name text. Range line is [min - max] : [current].
    EXPECT_EQ(pane->nameLine(), QStringLiteral("[151] tnt : Prąd znamionowy PP [A]"));
    EXPECT_EQ(pane->rangeLine(), QStringLiteral("[20 - 800] : [100]"));
    EXPECT_EQ(pane->description(), QStringLiteral("Dla PP zewnętrznego"));
    dlg.grid()->selectRegister(155);
    // A one-decimal item shows one decimal in both bounds and in the current value.
    EXPECT_EQ(pane->rangeLine(), QStringLiteral("[0.8 - 9.0] : [4.0]"));
    // The pane must render to a non-null pixmap.
    EXPECT_FALSE(pane->grab().isNull());
}

TEST_F(ParamsDialogTest, RowsKeepTheUnderscoreAboveTheGridLine)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    ParameterGrid& grid = *dlg.grid();
    grid.view()->expandAll();
    const QModelIndex iS = grid.model()->indexOf(159); // "i_S : Nastawa zadziałania ..."
    ASSERT_TRUE(iS.isValid());
    ASSERT_TRUE(iS.siblingAtColumn(0).data(Qt::DisplayRole).toString().contains(QStringLiteral("i_S")));
    const QRect row = grid.view()->visualRect(iS);
    const QFontMetrics metrics(grid.view()->font());
    // The text is centred; the grid line is the row's last pixel row: the
    // descent (where the underscore lies) ends above it.
    const int textBottom = row.top() + (row.height() - metrics.height()) / 2 + metrics.height() - 1;
    EXPECT_LT(textBottom, row.bottom()) << "row height " << row.height() << ", font height " << metrics.height();
}

TEST_F(ParamsDialogTest, CutValuesGetATooltipRule)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    ParameterGrid& grid = *dlg.grid();
    const QModelIndex index = grid.model()->indexOf(151);
    // Only font and rect are filled in; valueIsCut is judged from these two alone.
    QStyleOptionViewItem option;
    option.font = grid.view()->font();
    option.rect = QRect(0, 0, 200, 20);
    // At 200 pixels wide, "100" fits with room to spare.
    EXPECT_FALSE(grid.delegate()->valueIsCut(option, index));
    option.rect = QRect(0, 0, 8, 20); // narrower than "100" plus 2 x 3 pixels
    EXPECT_TRUE(grid.delegate()->valueIsCut(option, index));
}

TEST_F(ParamsDialogTest, ClosingWithAMarkedItemAsksAndNoKeepsIt)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    ASSERT_EQ(typeValue(*dlg.grid(), 151, QStringLiteral("200")), nullptr);

    prompt.clear();
    // No is queued before the click, so the close question receives it.
    prompt.addAnswer(PromptNo);
    qobject_cast<QPushButton*>(dlg.control(1172))->click();
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().front().text, T(params::texts::kCloseQuestion));
    // The question's default button is No.
    EXPECT_EQ(prompt.shown().front().defaultButton, PromptNo);
    EXPECT_TRUE(dlg.isVisible());
    // Refusing the close keeps the edited value and its mark.
    EXPECT_EQ(dlg.tree().findItem(151)->FormatProperty(), QStringLiteral("200"));
    EXPECT_TRUE(dlg.tree().findItem(151)->IsChanged());

    // The close box asks the same; Yes closes.
    prompt.clear();
    prompt.addAnswer(PromptYes);
    dlg.close();
    EXPECT_EQ(prompt.shown().size(), 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(ParamsDialogTest, ClosingAfterASaveAsksNothingAndALoadMarksWhatChanged)
{
    const QString file = path(QStringLiteral("set.relvo7"));
    {
        CSettDevDlg dlg(21, false);
        dlg.show();
        ASSERT_EQ(typeValue(*dlg.grid(), 151, QStringLiteral("200")), nullptr);
        // The file chooser's answer is queued before the click that asks for a file.
        dialogs.addFileAnswer(file);
        qobject_cast<QPushButton*>(dlg.control(1169))->click();
        // Saved, but not on the relay: the value stays bold red.
        EXPECT_TRUE(dlg.tree().findItem(151)->IsChanged());
        EXPECT_TRUE(qvariant_cast<QFont>(
                        dlg.grid()->model()->data(dlg.grid()->model()->indexOf(151), Qt::FontRole)).bold());
        prompt.clear();
        // The save is enough for requestClose to return true without a question, although the item
        // still shows as changed.
        EXPECT_TRUE(dlg.requestClose());
        EXPECT_TRUE(prompt.shown().isEmpty());
    }
    // A second dialog loads the file. Only the item whose value differs from a fresh dialog's
    // comes back marked.
    CSettDevDlg dlg(21, false);
    dlg.show();
    dialogs.addFileAnswer(file);
    qobject_cast<QPushButton*>(dlg.control(1170))->click();
    EXPECT_EQ(dlg.tree().findItem(151)->FormatProperty(), QStringLiteral("200"));
    EXPECT_TRUE(dlg.tree().findItem(151)->IsChanged());
    EXPECT_FALSE(dlg.tree().findItem(150)->IsChanged());
    const QModelIndex index = dlg.grid()->model()->indexOf(151);
    EXPECT_TRUE(qvariant_cast<QFont>(dlg.grid()->model()->data(index, Qt::FontRole)).bold());
}

TEST_F(ParamsDialogTest, FactoryValuesAskFirstAndComeBackIntoTheGrid)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    ASSERT_EQ(typeValue(*dlg.grid(), 151, QStringLiteral("200")), nullptr);
    prompt.clear();
    // No keeps the edited 200.
    prompt.addAnswer(PromptNo);
    qobject_cast<QPushButton*>(dlg.control(1176))->click();
    EXPECT_EQ(dlg.tree().findItem(151)->FormatProperty(), QStringLiteral("200"));
    // Yes restores the defaults: 151 goes back to 100, while 217 still shows the dialog's version,
    // 21.
    prompt.addAnswer(PromptYes);
    qobject_cast<QPushButton*>(dlg.control(1176))->click();
    // One question per click, two in all.
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown().back().text, T(params::texts::kFactoryQuestion));
    EXPECT_EQ(dlg.grid()->model()->data(dlg.grid()->model()->indexOf(151)).toString(), QStringLiteral("100"));
    EXPECT_EQ(dlg.grid()->model()->data(dlg.grid()->model()->indexOf(217)).toString(), QStringLiteral("21"));
}

TEST_F(ParamsDialogTest, EnterAndEscapeDoNotCloseTheDialog)
{
    CSettDevDlg dlg(21, false);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(prompt.shown().isEmpty());
}

TEST_F(ParamsDialogTest, LauncherOffersTheVersionChoiceOfflineAndBringsBackTheOpenDialog)
{
    // With polling off, the launcher takes the offline route, which shows the version choice.
    PollingThreadRunning.store(0);
    ParametersLauncher launcher;
    // The modal version dialog is answered from inside its own event loop, choosing 12.
    test::WhenModal<CFirmwareDlg>([](CFirmwareDlg* d) {
        d->list()->setCurrentIndex(d->list()->findText(QStringLiteral("12")));
        d->confirmButton()->click();
    });
    launcher.press();
    CSettDevDlg* dlg = launcher.dialog();
    ASSERT_NE(dlg, nullptr);
    // The flag reads 1 while the dialog is open and returns to 0 once it is gone.
    EXPECT_EQ(ParametersThreadRunning.load(), 1);
    EXPECT_EQ(dlg->m_nVersion, 12);
    EXPECT_FALSE(dlg->m_bConnected);
    EXPECT_EQ(dlg->grid()->model()->rowCount(), 16);
    EXPECT_TRUE(dlg->isVisible());

    dlg->showMinimized();
    EXPECT_TRUE(dlg->windowState() & Qt::WindowMinimized);
    launcher.press(); // no second dialog, no second version choice
    EXPECT_EQ(launcher.dialog(), dlg);
    EXPECT_FALSE(dlg->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(dlg->isVisible());

    EXPECT_TRUE(dlg->requestClose());
    // The launcher's pointer clears only after further events run, so it is polled.
    QTRY_VERIFY(launcher.dialog() == nullptr);
    EXPECT_EQ(ParametersThreadRunning.load(), 0);
}

} // namespace
} // namespace relvo7::params::ui

namespace relvo7::params::ui {
namespace {

TEST_F(ParamsDialogTest, InterfaceColoursOfTheGraphicStyle)
{
    // The shared settings are set before the dialog is built.
    Settings().bGraphicStyle = 1;
    Settings().clrBackground = MakeColorRef(10, 20, 30);
    Settings().clrText = MakeColorRef(200, 100, 50);
    CSettDevDlg dlg(21, false);
    dlg.show();
    EXPECT_EQ(dlg.palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(dlg.findChild<QLabel*>()->palette().color(QPalette::WindowText), QColor(200, 100, 50));
    const QImage shot = dlg.grab().toImage();
    // Two pixels in from the left and bottom edges, a point expected to show the background
    // colour.
    EXPECT_EQ(shot.pixelColor(2, shot.height() - 2), QColor(10, 20, 30));
    EXPECT_FALSE(dlg.windowIcon().isNull());
}

} // namespace
} // namespace relvo7::params::ui

namespace relvo7::params::ui {
namespace {

// The range message as a real message box: its focus change is not the end
// of the edit, and the refused text stays for the user to correct.
TEST_F(ParamsDialogTest, ARealMessageBoxKeepsTheRefusedEditOpen)
{
    // The range message goes through real QMessageBox windows here, answered by answerNextBox.
    MessageBoxPrompt boxes;
    ScopedPrompt scoped(boxes);
    QStringList shown;
    // Records the next modal box's text and clicks Ok, or the first button when the box has no Ok.
    auto answerNextBox = [&] {
        test::WhenModal<QMessageBox>([&](QMessageBox* box) {
            shown << box->text();
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->buttons().front()->click();
        });
    };
    CSettDevDlg dlg(21, false);
    dlg.show();
    // The window must be active so the box really takes focus away from the editor.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

    // Armed before typing, since the box opens while the edit is committed.
    answerNextBox();
    QLineEdit* still = typeValue(*dlg.grid(), 201, QStringLiteral("25"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->text(), QStringLiteral("25"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Wartość powinna znajdować się w przedziale od 0 do 20.")});
    // The item still holds its earlier 5.
    EXPECT_EQ(dlg.tree().findItem(201)->FormatProperty(), QStringLiteral("5"));

    // Corrected in the same editor: accepted.
    still->setText(QStringLiteral("10"));
    // Return commits the corrected text; the editor's closing is then polled.
    QTest::keyClick(still, Qt::Key_Return);
    QTRY_VERIFY(openEditor(*dlg.grid()) == nullptr);
    EXPECT_EQ(dlg.tree().findItem(201)->FormatProperty(), QStringLiteral("10"));
    // The accepted value brings no second box.
    EXPECT_EQ(shown.size(), 1);
}

} // namespace
} // namespace relvo7::params::ui
