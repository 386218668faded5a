#include "ParameterFile.h"

#include "FileDialogs.h"
#include "ParameterTexts.h"
#include "Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The new bytes go to a temporary file beside the old one, reach the disk,
// and only then take the old file's name in one rename: whoever reads the file
// (or finds it after a crash or a full disk) gets the old bytes or the new ones.
static bool ReplaceFileContents(const QString& path, const std::string& bytes, QString& reason)
{
    const QFileInfo info(path);
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    QByteArray temp = QFile::encodeName(QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                                        QFileInfo(target).fileName() + QStringLiteral(".XXXXXX"));
    auto failWith = [&](int fd) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return false;
    };
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(targetName.constData(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0)
        return failWith(fd);
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failWith(fd);
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0)
        return failWith(fd);
    if (::close(fd) != 0)
        return failWith(-1);
    if (::rename(temp.constData(), targetName.constData()) != 0)
        return failWith(-1);
    return true;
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

    QString reason;
    if (!ReplaceFileContents(path, text, reason)) {
        error = fileMessage(texts::kFileSaveFailedText, path).arg(reason);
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

static QString withExtension(QString path)
{
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".relvo7");
    return path;
}

bool SaveToFile(ParameterTree& tree, const QDate& today)
{
    const QString path = withExtension(fileDialogs().saveFileName(
        {QString(), DefaultParameterFileName(today) + QStringLiteral(".relvo7"), QString::fromUtf16(texts::kFileFilter)}));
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
