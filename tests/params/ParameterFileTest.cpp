// .relvo7 files: the profile rules, saving and loading the tree with its
// marks, and the three guards a user relies on (a save never half-written, a
// load that loads nothing is an error, the file keeps what else it holds).
#include "FileReplacement.h"
#include "ParameterFile.h"
#include "ParameterTexts.h"
#include "ScriptedFileDialogs.h"
#include "ScriptedPrompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace relvo7;
using namespace relvo7::params;

namespace {

std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Replaces the file's bytes exactly as given; a failed open records a fatal failure that returns
// from this helper only, so the calling test goes on.
void writeAll(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Each test gets its own temporary directory for its files, removed when the fixture ends, and a
// scripted prompt whose queued answers reply to questions and whose record of shown messages the
// tests inspect.
class ParameterFile : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    // Declared after prompt, so it is built after it and destroyed before it; the tests read
    // prompt.shown() after the code under test has run, so messages reach prompt while scope
    // lives.
    ScopedPrompt scope{prompt};
};

TEST(ProfileRules, ReadingMatchesWithoutCaseTrimsAndKeeps19Characters)
{
    // The text mixes a comment, a foreign section with the same key, padded keys, malformed lines,
    // a repeated key and a second section whose name differs only in case.
    const ProfileText text("; comment\r\n"
                           "[other]\r\n151=999\r\n"
                           "[relvo7CONFIG]\r\n"
                           "  151 =  250  \r\n"
                           "152=\r\n"
                           "153=abc\r\n"
                           "154\r\n"
                           "155=000000000000000001234\r\n"
                           "156=1=2\r\n"
                           "151=777\r\n"
                           "[RELVO7config]\r\n157=1\r\n"
                           "158=5"); // last line without a break
    // Each row gives what read returns as raw text and what FileValue makes of it as a number; raw
    // is nullopt when no key line matched.
    const struct {
        int reg;
        std::optional<std::string> raw;
        std::optional<int32_t> value; // FileValue
    } cases[] = {
        {151, "250", 250},                      // first key of the first matching section
        {152, "", std::nullopt},                // empty value: as if missing
        {153, "abc", std::nullopt},             // not a number, never 0
        {154, std::nullopt, std::nullopt},      // no "=": not a key
        {155, "0000000000000000012", 12},       // 19 characters only
        {156, "1=2", std::nullopt},             // after the first "=", and no number
        {157, std::nullopt, std::nullopt},      // a second section of the same name is not read
        {158, std::nullopt, std::nullopt},
        {200, std::nullopt, std::nullopt},
    };
    // For 155 the value has 21 characters, of which the first 19 are kept, "0000000000000000012",
    // so the number read is 12, not 1234.
    for (const auto& c : cases) {
        EXPECT_EQ(text.read("RELVO7config", std::to_string(c.reg)), c.raw) << c.reg;
        EXPECT_EQ(FileValue(text, c.reg), c.value) << c.reg;
    }
    // The foreign section keeps its own 151, so sections are matched by name without case and
    // their keys are never mixed.
    EXPECT_EQ(text.read("OTHER", "151"), std::optional<std::string>("999"));
}

TEST(ProfileRules, WritingReplacesInPlaceAppendsToTheSectionOrTheFile)
{
    // Rows cover an empty text getting a new section, a key rewritten where it stands, a new key
    // placed after the section's last key but before its blank line, LF or unterminated files
    // getting a CRLF section appended, and a padded key with a trailing comment rewritten whole.
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"", "RELVO7config", "150", "0", "[RELVO7config]\r\n150=0\r\n"},
        {"[a]\r\nx=1\r\n[RELVO7config]\r\n150=1\r\n151=2\r\n\r\n[b]\r\ny=2\r\n", "relvo7config", "150", "5",
         "[a]\r\nx=1\r\n[RELVO7config]\r\n150=5\r\n151=2\r\n\r\n[b]\r\ny=2\r\n"},
        {"[RELVO7config]\r\n150=1\r\n\r\n[b]\r\ny=2\r\n", "RELVO7config", "152", "7",
         "[RELVO7config]\r\n150=1\r\n152=7\r\n\r\n[b]\r\ny=2\r\n"},
        {"[a]\nx=1\n", "RELVO7config", "150", "-9", "[a]\nx=1\n[RELVO7config]\r\n150=-9\r\n"},
        {"[a]\r\nx=1", "RELVO7config", "150", "3", "[a]\r\nx=1\r\n[RELVO7config]\r\n150=3\r\n"},
        {"[RELVO7config]\r\n 150 = 1 ;old\r\n", "RELVO7config", "150", "2", "[RELVO7config]\r\n150=2\r\n"},
        {"[RELVO7config]", "RELVO7config", "150", "2", "[RELVO7config]\r\n150=2\r\n"},
    };
    // Each row writes one key into a fresh text and compares the whole byte string, so any stray
    // or missing line break fails.
    for (const auto& c : cases) {
        ProfileText text(c.before);
        text.write(c.section, c.key, c.value);
        EXPECT_EQ(text.bytes(), c.after) << c.before;
    }
    // Clearing a section's keys leaves its header, its other lines and the
    // other sections alone; the writes that follow fill it afresh.
    const struct {
        const char* before;
        const char* after;
    } cleared[] = {
        {"[a]\r\n150=1\r\n[RELVO7config]\r\n;c\r\n219=5\r\n150=1\r\n\r\n[b]\r\n219=2\r\n",
         "[a]\r\n150=1\r\n[RELVO7config]\r\n;c\r\n150=7\r\n\r\n[b]\r\n219=2\r\n"},
        {"[relvo7config]\r\n219=5", "[relvo7config]\r\n150=7\r\n"},
        {"[x]\r\n", "[x]\r\n[RELVO7config]\r\n150=7\r\n"},
    };
    // In the first row the section's 219 and 150 lines go but the ";c" line stays, and 150 is
    // written right after it; the last row has no such section, so the write appends one.
    for (const auto& c : cleared) {
        ProfileText text(c.before);
        text.clearKeys("RELVO7config");
        text.write("RELVO7config", "150", "7");
        EXPECT_EQ(text.bytes(), c.after) << c.before;
        // The section's 219 is gone, while [b] keeps its own 219 line.
        EXPECT_EQ(text.read("RELVO7config", "219"), std::nullopt);
    }

    // Bytes nobody writes stay as they were, odd endings and all.
    const std::string odd = "\xEF\xBB\xBFjunk\0line\r\r\n[x]\n\n";
    EXPECT_EQ(ProfileText(odd).bytes(), odd);
}

TEST_F(ParameterFile, FactorySaveHoldsEveryRegisterInTenthsAndKeepsTheMarks)
{
    // A version-21 tree at factory values, with 151 marked as if edited.
    ParameterTree tree = BuildParameterTree(21);
    tree.findItem(151)->SetChanged(true, false);
    EXPECT_TRUE(tree.HasUnsavedChanges());
    QString error;
    ASSERT_TRUE(SaveParameterFile(tree, path("f.relvo7"), error)) << error.toStdString();
    const std::string text = readAll(path("f.relvo7"));
    // The section header comes first, then registers in ascending order, each value a whole number
    // of tenths.
    EXPECT_TRUE(text.starts_with("[RELVO7config]\r\n150=0\r\n151=100\r\n152=0\r\n153=60\r\n154=0\r\n155=40\r\n156=100\r\n"));
    EXPECT_NE(text.find("\r\n217=21\r\n218=4\r\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("\r\n230=1\r\n"));
    // 82 line breaks are the header plus one line for each register from 150 to 230, 81 in all,
    // each ending in CRLF.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 82);
    EXPECT_FALSE(tree.HasUnsavedChanges()) << "after a save closing asks nothing";
    // The relay still holds its own value: the mark says so until a read or a write.
    EXPECT_TRUE(tree.findItem(151)->IsChanged());
    EXPECT_EQ(tree.changedCount(), 1);
    tree.findItem(151)->SetChanged(false, false); // what a read or a write of the relay does
    EXPECT_FALSE(tree.findItem(151)->IsChanged());
}

TEST_F(ParameterFile, LoadMarksExactlyWhatChangesAndLeavesWhatTheFileDoesNotHold)
{
    // For a version-12 tree: 150=0 matches the item's value, 151, 155, 194 and 201 differ, and 219
    // is a register this version lacks.
    writeAll(path("a.relvo7"), "[RELVO7config]\r\n150=0\r\n151=300\r\n155=57\r\n194=-9\r\n201=7\r\n219=9\r\n");
    ParameterTree tree = BuildParameterTree(12);
    tree.findItem(150)->SetChanged(true, false); // same value in the file: the mark stays (the relay may differ)
    tree.findItem(152)->setRegisterValue(40);    // an edit the file says nothing about
    tree.findItem(152)->SetChanged(true, false);
    ProfileText file;
    QString error;
    ASSERT_TRUE(ReadParameterFile(path("a.relvo7"), file, error));
    // The count is of items whose value the file changed: 151, 155, 194 and 201, so 4; 150 holds
    // the same value and 219 has no item.
    EXPECT_EQ(ApplyParameterFile(tree, file), 4);
    EXPECT_TRUE(tree.findItem(150)->IsChanged());
    tree.findItem(150)->SetChanged(false, false);
    EXPECT_EQ(tree.findItem(152)->value().integer, 40);
    EXPECT_TRUE(tree.findItem(152)->IsChanged()) << "a key the file lacks keeps its mark";
    tree.findItem(152)->SetChanged(false, false);
    EXPECT_EQ(tree.findItem(151)->value().integer, 300);
    // 155=57 is fifty-seven tenths, shown as 5.7.
    EXPECT_EQ(tree.findItem(155)->FormatProperty(), QStringLiteral("5.7"));
    EXPECT_EQ(tree.findItem(194)->FormatProperty(), QStringLiteral("-9"));
    EXPECT_EQ(tree.findItem(201)->value().integer, 7) << "loaded although edits go in steps of 5";
    for (int reg : {151, 155, 194, 201})
        EXPECT_TRUE(tree.findItem(reg)->IsChanged()) << reg;
    EXPECT_EQ(tree.findItem(219), nullptr);
    // Once the two marks set by hand are cleared, only the four loaded items remain marked.
    EXPECT_EQ(tree.changedCount(), 4);
}

// What a file brings is decided before anything changes: the version it was
// saved for, how many of this tree's keys it holds, and the values refused.
TEST_F(ParameterFile, ACheckBeforeLoadingFindsTheVersionTheKeysAndRefusedValues)
{
    // Rows check the version from key 217 (nullopt when absent, -1 when not a number),
    // valuesForTree counting keys this tree has other than 217, and refused items in register
    // order, not file order.
    const struct {
        const char* text;
        std::optional<int64_t> version;
        int values;
        std::vector<int> refused;
    } cases[] = {
        {"[RELVO7config]\r\n", std::nullopt, 0, {}},
        {"[RELVO7config]\r\n217=12\r\n219=5\r\n230=1\r\n", 12, 0, {}}, // nothing this version has
        {"[RELVO7config]\r\n217=21\r\n151=100\r\n170=85\r\n219=5\r\n", 21, 2, {170}},
        {"[RELVO7config]\r\n217=x\r\n155=4,5\r\n156=0\r\n151=19\r\n", -1, 3, {151, 155, 156}},
        {"[RELVO7config]\r\n152=630\r\n152=631\r\n194=-9\r\n201=7\r\n", std::nullopt, 3, {}},
    };
    // The duplicated 152 in the last row counts once, giving 3 with 194 and 201; in the fourth row
    // "4,5" is no number and 156=0 and 151=19 are refused too, listed as 151, 155, 156.
    for (const auto& c : cases) {
        const ParameterTree tree = BuildParameterTree(12);
        const ParameterFileCheck check = CheckParameterFile(tree, ProfileText(c.text));
        EXPECT_EQ(check.version, c.version) << c.text;
        EXPECT_EQ(check.valuesForTree, c.values) << c.text;
        std::vector<int> refused;
        for (const auto& r : check.refused)
            refused.push_back(r.item->GetRegister());
        EXPECT_EQ(refused, c.refused) << c.text;
    }
}

TEST_F(ParameterFile, AVersion21FileIntoAVersion12TreeAndAFileWithoutRegister230)
{
    // Values set in a version-21 tree are saved and read back, then applied to a version-12 tree.
    ParameterTree v21 = BuildParameterTree(21);
    v21.findItem(151)->setRegisterValue(250);
    v21.findItem(170)->setRegisterValue(85); // version 12 allows 11..75
    v21.findItem(171)->setRegisterValue(30);
    QString error;
    ASSERT_TRUE(SaveParameterFile(v21, path("v21.relvo7"), error));
    ProfileText file;
    ASSERT_TRUE(ReadParameterFile(path("v21.relvo7"), file, error));

    ParameterTree v12 = BuildParameterTree(12);
    v12.findItem(170)->setRegisterValue(40);
    v12.findItem(170)->SetChanged(true, false);
    int differing = 0; // the file's values that differ from what the version-12 items hold
    // 170 is left out because its 85 is refused, 217 because the version register is never taken;
    // the bool sum adds one for each other item whose saved value differs.
    v12.forEachItem([&](const CValueMinMaxSubProp& item) {
        const int reg = item.GetRegister();
        differing += reg != 170 && reg != 217 && v21.findItem(reg)->registerValue() != item.registerValue();
    });
    // ApplyParameterFile returns that same count, so each other differing value was taken.
    EXPECT_EQ(ApplyParameterFile(v12, file), differing);
    EXPECT_GE(differing, 2);
    EXPECT_EQ(v12.findItem(151)->value().integer, 250);
    EXPECT_EQ(v12.findItem(171)->value().integer, 30);
    EXPECT_EQ(v12.findItem(170)->value().integer, 40) << "refused: value and mark stay";
    EXPECT_TRUE(v12.findItem(170)->IsChanged());
    EXPECT_EQ(v12.findItem(217)->value().integer, 12) << "the version register never comes from a file";
    EXPECT_FALSE(v12.findItem(217)->IsChanged());
    // The one extra marked item is 170, which keeps the mark set by hand.
    EXPECT_EQ(v12.changedCount(), differing + 1);

    // A version-21 file without key 230: that item keeps its value 1 and stays unmarked, while
    // 150=1 differs and is marked.
    writeAll(path("no230.relvo7"), "[RELVO7config]\r\n150=1\r\n");
    ParameterTree other = BuildParameterTree(21);
    ASSERT_TRUE(ReadParameterFile(path("no230.relvo7"), file, error));
    ApplyParameterFile(other, file);
    EXPECT_EQ(other.findItem(230)->value().integer, 1);
    EXPECT_FALSE(other.findItem(230)->IsChanged());
    EXPECT_TRUE(other.findItem(150)->IsChanged());
}

TEST_F(ParameterFile, SavingKeepsOtherSectionsAndLines)
{
    const std::string before = "; commissioning of pump 3\r\n[site]\r\nname=P3\r\n\r\n[RELVO7config]\r\n151=1\r\n";
    writeAll(path("k.relvo7"), before);
    ParameterTree tree = BuildParameterTree(12);
    QString error;
    ASSERT_TRUE(SaveParameterFile(tree, path("k.relvo7"), error));
    const std::string after = readAll(path("k.relvo7"));
    // The saved bytes equal ComposeParameterFile over the old bytes; the comment line and [site]
    // stay first and the section's keys are rewritten after its header.
    EXPECT_EQ(after, ComposeParameterFile(tree, before));
    EXPECT_TRUE(after.starts_with("; commissioning of pump 3\r\n[site]\r\nname=P3\r\n\r\n[RELVO7config]\r\n150=0\r\n151=100\r\n152=0\r\n"));
    // A version-12 section ends at 218, with no 219 or 230 key.
    EXPECT_TRUE(after.ends_with("218=4\r\n"));
}

// Saving version 12 over a version-21 file leaves no key of version 21
// behind, so a later load into a version-21 tree takes nothing stale.
TEST_F(ParameterFile, ASaveWritesTheSectionAfreshForTheVersionSaved)
{
    ParameterTree v21 = BuildParameterTree(21);
    // 219 and 230 get non-factory values so a stale copy left in the file would show on the later
    // load.
    v21.findItem(219)->setRegisterValue(1);
    v21.findItem(230)->setRegisterValue(0);
    QString error;
    ASSERT_TRUE(SaveParameterFile(v21, path("over.relvo7"), error));
    // The saved file is wrapped in a section before and one after; the trailing [notes] also holds
    // 219, which must survive and must not be read as a parameter.
    writeAll(path("over.relvo7"), "[site]\r\nname=P3\r\n" + readAll(path("over.relvo7")) + "[notes]\r\n219=x\r\n");

    ParameterTree v12 = BuildParameterTree(12);
    ASSERT_TRUE(SaveParameterFile(v12, path("over.relvo7"), error));
    const std::string after = readAll(path("over.relvo7"));
    // The version-12 section replaces the version-21 one where it stood, equal byte for byte to a
    // fresh compose, while [site] and [notes] stay.
    EXPECT_EQ(after, "[site]\r\nname=P3\r\n" + ComposeParameterFile(v12, "") + "[notes]\r\n219=x\r\n");
    EXPECT_NE(after.find("\r\n217=12\r\n218=4\r\n[notes]"), std::string::npos);

    ParameterTree again = BuildParameterTree(21);
    ProfileText file;
    ASSERT_TRUE(ReadParameterFile(path("over.relvo7"), file, error));
    ApplyParameterFile(again, file);
    EXPECT_EQ(again.findItem(219)->registerValue(), 5) << "the factory value: the file no longer holds 219";
    // 230 is gone from the file as well, so the tree keeps its factory 1, unmarked.
    EXPECT_EQ(again.findItem(230)->registerValue(), 1);
    EXPECT_FALSE(again.findItem(230)->IsChanged());
}

// The file is replaced by a rename: a reader (or a crash) sees the old bytes
// or the new ones, never a mixture; a failed write leaves the old file whole.
TEST_F(ParameterFile, ASaveNeverLeavesAHalfWrittenFile)
{
    const std::string before = "[site]\r\nname=P3\r\n[RELVO7config]\r\n151=1\r\n";
    writeAll(path("s.relvo7"), before);
    // A hard link named "old" shares the file's data; had the save rewritten the file in place,
    // "old" would show the new bytes, while after a rename it keeps the old ones.
    ASSERT_EQ(::link(path("s.relvo7").toLocal8Bit().constData(), path("old").toLocal8Bit().constData()), 0);
    ParameterTree tree = BuildParameterTree(55);
    QString error;
    ASSERT_TRUE(SaveParameterFile(tree, path("s.relvo7"), error));
    EXPECT_EQ(readAll(path("old")), before) << "the old file is never rewritten in place";
    EXPECT_EQ(readAll(path("s.relvo7")), ComposeParameterFile(tree, before));

    // A write that runs out of room half-way (files limited to 200 bytes here).
    writeAll(path("s.relvo7"), before);
    tree.findItem(151)->SetChanged(true, false);
    // Going over the file-size limit raises SIGXFSZ, which by default ends the process; ignored,
    // the over-limit write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 200;
    // Only the soft limit is lowered, to 200 bytes, below the composed file with its line for each
    // register, so writing the new content fails midway.
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = SaveParameterFile(tree, path("s.relvo7"), error);
    // The limit is restored right after the save and before any check, so later writes, test
    // output included, are not cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("Nie można zapisać pliku ustawień"))) << error.toStdString();
    EXPECT_EQ(readAll(path("s.relvo7")), before);
    EXPECT_TRUE(tree.findItem(151)->IsChanged()) << "nothing was kept, so the mark stays";
    // Only s.relvo7 and the hard link remain; hidden files are counted too, so a leftover
    // temporary file of any name would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

// A read-only file is refused, not replaced by the rename (root included: the
// permission bits decide), with a message that says why.
TEST_F(ParameterFile, AReadOnlyFileIsRefusedWithAClearMessage)
{
    const std::string before = "[RELVO7config]\r\n151=1\r\n";
    writeAll(path("ro.relvo7"), before);
    ::chmod(path("ro.relvo7").toLocal8Bit().constData(), 0444);
    ParameterTree tree = BuildParameterTree(55);
    tree.findItem(151)->SetChanged(true, false);
    QString error;
    EXPECT_FALSE(SaveParameterFile(tree, path("ro.relvo7"), error));
    // The message is the save-failure text with the path in native separators as first argument
    // and the read-only reason as second.
    EXPECT_EQ(error, QString::fromUtf16(texts::kFileSaveFailedText)
                         .arg(QDir::toNativeSeparators(path("ro.relvo7")), QString::fromUtf8(kReadOnlyTargetText)));
    EXPECT_EQ(readAll(path("ro.relvo7")), before);
    // 151 keeps its mark since nothing was saved.
    EXPECT_TRUE(tree.findItem(151)->IsChanged());
}

// "chosen" typed while chosen.relvo7 exists: the file written is asked about
// first; No keeps it.
TEST_F(ParameterFile, ANameTypedWithoutExtensionAsksBeforeReplacing)
{
    writeAll(path("chosen.relvo7"), "[RELVO7config]\r\n151=1\r\n");
    ScriptedFileDialogs dialogs;
    setFileDialogs(&dialogs);
    ParameterTree tree = BuildParameterTree(55);
    // The one queued file answer serves the first dialog; the second, shown after No, finds none
    // left and counts as cancelled, so SaveToFile returns false.
    dialogs.addFileAnswer(path("chosen"));
    prompt.addAnswer(PromptNo); // the dialog shown again is cancelled
    EXPECT_FALSE(SaveToFile(tree, QDate(2026, 3, 7)));
    setFileDialogs(nullptr);
    ASSERT_EQ(prompt.shown().size(), 1);
    // The question names the full path with the extension added, the file that would be written.
    EXPECT_TRUE(prompt.shown()[0].text.contains(QDir::toNativeSeparators(path("chosen.relvo7"))));
    EXPECT_EQ(readAll(path("chosen.relvo7")), "[RELVO7config]\r\n151=1\r\n");
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[0].file.defaultSuffix, QStringLiteral("relvo7"));
}

// A load that cannot load anything says so and changes nothing.
TEST_F(ParameterFile, UnreadableOrForeignFilesAreErrorsAndChangeNothing)
{
    // Each file fails in its own way: a section name that does not match, no bytes at all, a size
    // over the limit by its header, then a directory and a missing path.
    writeAll(path("nosection.relvo7"), "[relvo7]\r\n150=1\r\n");
    writeAll(path("empty.relvo7"), "");
    writeAll(path("big.relvo7"), "[RELVO7config]\r\n150=1\r\n" + std::string(kMaxParameterFileBytes, ';'));
    QDir(dir.path()).mkdir(QStringLiteral("folder.relvo7"));
    const struct {
        const char* name;
        const char16_t* text;
    } cases[] = {
        {"missing.relvo7", texts::kFileUnreadableText}, {"folder.relvo7", texts::kFileUnreadableText},
        {"nosection.relvo7", texts::kFileNotSettingsText}, {"empty.relvo7", texts::kFileNotSettingsText},
        {"big.relvo7", texts::kFileTooLargeText},
    };
    // Each case starts with a cleared prompt, fresh dialogs answering with the path, and a tree
    // with 151 edited and marked, so any change from a failed load shows.
    for (const auto& c : cases) {
        prompt.clear();
        ScriptedFileDialogs dialogs;
        setFileDialogs(&dialogs);
        dialogs.addFileAnswer(path(c.name));
        ParameterTree tree = BuildParameterTree(21);
        tree.findItem(151)->setRegisterValue(300);
        tree.findItem(151)->SetChanged(true, false);
        EXPECT_FALSE(LoadFromFile(tree)) << c.name;
        setFileDialogs(nullptr);
        EXPECT_EQ(tree.findItem(151)->value().integer, 300) << c.name;
        EXPECT_TRUE(tree.findItem(151)->IsChanged()) << c.name;
        // The oversized file holds 150=1; 150 staying unmarked shows nothing was applied from it.
        EXPECT_FALSE(tree.findItem(150)->IsChanged()) << c.name;
        ASSERT_EQ(prompt.shown().size(), 1) << c.name;
        EXPECT_EQ(prompt.shown()[0].caption, QString::fromUtf8("Błąd"));
        // section(...,0,0) keeps the message text before its first "%1", the part that does not
        // depend on the path.
        const QString expectedStart = QString::fromUtf16(c.text).section(QStringLiteral("%1"), 0, 0);
        EXPECT_TRUE(prompt.shown()[0].text.startsWith(expectedStart)) << prompt.shown()[0].text.toStdString();
        EXPECT_TRUE(prompt.shown()[0].text.contains(path(c.name))) << c.name;
    }
}

// "Wczytaj z pliku" with files that bring nothing, another version's file
// and values this version refuses.
TEST_F(ParameterFile, TheLoadButtonRefusesEmptyFilesAsksAboutAnotherVersionAndNamesRefusedValues)
{
    ScriptedFileDialogs dialogs;
    setFileDialogs(&dialogs);
    // Builds a version-12 tree whose only change is 151 set to 300 and marked.
    auto editedTree = [] {
        ParameterTree tree = BuildParameterTree(12);
        tree.findItem(151)->setRegisterValue(300);
        tree.findItem(151)->SetChanged(true, false);
        return tree;
    };
    // Checks that a load left the edited tree as built: value, mark and a single marked item.
    auto unchanged = [](ParameterTree& tree) {
        EXPECT_EQ(tree.findItem(151)->value().integer, 300);
        EXPECT_TRUE(tree.findItem(151)->IsChanged());
        EXPECT_EQ(tree.changedCount(), 1);
    };

    // Only the section header, or only keys version 12 does not have: a failed load.
    for (const char* text : {"[RELVO7config]\r\n", "[RELVO7config]\r\n217=21\r\n219=5\r\n230=0\r\n"}) {
        prompt.clear();
        writeAll(path("nothing.relvo7"), text);
        dialogs.addFileAnswer(path("nothing.relvo7"));
        ParameterTree tree = editedTree();
        EXPECT_FALSE(LoadFromFile(tree)) << text;
        unchanged(tree);
        ASSERT_EQ(prompt.shown().size(), 1);
        EXPECT_EQ(prompt.shown()[0].caption, QString::fromUtf8("Błąd"));
        EXPECT_EQ(prompt.shown()[0].text,
                  QString::fromUtf8("Plik \"%1\" nie zawiera żadnego parametru wersji 12.\r\nParametry panelu "
                                    "pozostały bez zmian.")
                      .arg(path("nothing.relvo7")));
    }

    // A version-21 file: asked first, naming both versions; No changes nothing.
    writeAll(path("v21.relvo7"), "[RELVO7config]\r\n151=250\r\n152=40\r\n170=85\r\n217=21\r\n230=0\r\n");
    prompt.clear();
    // No is queued for the version question, so the load stops before applying anything.
    prompt.addAnswer(PromptNo);
    dialogs.addFileAnswer(path("v21.relvo7"));
    ParameterTree declined = editedTree();
    EXPECT_FALSE(LoadFromFile(declined));
    unchanged(declined);
    ASSERT_EQ(prompt.shown().size(), 1);
    const PromptRequest question = prompt.shown()[0];
    EXPECT_EQ(question.caption, QStringLiteral("Uwaga"));
    // Both answers are offered, with No as the default.
    EXPECT_EQ(question.buttons, unsigned(PromptYes | PromptNo));
    EXPECT_EQ(question.defaultButton, PromptNo);
    EXPECT_TRUE(question.text.startsWith(
        QString::fromUtf8("Plik \"%1\" zapisano dla wersji oprogramowania 21, a parametry są ustawiane dla wersji 12.")
            .arg(path("v21.relvo7"))))
        << question.text.toStdString();

    // Yes: this version's keys are taken, 217 is not, 170=85 is refused by name.
    prompt.clear();
    prompt.addAnswer(PromptYes);
    dialogs.addFileAnswer(path("v21.relvo7"));
    ParameterTree loaded = editedTree();
    EXPECT_TRUE(LoadFromFile(loaded));
    EXPECT_EQ(loaded.findItem(151)->value().integer, 250);
    EXPECT_EQ(loaded.findItem(152)->value().integer, 40);
    // 170 keeps the value the tree was built with and stays unmarked, since 85 lies outside
    // 11..75.
    EXPECT_EQ(loaded.findItem(170)->value().integer, 20);
    EXPECT_FALSE(loaded.findItem(170)->IsChanged());
    // 217 stays 12 although the file holds 21.
    EXPECT_EQ(loaded.findItem(217)->value().integer, 12);
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[1].caption, QStringLiteral("Uwaga"));
    EXPECT_EQ(prompt.shown()[1].icon, PromptIcon::Warning);
    // After loading, a second message lists each refused item with register, name, value and
    // allowed range.
    EXPECT_EQ(prompt.shown()[1].text,
              QString::fromUtf8("Pobieranie pliku ustawień zakończone. Nie wczytano wartości, których wersja 12 nie "
                                "dopuszcza:\r\n[170] i=S : Nastawa zadziałania [%]: 85 (dozwolone od 11 do 75)"));

    // The same version asks nothing; a file holds tenths, so "4,5" there is no number.
    writeAll(path("v12.relvo7"), "[RELVO7config]\r\n217=12\r\n155=4,5\r\n156=25\r\n");
    prompt.clear();
    dialogs.addFileAnswer(path("v12.relvo7"));
    ParameterTree same = editedTree();
    // Same version, so no question; 156=25 is read as 2.5, and 155 keeps 4.0 because "4,5" is not
    // a number.
    EXPECT_TRUE(LoadFromFile(same));
    EXPECT_EQ(same.findItem(156)->FormatProperty(), QStringLiteral("2.5"));
    EXPECT_EQ(same.findItem(155)->FormatProperty(), QStringLiteral("4.0"));
    // The only message is the warning about the refused value, ending with the item and the text
    // that could not be read.
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("Uwaga"));
    EXPECT_TRUE(prompt.shown()[0].text.endsWith(QString::fromUtf8(
        "[155] i^S : Nastawa zadziałania zabezpieczenia nadprądowego, krotność: \"4,5\" nie jest liczbą")))
        << prompt.shown()[0].text.toStdString();
    setFileDialogs(nullptr);
}

TEST_F(ParameterFile, TheDialogButtonsProposeTodayAndReportTheEnd)
{
    ScriptedFileDialogs dialogs;
    setFileDialogs(&dialogs);
    ParameterTree tree = BuildParameterTree(55);

    // No file answer is queued, so the dialog counts as cancelled and no message is shown.
    EXPECT_FALSE(SaveToFile(tree, QDate(2026, 3, 7))); // cancelled: nothing
    ASSERT_EQ(dialogs.shown().size(), 1);
    // The proposed name, passed in the directory field, is built from the date given to
    // SaveToFile.
    EXPECT_EQ(dialogs.shown()[0].file.directory, QStringLiteral("20260307.relvo7"));
    EXPECT_EQ(dialogs.shown()[0].file.filter, QString::fromUtf8("Plik ustawień RELVO-7 (*.relvo7)"));
    EXPECT_TRUE(prompt.shown().isEmpty());

    dialogs.addFileAnswer(path("chosen")); // typed without the extension
    tree.findItem(152)->setRegisterValue(40);
    tree.findItem(152)->SetChanged(true, false);
    // Typed without the extension, "chosen" is saved as chosen.relvo7 and success is reported
    // once.
    EXPECT_TRUE(SaveToFile(tree, QDate(2026, 3, 7)));
    EXPECT_TRUE(QFile::exists(path("chosen.relvo7")));
    ASSERT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf16(texts::kSaveDoneText));
    EXPECT_EQ(prompt.shown()[0].caption, QStringLiteral("Parametry RELVO-7"));

    // Saving into a folder that does not exist: Try Again, then Cancel; no success message.
    prompt.clear();
    prompt.addAnswer(PromptTryAgain);
    prompt.addAnswer(PromptCancel);
    // The directory does not exist, so the save fails; the answers retry once then cancel, two
    // prompts in all, and the mark on 152 stays.
    dialogs.addFileAnswer(path("nowhere/x.relvo7"));
    tree.findItem(152)->SetChanged(true, false);
    // The date argument is left to its default here.
    EXPECT_FALSE(SaveToFile(tree));
    ASSERT_EQ(prompt.shown().size(), 2);
    EXPECT_EQ(prompt.shown()[0].buttons, unsigned(PromptCancel | PromptTryAgain));
    EXPECT_EQ(prompt.shown()[0].defaultButton, PromptTryAgain);
    EXPECT_TRUE(tree.findItem(152)->IsChanged());

    prompt.clear();
    ParameterTree other = BuildParameterTree(55);
    dialogs.addFileAnswer(path("chosen.relvo7"));
    // A fresh tree loads the file saved above; 152's 40 differs from the fresh value, so it is
    // taken and marked.
    EXPECT_TRUE(LoadFromFile(other));
    EXPECT_EQ(other.findItem(152)->value().integer, 40);
    EXPECT_TRUE(other.findItem(152)->IsChanged());
    ASSERT_EQ(prompt.shown().size(), 1);
    // Success is reported once, with the load-done text.
    EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf16(texts::kLoadDoneText));
    setFileDialogs(nullptr);
}

} // namespace
