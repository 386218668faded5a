#pragma once
// The fault-journal report is 8-bit text in Windows-1250, the Polish code
// page, so that it opens readable on the machines the panel was made for.
// Characters the code page lacks get a readable stand-in ("Ohm" for the omega
// of the insulation unit) or "?".
#include <string>
#include <string_view>

namespace relvo7::panel {

std::string toCp1250(std::u16string_view text);
std::string utf8ToCp1250(std::string_view utf8);

} // namespace relvo7::panel
