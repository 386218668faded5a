#include "ParameterFile.h"

#include "FileDialogs.h"
#include "FileReplacement.h"
#include "ParamCatalogue.h"
#include "ParameterTexts.h"
#include "Prompt.h"
#include "RegularFile.h"
#include "SaveFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace relvo7::params {

static const std::string kSection = "RELVO7config";

QString DefaultParameterFileName(const QDate& date)
{
    return QString::asprintf("%.4d%.2d%.2d", date.year(), date.month(), date.day());
}

std::string ComposeParameterFile(const ParameterTree& tree, std::string_view existing)
{
    ProfileText text(existing);
    // The section is written afresh: keys of another version (or of none)
    // would be read back into a tree of that version later.
    text.clearKeys(kSection);
    tree.forEachItem([&](const CValueMinMaxSubProp& item) {
        if (item.kind() == ItemKind::Other)
            return;
        text.write(kSection, std::to_string(item.GetRegister()), std::to_string(item.registerValue()));
    });
    return text.bytes();
}

// The path and the other values go in at once, so a "%2" in a file name is
// never taken for a place holder.
template <class... More>
static QString fileMessage(const char16_t* text, const QString& path, const More&... more)
{
    return QString::fromUtf16(text).arg(QDir::toNativeSeparators(path), more...);
}

const ParameterFileTexts& PanelParameterFileTexts()
{
    static const ParameterFileTexts texts{texts::kFileSaveFailedText, texts::kFileUnreadableText,
                                          texts::kFileNotSettingsText, texts::kFileTooLargeText};
    return texts;
}

bool SaveParameterFile(ParameterTree& tree, const QString& path, QString& error, const ParameterFileTexts& texts)
{
    // What the file holds now is kept around our section (a file that exists
    // but cannot be read is not overwritten blindly). Only a regular file is
    // read: opening a FIFO would wait for a writer for ever.
    std::string existing;
    const std::string target = QFile::encodeName(path).toStdString();
    if (const std::string problem = notRegularFileProblem(target); !problem.empty()) {
        error = fileMessage(texts.saveFailed, path, QString::fromStdString(problem));
        return false;
    }
    if (QFileInfo::exists(path)) {
        const RegularFileRead current = readRegularFile(target, kMaxParameterFileBytes);
        if (!current.ok()) {
            error = fileMessage(texts.saveFailed, path, QString::fromLocal8Bit(current.problem.c_str()));
            return false;
        }
        existing = current.bytes;
    }
    const std::string text = ComposeParameterFile(tree, existing);

    // Beside the old file, then one rename: a crash or a full disk leaves the
    // old file whole; a read-only file is refused, not replaced.
    if (const int e = replaceFileContents(target, text)) {
        error = fileMessage(texts.saveFailed, path, QString::fromLocal8Bit(describeReplaceFailure(target, e).c_str()));
        return false;
    }
    // Kept in the file, but the marks stay: the relay does not hold these values yet.
    tree.forEachItem([](CValueMinMaxSubProp& item) {
        if (item.kind() != ItemKind::Other)
            item.MarkSavedToFile();
    });
    return true;
}

bool ParseParameterFile(std::string_view bytes, const QString& nameForMessages, ProfileText& file, QString& error,
                        const ParameterFileTexts& texts)
{
    if (static_cast<qint64>(bytes.size()) > kMaxParameterFileBytes) {
        error = fileMessage(texts.tooLarge, nameForMessages);
        return false;
    }
    ProfileText parsed(bytes);
    if (!parsed.hasSection(kSection)) {
        error = fileMessage(texts.notSettings, nameForMessages);
        return false;
    }
    file = std::move(parsed);
    return true;
}

bool ReadParameterFile(const QString& path, ProfileText& file, QString& error, const ParameterFileTexts& texts)
{
    // One more byte than a parameter file may have: a larger file is told as too large.
    const RegularFileRead in = readRegularFile(QFile::encodeName(path).toStdString(), kMaxParameterFileBytes + 1);
    if (!in.ok()) {
        error = in.problem.starts_with("is larger than")
                    ? fileMessage(texts.tooLarge, path)
                    : fileMessage(texts.unreadable, path, QString::fromLocal8Bit(in.problem.c_str()));
        return false;
    }
    return ParseParameterFile(in.bytes, path, file, error, texts);
}

std::optional<std::string> FileValueText(const ProfileText& file, int reg)
{
    auto text = file.read(kSection, std::to_string(reg));
    if (!text || text->empty())
        return std::nullopt;
    return text;
}

std::optional<int32_t> FileValue(const ProfileText& file, int reg)
{
    const auto text = FileValueText(file, reg);
    if (!text)
        return std::nullopt;
    return TypedInteger(QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())));
}

ParameterFileCheck CheckParameterFile(const ParameterTree& tree, const ProfileText& file)
{
    ParameterFileCheck check;
    if (FileValueText(file, kVersionRegister))
        check.version = FileValue(file, kVersionRegister).value_or(-1);
    tree.forEachItem([&](const CValueMinMaxSubProp& item) {
        if (item.GetRegister() == kVersionRegister || item.kind() == ItemKind::Other)
            return;
        const auto text = FileValueText(file, item.GetRegister());
        if (!text)
            return;
        ++check.valuesForTree;
        const auto value = FileValue(file, item.GetRegister());
        if (!value || *value < item.minimum() || *value > item.maximum())
            check.refused.push_back({&item, *text, value});
    });
    return check;
}

int ApplyParameterFile(ParameterTree& tree, const ProfileText& file)
{
    int changed = 0;
    tree.forEachItem([&](CValueMinMaxSubProp& item) {
        // The version register tells which relay the tree is for, never a file.
        if (item.GetRegister() == kVersionRegister || item.kind() == ItemKind::Other)
            return;
        const auto loaded = FileValue(file, item.GetRegister());
        if (!loaded || *loaded < item.minimum() || *loaded > item.maximum())
            return; // not in the file, or refused: value and mark stay
        const int32_t current = item.registerValue();
        item.setRegisterValue(*loaded);
        // A value the file does not change keeps its mark: only the relay can
        // say it holds the value.
        if (*loaded != current)
            item.SetChanged(true, true);
        changed += *loaded != current ? 1 : 0;
    });
    return changed;
}

// One line for each value refused at load: "[170] tOP : ...: 85 (od 11 do 75)".
static QString refusedLines(const ParameterFileCheck& check)
{
    QStringList lines;
    for (const ParameterFileCheck::Refused& r : check.refused) {
        const CValueMinMaxSubProp& item = *r.item;
        if (!r.value) {
            lines << QString::fromUtf16(texts::kRefusedNotNumber)
                         .arg(item.displayedName(),
                              QString::fromLatin1(r.text.data(), static_cast<qsizetype>(r.text.size())));
            continue;
        }
        auto shown = [&](int32_t registerValue) {
            return item.kind() == ItemKind::OneDecimal ? QString::asprintf("%.1f", registerValue / 10.0)
                                                       : QString::number(registerValue);
        };
        lines << QString::fromUtf16(texts::kRefusedOutOfRange)
                     .arg(item.displayedName(), shown(*r.value), shown(item.minimum()), shown(item.maximum()));
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool SaveToFile(ParameterTree& tree, const QDate& today)
{
    FileDialogRequest request{QString(), DefaultParameterFileName(today) + QStringLiteral(".relvo7"),
                              QString::fromUtf16(texts::kFileFilter)};
    request.defaultSuffix = QStringLiteral("relvo7");
    const QString path = askSaveFileName(fileDialogs(), prompt(), request);
    if (path.isEmpty())
        return false;
    for (;;) {
        QString error;
        if (SaveParameterFile(tree, path, error)) {
            prompt().inform(QString::fromUtf16(texts::kDialogTitle), QString::fromUtf16(texts::kSaveDoneText));
            return true;
        }
        const PromptButton answer = prompt().ask({QString::fromUtf16(texts::kErrorCaption), error, PromptIcon::Error,
                                                  PromptCancel | PromptTryAgain, PromptTryAgain});
        if (answer != PromptTryAgain)
            return false; // the marks stay: nothing was kept
    }
}

bool LoadFromFile(ParameterTree& tree)
{
    const QString path =
        fileDialogs().openFileName({QString(), QString(), QString::fromUtf16(texts::kFileFilter)});
    if (path.isEmpty())
        return false;
    ProfileText file;
    QString error;
    if (!ReadParameterFile(path, file, error)) {
        prompt().error(error);
        return false;
    }
    const ParameterFileCheck check = CheckParameterFile(tree, file);
    const QString version = QString::number(tree.version());
    if (check.valuesForTree == 0) {
        prompt().error(fileMessage(texts::kFileNoParametersText, path, version));
        return false;
    }
    if (check.version && *check.version != static_cast<int64_t>(tree.version())) {
        // The version as the file writes it, a number or not.
        const std::string fileVersion = FileValueText(file, kVersionRegister).value_or("");
        const QString question =
            fileMessage(texts::kFileVersionQuestion, path, QString::fromLatin1(fileVersion.c_str()), version);
        if (prompt().ask({QString::fromUtf16(texts::kCaptionWarning), question, PromptIcon::Warning,
                          PromptYes | PromptNo, PromptNo}) != PromptYes)
            return false;
    }
    ApplyParameterFile(tree, file);
    if (check.refused.empty())
        prompt().inform(QString::fromUtf16(texts::kDialogTitle), QString::fromUtf16(texts::kLoadDoneText));
    else
        prompt().ask({QString::fromUtf16(texts::kCaptionWarning),
                      QString::fromUtf16(texts::kLoadRefusedText).arg(version, refusedLines(check)),
                      PromptIcon::Warning, PromptOk, PromptOk});
    return true;
}

} // namespace relvo7::params
