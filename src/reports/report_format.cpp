#include "reports/report_format.h"

#include <array>

#include "base/strings.h"
#include "reports/case_report.h"
#include "reports/dfxml_report.h"
#include "reports/html_report.h"
#include "reports/json_report.h"

namespace {

struct extension {
  const char* text;
  reportFormat format;
};

constexpr std::array<extension, 5> kExtensions{{
    {".xml", reportFormat::dfxml},
    {".dfxml", reportFormat::dfxml},
    {".json", reportFormat::json},
    {".html", reportFormat::html},
    {".jsonld", reportFormat::caseJsonld},
}};

bool endsWith(const std::string& text, const std::string& suffix) {
  // The size test comes first: on a shorter text the subtraction would wrap around.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::optional<reportFormat> reportFormatOf(const std::string& path) {
  std::string lower = lowerCase(path);
  for (const extension& e : kExtensions) {
    // The dot is part of the suffix, so "a.dfxml" does not match ".xml" and the table's order does
    // not matter.
    if (endsWith(lower, e.text)) return e.format;
  }
  return std::nullopt;
}

std::vector<std::string> reportFilePatterns() {
  std::vector<std::string> patterns;
  for (const extension& e : kExtensions) patterns.push_back(std::string("*") + e.text);
  return patterns;
}

std::string knownReportExtensions() {
  std::string text;
  for (size_t i = 0; i < kExtensions.size(); i++) {
    if (i > 0) text += i + 1 == kExtensions.size() ? " or " : ", ";
    text += kExtensions[i].text;
  }
  return text;
}

std::unique_ptr<reportWriter> makeReportWriter(reportFormat format, outputFile& out) {
  switch (format) {
    case reportFormat::dfxml:
      return std::make_unique<dfxmlReport>(out);
    case reportFormat::json:
      return std::make_unique<jsonReport>(out);
    case reportFormat::caseJsonld:
      return std::make_unique<caseReport>(out);
    case reportFormat::html:
      break;
  }
  return std::make_unique<htmlReport>(out);
}
