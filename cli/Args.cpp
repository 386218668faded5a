/*
 * Splits a verb's words into positional words, options with values and flags, then answers lookups
 * and range-checked integer conversions over the result. parse walks the words once and fills the
 * maps; value and values only read them, and integer goes through parseInteger, so every
 * conversion error becomes a UsageError that names the option.
 */
#include "Args.h"

#include <cerrno>
#include <cstdlib>

namespace relvo7::cli {

Args Args::parse(const std::vector<std::string>& words, const std::set<std::string>& valueOptions,
                 const std::set<std::string>& flagOptions) {
    Args args;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Only a word starting with "--" is treated as an option, so "-" and a negative number
        // such as "-5" are positional; a bare "--" goes on as an option and is unknown unless it
        // is listed.
        if (word.size() < 2 || word.rfind("--", 0) != 0) {
            args.positional_.push_back(word);
            continue;
        }
        std::string name = word;
        std::optional<std::string> inlineValue;
        // "--baud=9600" splits at the first '=' into the name "--baud" and the value "9600"; a
        // flag written with '=' falls through to the unknown-option error.
        if (auto eq = word.find('='); eq != std::string::npos) {
            name = word.substr(0, eq);
            inlineValue = word.substr(eq + 1);
        }
        if (valueOptions.count(name)) {
            if (inlineValue) {
                args.values_[name] = *inlineValue;
            } else if (i + 1 < words.size()) {
                // The next word is taken as the value even when it starts with "--", and i is
                // advanced past it.
                args.values_[name] = words[++i];
            } else {
                throw UsageError(name + " needs a value");
            }
            // values_ keeps the last value and repeated_ keeps them all in order: "--relay A
            // --relay B" gives value "B" and values {"A", "B"}.
            args.repeated_[name].push_back(args.values_[name]);
        } else if (flagOptions.count(name) && !inlineValue) {
            args.flags_.insert(name);
        } else {
            throw UsageError("unknown option " + word);
        }
    }
    return args;
}

std::optional<std::string> Args::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> Args::values(const std::string& name) const {
    auto it = repeated_.find(name);
    return it == repeated_.end() ? std::vector<std::string>{} : it->second;
}

long Args::parseInteger(const std::string& text, const std::string& what, long min, long max) {
    errno = 0;
    char* end = nullptr;
    // Only a 0x or 0X prefix selects base 16; "010" stays decimal 10, and "-0x10" is read in base
    // 10 and fails at the 'x'.
    const int base = (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) ? 16 : 10;
    long v = std::strtol(text.c_str(), &end, base);
    // The empty check is needed because strtol("") returns 0 with end at the terminator; errno
    // catches overflow of long, and *end catches trailing text such as "12a".
    if (text.empty() || errno != 0 || *end != '\0' || v < min || v > max)
        throw UsageError(what + " must be a number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not '" + text + "'");
    return v;
}

long Args::integer(const std::string& option, long fallback, long min, long max, const std::string& what) const {
    auto v = value(option);
    // The fallback is returned without checking it against min and max.
    return v ? parseInteger(*v, what.empty() ? option : what, min, max) : fallback;
}

} // namespace relvo7::cli
