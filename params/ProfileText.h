#pragma once
// The text of an INI-style file handled by the rules of the Windows profile
// functions that .relvo7 files have always been written and read with: section
// and key names match without regard to (ASCII) case; a value is the text after
// the first "=" with blanks at both ends removed, at most 19 characters of it;
// writing replaces a present key's line in place, adds a missing key after the
// last entry of its section and a missing section at the end of the file, each
// line ended by CR LF, and leaves every other line byte for byte alone. The
// parameter file code (ParameterFile.h) and its fuzz target use it; it holds
// bytes, never touches the disk, and accepts any input.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace relvo7::params {

class ProfileText {
public:
    ProfileText() = default;
    explicit ProfileText(std::string_view bytes);

    bool hasSection(std::string_view section) const;
    // The value as GetPrivateProfileString with a 20-character buffer gives it,
    // or nothing when the section or the key is missing.
    std::optional<std::string> read(std::string_view section, std::string_view key) const;
    // As WritePrivateProfileString: "key=value" CR LF.
    void write(std::string_view section, std::string_view key, std::string_view value);
    // Removes every key line of the first section of that name (its header
    // and other lines stay), so the writes that follow give it afresh.
    void clearKeys(std::string_view section);

    std::string bytes() const;

    static constexpr size_t kValueChars = 19;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        std::string text;   // without the line break
        std::string ending; // "\r\n", "\n" or "" (last line without a break)
        LineKind kind = LineKind::Other;
        std::string name;   // section or key name, blanks trimmed, ASCII lower case
        uint32_t hash = 0;  // of name, so most lines are passed over without comparing texts
        bool blank = true;  // nothing but blanks
    };
    static Line makeLine(std::string text, std::string ending, bool first);
    // Index of the header line of the first section of that name, or -1.
    long findSection(std::string_view section) const;
    // Index of the key's line within the section that starts at header, or -1.
    long findKey(long header, std::string_view key) const;

    // Reads look keys up in an index of the first section of each name and
    // the first key of each name in it, built on the first read after a write.
    void buildIndex() const;

    std::vector<Line> m_lines;
    mutable bool m_indexed = false;
    mutable std::unordered_map<std::string, long> m_sectionIndex; // lowered section -> header line
    mutable std::unordered_map<std::string, long> m_keyIndex;     // lowered "section\nkey" -> line
};

} // namespace relvo7::params
