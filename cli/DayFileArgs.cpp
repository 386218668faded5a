/*
 * Turns a verb's --from/--to options and FILE or FOLDER words into the list of day files to work
 * on. Both dates are parsed and compared before any path is touched. Each word is then expanded,
 * with a folder replaced by its day files through dayFilesInFolder, and the list is narrowed by
 * selectDayFiles only when at least one date was given.
 */
#include "DayFileArgs.h"

#include <sys/stat.h>

namespace relvo7::cli {

namespace {

// An absent option gives nullopt; a present value that parseDayDate rejects throws, naming both
// the verb and the option.
std::optional<DayDate> dateOption(const Args& args, const char* option, const char* verb) {
    const auto text = args.value(option);
    if (!text) return std::nullopt;
    DayDate date;
    if (!parseDayDate(*text, date))
        throw UsageError(std::string(verb) + ": " + option + " needs a date as YYYY-MM-DD or DD.MM.YYYY, not '" +
                         *text + "'");
    return date;
}

// stat follows symbolic links, so a link to a folder counts as a folder; a path that does not
// exist is not a folder and is kept as a file name.
bool isFolder(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

DayFileArgs dayFileArgs(const Args& args, const char* verb, uint32_t dataVersion) {
    DayFileArgs out;
    out.range.from = dateOption(args, "--from", verb);
    out.range.to = dateOption(args, "--to", verb);
    // Equal dates pass, giving a one-day range.
    if (out.range.from && out.range.to && dayNumber(*out.range.to) < dayNumber(*out.range.from))
        throw UsageError(std::string(verb) + ": --to " + dayDateText(*out.range.to) + " is before --from " +
                         dayDateText(*out.range.from));
    if (args.positional().empty()) throw UsageError(std::string(verb) + " needs a FILE or a FOLDER");
    std::vector<std::string> named;
    for (const std::string& word : args.positional()) {
        if (!isFolder(word)) {
            named.push_back(word);
            continue;
        }
        out.anyFolder = true;
        if (!dayFilesInFolder(word, named)) throw UsageError(std::string(verb) + ": the folder " + word + " cannot be read");
    }
    // With neither date given, every named file passes through unfiltered.
    out.paths = out.range.from || out.range.to ? selectDayFiles(named, out.range, dataVersion) : named;
    return out;
}

std::string rangeText(const DayRange& range) {
    if (range.from && range.to) return dayDateText(*range.from) + " to " + dayDateText(*range.to);
    if (range.from) return "from " + dayDateText(*range.from);
    if (range.to) return "up to " + dayDateText(*range.to);
    return "";
}

} // namespace relvo7::cli
