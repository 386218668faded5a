// The final name of a save: the extension a name typed without one gets (from
// the filter picked), and the question before replacing a file that only the
// final name matches (the dialog asked about the name it returned, if at all).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "SaveFileName.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedPrompt.h"

namespace relvo7 {
namespace {

const QString kExportFilters = QStringLiteral("Pliki Excel (*.xls);;Skoroszyt Excel (*.xlsx);;Plik CSV (*.csv)");

TEST(SaveFileName, ExtensionOfAFilter) {
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Skoroszyt Excel (*.xlsx)", "xlsx"},
        {"Plik w formacie HTML (*.html)", "html"},
        {"Plik ustawień RELVO-7 (*.relvo7)", "relvo7"},
        {"*.csv", "csv"},
        {"Wszystkie pliki (*)", ""},
        {"Wszystkie pliki (*.*)", ""},
        {"Obrazy (*.png *.jpg)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filterExtension(QString::fromUtf8(c.filter)), QString::fromUtf8(c.extension)) << c.filter;
}

TEST(SaveFileName, ANameWithoutExtensionTakesThePickedFiltersOne) {
    const struct {
        const char *chosen, *filter, *suffix, *final;
    } cases[] = {
        {"/d/event_relvo", "Plik w formacie HTML (*.html)", "html", "/d/event_relvo.html"},
        {"/d/Table_1", "Skoroszyt Excel (*.xlsx)", "xls", "/d/Table_1.xlsx"}, // the picked type decides
        {"/d/Table_1", "Plik CSV (*.csv)", "xls", "/d/Table_1.csv"},
        {"/d/Table_1", "Wszystkie pliki (*)", "xls", "/d/Table_1.xls"},         // no extension in the filter
        {"/d/Table_1.xls", "Skoroszyt Excel (*.xlsx)", "xls", "/d/Table_1.xls"}, // typed extensions stay
        {"/d/a.b/Table", "Plik CSV (*.csv)", "xls", "/d/a.b/Table.csv"},        // a dot in the folder is no extension
        {"/d/ustawienia.", "Plik ustawień RELVO-7 (*.relvo7)", "relvo7", "/d/ustawienia."},
        {"/d/20260307", "", "relvo7", "/d/20260307.relvo7"},
        {"", "Plik CSV (*.csv)", "xls", ""},                                    // cancelled
    };
    for (const auto& c : cases)
        EXPECT_EQ(finalSaveName(QString::fromUtf8(c.chosen), QString::fromUtf8(c.filter), QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.final))
            << c.chosen << " / " << c.filter;
}

class AskSaveFileName : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QFile old(path("event_relvo.html"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString ask(const QString& filter = QStringLiteral("Plik w formacie HTML (*.html)"),
                const QString& suffix = QStringLiteral("html")) {
        FileDialogRequest request{QStringLiteral("Zapisz jako"), QStringLiteral("event_relvo.html"), filter};
        request.defaultSuffix = suffix;
        return askSaveFileName(dialogs, prompt, request);
    }

    QTemporaryDir dir;
    ScriptedFileDialogs dialogs;
    ScriptedPrompt prompt;
};

TEST_F(AskSaveFileName, AnExistingFileThatOnlyTheFinalNameMatchesIsAskedAbout) {
    dialogs.addFileAnswer(path("event_relvo"));
    prompt.addAnswer(PromptYes);
    EXPECT_EQ(ask(), path("event_relvo.html"));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, replaceQuestion(QStringLiteral("Zapisz jako"), path("event_relvo.html")).text);
    EXPECT_TRUE(prompt.shown()[0].text.contains(QDir::toNativeSeparators(path("event_relvo.html"))));
    EXPECT_EQ(prompt.shown()[0].defaultButton, PromptNo);
}

TEST_F(AskSaveFileName, NoShowsTheDialogAgainWithTheFinalName) {
    dialogs.addFileAnswer(path("event_relvo"));
    prompt.addAnswer(PromptNo);
    dialogs.addFileAnswer(path("other"));
    EXPECT_EQ(ask(), path("other.html"));
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1].file.directory, path("event_relvo.html"));
    EXPECT_EQ(prompt.shown().size(), 1) << "other.html does not exist: no question";

    // No, then the dialog cancelled: nothing chosen.
    dialogs.addFileAnswer(path("event_relvo"));
    prompt.addAnswer(PromptNo);
    EXPECT_TRUE(ask().isEmpty());
}

TEST_F(AskSaveFileName, ANameTheDialogReturnedWhole) {
    // The dialog asked about it itself (or it is new): no second question.
    dialogs.addFileAnswer(path("event_relvo.html"));
    EXPECT_EQ(ask(), path("event_relvo.html"));
    // The picked filter's extension, for a name that no file has yet.
    dialogs.addFileAnswer(path("Table_1"), QStringLiteral("Skoroszyt Excel (*.xlsx)"));
    EXPECT_EQ(ask(kExportFilters, QStringLiteral("xls")), path("Table_1.xlsx"));
    // Without a pick the first filter is the one in force.
    dialogs.addFileAnswer(path("Table_2"));
    EXPECT_EQ(ask(kExportFilters, QStringLiteral("xls")), path("Table_2.xls"));
    EXPECT_TRUE(prompt.shown().isEmpty());
    for (const auto& r : dialogs.shown()) EXPECT_FALSE(r.file.defaultSuffix.isEmpty());
}

} // namespace
} // namespace relvo7
