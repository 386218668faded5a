#include "ParameterFile.h"

#include "FileDialogs.h"
#include "FileReplacement.h"
#include "ParameterTexts.h"
#include "Prompt.h"
#include "SaveFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace relvo7::params {

static const std::string kSection = "RELVO7config";

QString DefaultParameterFileName(const QDate& date)
{
    return QString::asprintf("%.4d%.2d%.2d", date.year(), date.month(), date.day());
}

std::string ComposeParameterFile(const ParameterTree& tree, std::string_view existing)
{
    ProfileText text(existing);
    tree.forEachItem([&](const CValueMinMaxSubProp& item) {
        if (item.kind() == ItemKind::Other)
            return;
        text.write(kSection, std::to_string(item.GetRegister()), std::to_string(item.registerValue()));
    });
    return text.bytes();
}

static QString fileMessage(const char16_t* text, const QString& path)
{
    return QString::fromUtf16(text).arg(QDir::toNativeSeparators(path));
}

bool SaveParameterFile(ParameterTree& tree, const QString& path, QString& error)
{
    // What the file holds now is kept around our section (a file that exists
    // but cannot be read is not overwritten blindly).
    std::string existing;
    QFile current(path);
    if (current.exists() && !QFileInfo(path).isDir()) {
        if (!current.open(QIODevice::ReadOnly)) {
            error = fileMessage(texts::kFileSaveFailedText, path).arg(current.errorString());
            return false;
        }
        if (current.size() > kMaxParameterFileBytes) {
            error = fileMessage(texts::kFileSaveFailedText, path).arg(QStringLiteral("> 1 MiB"));
            return false;
        }
        const QByteArray bytes = current.readAll();
        existing.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    const std::string text = ComposeParameterFile(tree, existing);

    // Beside the old file, then one rename: a crash or a full disk leaves the
    // old file whole; a read-only file is refused, not replaced.
    const std::string target = QFile::encodeName(path).toStdString();
    if (const int e = replaceFileContents(target, text)) {
        error = fileMessage(texts::kFileSaveFailedText, path)
                    .arg(QString::fromLocal8Bit(describeReplaceFailure(target, e).c_str()));
        return false;
    }
    tree.forEachItem([](CValueMinMaxSubProp& item) {
        if (item.kind() != ItemKind::Other)
            item.SetChanged(false, true);
    });
    return true;
}

bool ParseParameterFile(std::string_view bytes, const QString& nameForMessages, ProfileText& file, QString& error)
{
    if (static_cast<qint64>(bytes.size()) > kMaxParameterFileBytes) {
        error = fileMessage(texts::kFileTooLargeText, nameForMessages);
        return false;
    }
    ProfileText parsed(bytes);
    if (!parsed.hasSection(kSection)) {
        error = fileMessage(texts::kFileNotSettingsText, nameForMessages);
        return false;
    }
    file = std::move(parsed);
    return true;
}

bool ReadParameterFile(const QString& path, ProfileText& file, QString& error)
{
    QFile in(path);
    if (QFileInfo(path).isDir() || !in.open(QIODevice::ReadOnly)) {
        error = fileMessage(texts::kFileUnreadableText, path).arg(in.errorString());
        return false;
    }
    const QByteArray bytes = in.read(kMaxParameterFileBytes + 1);
    if (in.error() != QFileDevice::NoError) {
        error = fileMessage(texts::kFileUnreadableText, path).arg(in.errorString());
        return false;
    }
    return ParseParameterFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path, file,
                              error);
}

int32_t ReadFileValue(const ProfileText& file, int reg, int32_t fallback)
{
    const auto text = file.read(kSection, std::to_string(reg));
    if (!text || text->empty())
        return fallback;
    return LeadingInteger(QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())));
}

int ApplyParameterFile(ParameterTree& tree, const ProfileText& file)
{
    int changed = 0;
    tree.forEachItem([&](CValueMinMaxSubProp& item) {
        const int32_t current = item.kind() == ItemKind::Other ? 0 : item.registerValue();
        const int32_t loaded = ReadFileValue(file, item.GetRegister(), current);
        item.setRegisterValue(loaded);
        item.SetChanged(loaded != current, true);
        changed += loaded != current ? 1 : 0;
    });
    return changed;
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
    ApplyParameterFile(tree, file);
    prompt().inform(QString::fromUtf16(texts::kDialogTitle), QString::fromUtf16(texts::kLoadDoneText));
    return true;
}

} // namespace relvo7::params
