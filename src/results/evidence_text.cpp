#include "results/evidence_text.h"

#include "results/run_record.h"

namespace {

// What spreadsheets read as the start of a formula, and the quote that
// marks a field as text.
bool startsFormulaOrQuote(std::string_view field) {
  return !field.empty() && std::string_view("=+-@'").find(field[0]) != std::string_view::npos;
}

}  // namespace

std::string evidenceText(std::string_view text) { return escapeValue(text, backslashes::doubled); }

std::string evidenceCsvField(std::string_view text) {
  std::string field = evidenceText(text);
  return startsFormulaOrQuote(field) ? "'" + field : field;
}
