// Text as an XML 1.0 document may hold it, in element content and in
// attribute values alike.
#pragma once

#include <string>
#include <string_view>

// The five markup characters as entities. Characters that XML 1.0 cannot
// hold at all (control characters other than tab and line ends, bytes that
// are no UTF-8) are written as the case log writes them, \xHH; every other
// character, a backslash of a Windows path included, stays as it is.
std::string xmlText(std::string_view text);
