#include "reports/xml_text.h"

#include "results/run_record.h"

std::string xmlText(std::string_view text) {
  std::string out;
  for (char c : escapeValue(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}
