// Which report a file name asks for: the format follows the extension.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "reports/report_writer.h"

enum class reportFormat { dfxml, json, html, caseJsonld };

// nullopt for an extension that names no report format; letter case does
// not matter (REPORT.HTML is a page too).
std::optional<reportFormat> reportFormatOf(const std::string& path);

// The extensions reportFormatOf knows, for the refusal of another one:
// ".xml, .dfxml, .json, .html or .jsonld".
std::string knownReportExtensions();
// The same as file patterns for completion: "*.xml", "*.dfxml", ...
std::vector<std::string> reportFilePatterns();

// The writer of format over out, which must outlive it.
std::unique_ptr<reportWriter> makeReportWriter(reportFormat format, outputFile& out);
