#include "ProfileText.h"

namespace relvo7::params {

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

static bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// "[name]" (blanks allowed around the name and before the bracket): the name.
static std::optional<std::string_view> sectionName(std::string_view line)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// "key=value": the key, when the line has an "=".
static std::optional<std::string_view> keyName(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || sectionName(line))
        return std::nullopt;
    return trim(line.substr(0, eq));
}

ProfileText::ProfileText(std::string_view bytes)
{
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t nl = bytes.find('\n', start);
        if (nl == std::string_view::npos) {
            m_lines.push_back({std::string(bytes.substr(start)), ""});
            break;
        }
        std::string_view text = bytes.substr(start, nl - start);
        std::string ending = "\n";
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            ending = "\r\n";
        }
        m_lines.push_back({std::string(text), ending});
        start = nl + 1;
    }
}

long ProfileText::findSection(std::string_view section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view text = m_lines[i].text;
        if (i == 0 && text.substr(0, 3) == "\xEF\xBB\xBF")
            text.remove_prefix(3); // a UTF-8 mark some editors put first
        const auto name = sectionName(text);
        if (name && sameName(*name, section))
            return static_cast<long>(i);
    }
    return -1;
}

long ProfileText::findKey(long header, std::string_view key) const
{
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size(); ++i) {
        if (sectionName(m_lines[i].text))
            break;
        const auto name = keyName(m_lines[i].text);
        if (name && sameName(*name, key))
            return static_cast<long>(i);
    }
    return -1;
}

bool ProfileText::hasSection(std::string_view section) const
{
    return findSection(section) >= 0;
}

std::optional<std::string> ProfileText::read(std::string_view section, std::string_view key) const
{
    const long header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const long line = findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const std::string_view text = m_lines[static_cast<size_t>(line)].text;
    const std::string_view value = trim(text.substr(text.find('=') + 1));
    return std::string(value.substr(0, kValueChars));
}

void ProfileText::write(std::string_view section, std::string_view key, std::string_view value)
{
    std::string entry;
    entry.append(key).append("=").append(value);
    const long header = findSection(section);
    if (header < 0) {
        if (!m_lines.empty() && m_lines.back().ending.empty())
            m_lines.back().ending = "\r\n";
        m_lines.push_back({"[" + std::string(section) + "]", "\r\n"});
        m_lines.push_back({entry, "\r\n"});
        return;
    }
    const long line = findKey(header, key);
    if (line >= 0) {
        m_lines[static_cast<size_t>(line)] = {entry, "\r\n"};
        return;
    }
    // After the last entry of the section (blank lines before the next section stay after it).
    size_t after = static_cast<size_t>(header);
    for (size_t i = after + 1; i < m_lines.size() && !sectionName(m_lines[i].text); ++i)
        if (!trim(m_lines[i].text).empty())
            after = i;
    if (m_lines[after].ending.empty())
        m_lines[after].ending = "\r\n";
    m_lines.insert(m_lines.begin() + static_cast<long>(after) + 1, Line{entry, "\r\n"});
}

std::string ProfileText::bytes() const
{
    std::string out;
    for (const Line& l : m_lines)
        out.append(l.text).append(l.ending);
    return out;
}

} // namespace relvo7::params
