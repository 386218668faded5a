#pragma once
// UTF-16 <-> UTF-8: the link library's tables and strings are char16_t, the
// program's texts, terminal and files are UTF-8. One codec for everything
// above the link library (which keeps a private copy of its own).
#include <string>

namespace relvo7 {

// A NUL-terminated UTF-16 text as UTF-8 (null: ""); a lone surrogate becomes U+FFFD.
std::string toUtf8(const char16_t* text);
// UTF-8 as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string toUtf16(const std::string& utf8);

} // namespace relvo7
