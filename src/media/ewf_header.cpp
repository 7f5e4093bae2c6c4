#include "media/ewf_header.h"

#include <cstring>

#include "base/strings.h"

namespace {

// The header values that say which acquisition this is, by libewf's
// identifiers, under the names the program gives them.
struct headerField {
  const char* identifier;
  const char* name;
};

constexpr headerField kHeaderFields[] = {
    {"case_number", "case number"}, {"evidence_number", "evidence number"}, {"examiner_name", "examiner"},
    {"description", "description"}, {"notes", "notes"},                     {"acquiry_date", "acquisition date"},
};

// The value as libewf gives it in UTF-8; nothing where the header has none.
std::string headerText(libewf_handle_t* h, const char* identifier) {
  const auto* id = reinterpret_cast<const uint8_t*>(identifier);
  size_t length = std::char_traits<char>::length(identifier);
  size_t size = 0;
  if (libewf_handle_get_utf8_header_value_size(h, id, length, &size, nullptr) != 1 || size == 0) return {};
  std::vector<uint8_t> value(size);
  if (libewf_handle_get_utf8_header_value(h, id, length, value.data(), value.size(), nullptr) != 1) return {};
  const char* text = reinterpret_cast<const char*>(value.data());
  return std::string(text, strnlen(text, size));
}

// The set identifier, where the acquiring tool wrote one (not all do).
std::string setIdentifier(libewf_handle_t* h) {
  uint8_t guid[16] = {};
  if (libewf_handle_get_segment_file_set_identifier(h, guid, sizeof guid, nullptr) != 1) return {};
  std::string hex;
  for (uint8_t b : guid) hex += formatString("%02x", b);
  return hex == std::string(32, '0') ? std::string() : hex;
}

}  // namespace

std::vector<headerValue> readHeaderValues(libewf_handle_t* h) {
  std::vector<headerValue> header;
  for (const headerField& f : kHeaderFields) {
    std::string value = headerText(h, f.identifier);
    if (!value.empty()) header.push_back({f.name, value});
  }
  std::string guid = setIdentifier(h);
  if (!guid.empty()) header.push_back({"set identifier", guid});
  return header;
}
