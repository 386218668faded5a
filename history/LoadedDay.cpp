#include "LoadedDay.h"

#include <sys/stat.h>

#include "BrowserTexts.h"
#include "DayFileReader.h"

namespace relvo7::history {

namespace {
// Identity of the file under a name: a new recording under the same name is another file.
uint64_t fileIdentity(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return (static_cast<uint64_t>(st.st_dev) << 40) ^ static_cast<uint64_t>(st.st_ino);
}
} // namespace

void LoadedDay::clear() {
    samples_.clear();
    samples_.shrink_to_fit();
    lines_.reset(nullptr);
    path_.clear();
    fileName_.clear();
}

OpenOutcome LoadedDay::open(Prompt& prompt, const std::string& path, const std::string& fileName,
                            uint32_t dataVersion) {
    clear();
    const uint64_t identity = fileIdentity(path);
    DayFileContents c = readDayFile(path, dataVersion);
    switch (c.layout.check) {
    case DayFileCheck::Ok: break;
    case DayFileCheck::CannotOpen: return OpenOutcome::CannotOpen;
    default:
        prompt.ask({QString::fromUtf8(kCaptionError),
                    QString::fromUtf8(kFilePrefix) + '"' + QString::fromStdString(fileName) + '"' +
                        QString::fromUtf8(kCorrupt),
                    PromptIcon::Warning, PromptOk, PromptOk});
        return OpenOutcome::Corrupt;
    }
    samples_ = std::move(c.records);
    lines_.reset(&samples_);
    path_ = path;
    fileName_ = fileName;
    date_ = c.layout.header.date;
    dataVersion_ = dataVersion;
    identity_ = identity;
    return OpenOutcome::Loaded;
}

bool LoadedDay::loadNew() {
    if (path_.empty() || fileIdentity(path_) != identity_) return false;
    DayFileContents c = readDayFileFrom(path_, dataVersion_, samples_.size());
    // Another day's recording under the same name (the recorder has moved on
    // at midnight) or a shorter file: what is loaded stays as it is.
    if (c.layout.check != DayFileCheck::Ok || !(c.layout.header.date == date_) || c.records.empty()) return false;
    samples_.insert(samples_.end(), c.records.begin(), c.records.end());
    lines_.reset(&samples_);
    return true;
}

} // namespace relvo7::history
