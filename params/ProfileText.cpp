/*
 * Splits a file's bytes into lines that each keep their own ending, and classifies each line as a
 * section header, a key or other text. bytes() joins text and ending again, so lines that are
 * never written come back unchanged. Writes look sections and keys up by scanning the lines,
 * comparing a hash first and then the lowered name. Reads use a map built lazily from the first
 * section of each name. Every write or clearKeys drops that map.
 */
#include "ProfileText.h"

#include <algorithm>

namespace relvo7::params {

// Line feeds never reach here because lines are already split. A CR left inside a line and a
// trailing 0x1A byte both trim away as blanks.
static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

static std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Only ASCII letters are folded, so non-ASCII letters in names match only in the same case.
static std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The hash only filters; a hash match is still confirmed by comparing the names.
static uint32_t nameHash(std::string_view lowerName)
{
    uint32_t h = 2166136261u;
    for (char c : lowerName)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

// "[name]" (blanks allowed around the name and before the bracket): the name.
static std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // The last ']' closes the name and text after it is ignored, so "[ Params ]x" gives "Params".
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// "key=value": the key, when the line has an "=".
static std::optional<std::string_view> keyName(std::string_view line)
{
    const size_t eq = line.find('=');
    // A bracketed line containing "=", such as "[a=b]", counts as a section, not a key.
    if (eq == std::string_view::npos || sectionName(line))
        return std::nullopt;
    return trim(line.substr(0, eq));
}

ProfileText::Line ProfileText::makeLine(std::string text, std::string ending, bool first)
{
    Line line;
    line.text = std::move(text);
    line.ending = std::move(ending);
    std::string_view view = line.text;
    // The byte-order mark is skipped only for classification. The text keeps it, so bytes() writes
    // it back.
    if (first && view.substr(0, 3) == "\xEF\xBB\xBF")
        view.remove_prefix(3); // a UTF-8 mark some editors put first
    line.blank = trim(view).empty();
    if (const auto section = sectionName(view)) {
        line.kind = LineKind::Section;
        line.name = lowered(*section);
        line.hash = nameHash(line.name);
    } else if (const auto key = keyName(view)) {
        line.kind = LineKind::Key;
        line.name = lowered(*key);
        line.hash = nameHash(line.name);
    }
    return line;
}

ProfileText::ProfileText(std::string_view bytes)
{
    size_t start = 0;
    // A CR directly before the LF goes into the ending; a lone CR stays in the text. Empty input
    // gives no lines, and a final LF adds no empty last line.
    while (start < bytes.size()) {
        const size_t nl = bytes.find('\n', start);
        if (nl == std::string_view::npos) {
            m_lines.push_back(makeLine(std::string(bytes.substr(start)), "", m_lines.empty()));
            break;
        }
        std::string_view text = bytes.substr(start, nl - start);
        std::string ending = "\n";
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            ending = "\r\n";
        }
        m_lines.push_back(makeLine(std::string(text), ending, m_lines.empty()));
        start = nl + 1;
    }
}

long ProfileText::findSection(std::string_view section) const
{
    const std::string name = lowered(section);
    const uint32_t hash = nameHash(name);
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == LineKind::Section && m_lines[i].hash == hash && m_lines[i].name == name)
            return static_cast<long>(i);
    return -1;
}

long ProfileText::findKey(long header, std::string_view key) const
{
    const std::string name = lowered(key);
    const uint32_t hash = nameHash(name);
    // The scan stops at the next header, so a later section of the same name is not searched.
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section)
            break;
        if (m_lines[i].kind == LineKind::Key && m_lines[i].hash == hash && m_lines[i].name == name)
            return static_cast<long>(i);
    }
    return -1;
}

void ProfileText::buildIndex() const
{
    m_sectionIndex.clear();
    m_keyIndex.clear();
    std::string section;
    bool firstOfItsName = false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Section) {
            section = line.name;
            // For a repeated section name, emplace returns false, so its keys stay out of the
            // index. Reads therefore see only the first section, the same one write changes.
            // emplace on a key likewise keeps the first key of each name.
            firstOfItsName = m_sectionIndex.emplace(section, static_cast<long>(i)).second;
        } else if (line.kind == LineKind::Key && firstOfItsName) {
            // No line contains a LF, so the '\n' separator keeps "section\nkey" unambiguous.
            m_keyIndex.emplace(section + '\n' + line.name, static_cast<long>(i));
        }
    }
    m_indexed = true;
}

bool ProfileText::hasSection(std::string_view section) const
{
    if (!m_indexed)
        buildIndex();
    return m_sectionIndex.count(lowered(section)) != 0;
}

std::optional<std::string> ProfileText::read(std::string_view section, std::string_view key) const
{
    if (!m_indexed)
        buildIndex();
    const auto found = m_keyIndex.find(lowered(section) + '\n' + lowered(key));
    if (found == m_keyIndex.end())
        return std::nullopt;
    const std::string_view text = m_lines[static_cast<size_t>(found->second)].text;
    // Indexed key lines always contain "=". The value is trimmed, then cut to 19 characters, so "
    // 1234  " reads as "1234".
    const std::string_view value = trim(text.substr(text.find('=') + 1));
    return std::string(value.substr(0, kValueChars));
}

void ProfileText::write(std::string_view section, std::string_view key, std::string_view value)
{
    // The index is dropped before any line changes, so the next read rebuilds it.
    m_indexed = false;
    std::string entry;
    // Key and value go out as given, neither lowered nor trimmed.
    entry.append(key).append("=").append(value);
    const long header = findSection(section);
    if (header < 0) {
        // A last line with no break gets CR LF so the new header starts on a line of its own.
        if (!m_lines.empty() && m_lines.back().ending.empty())
            m_lines.back().ending = "\r\n";
        m_lines.push_back(makeLine("[" + std::string(section) + "]", "\r\n", m_lines.empty()));
        m_lines.push_back(makeLine(entry, "\r\n", false));
        return;
    }
    const long line = findKey(header, key);
    if (line >= 0) {
        // The whole line is replaced: the original spacing, key case and ending become "key=value"
        // followed by CR LF.
        m_lines[static_cast<size_t>(line)] = makeLine(entry, "\r\n", line == 0);
        return;
    }
    // After the last entry of the section (blank lines before the next section stay after it).
    size_t after = static_cast<size_t>(header);
    for (size_t i = after + 1; i < m_lines.size() && m_lines[i].kind != LineKind::Section; ++i)
        if (!m_lines[i].blank)
            after = i;
    // Needed when the section's last entry is the file's last line and has no break.
    if (m_lines[after].ending.empty())
        m_lines[after].ending = "\r\n";
    m_lines.insert(m_lines.begin() + static_cast<long>(after) + 1, makeLine(entry, "\r\n", false));
}

void ProfileText::clearKeys(std::string_view section)
{
    const long header = findSection(section);
    if (header < 0)
        return;
    m_indexed = false;
    size_t end = static_cast<size_t>(header) + 1;
    while (end < m_lines.size() && m_lines[end].kind != LineKind::Section)
        ++end;
    const auto first = m_lines.begin() + header + 1;
    // remove_if keeps the comments and blanks in their order; the erase then drops the leftover
    // tail up to the next header.
    m_lines.erase(std::remove_if(first, m_lines.begin() + static_cast<long>(end),
                                 [](const Line& l) { return l.kind == LineKind::Key; }),
                  m_lines.begin() + static_cast<long>(end));
}

std::string ProfileText::bytes() const
{
    // With no writes, this reproduces the input byte for byte, byte-order mark included.
    std::string out;
    for (const Line& l : m_lines)
        out.append(l.text).append(l.ending);
    return out;
}

} // namespace relvo7::params
