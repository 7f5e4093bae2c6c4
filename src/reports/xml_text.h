// Text as an XML 1.0 document may hold it, in element content and in
// attribute values alike.
#pragma once

#include <string>
#include <string_view>

// The five markup characters as entities; control characters and bytes
// that are no UTF-8 escaped as the case log escapes them (\n, \xHH), since
// XML 1.0 cannot hold them at all.
std::string xmlText(std::string_view text);
