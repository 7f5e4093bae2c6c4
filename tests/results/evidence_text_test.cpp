// Text from the evidence in the program's files: every byte comes back
// through the documented decoding, no control character is left, and no
// CSV field of it starts a spreadsheet formula.
#include "results/evidence_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<unsigned> hexNumber(std::string_view digits) {
  unsigned n = 0;
  for (char c : digits) {
    if (hexDigit(c) < 0) return std::nullopt;
    n = n * 16 + static_cast<unsigned>(hexDigit(c));
  }
  return n;
}

void appendUtf8(std::string& out, unsigned ch) {
  if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
  } else {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (ch & 0x3F));
}

// The reading that doc/formats.md gives, written from the document and not
// from the encoder: nullopt for text the encoder cannot have written.
std::optional<std::string> decodeText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    char e = text[i];
    if (e == '\\' || e == 'n' || e == 'r' || e == 't') {
      out += e == '\\' ? '\\' : e == 'n' ? '\n' : e == 'r' ? '\r' : '\t';
    } else if (e == 'x' && text.size() - i > 2 && hexNumber(text.substr(i + 1, 2))) {
      out += static_cast<char>(*hexNumber(text.substr(i + 1, 2)));
      i += 2;
    } else if (e == 'u' && text.size() - i > 4 && hexNumber(text.substr(i + 1, 4))) {
      appendUtf8(out, *hexNumber(text.substr(i + 1, 4)));
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> decodeCsvField(std::string_view field) {
  if (!field.empty() && field[0] == '\'') field.remove_prefix(1);
  return decodeText(field);
}

// No byte of the text is a C0 control or DEL, and no C1 control or line
// separator stands in it as UTF-8.
void expectNoControls(const std::string& text) {
  for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << testing::PrintToString(text);
  for (const char* s : {"\xC2\x85", "\xC2\x9B", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
    EXPECT_EQ(text.find(s), std::string::npos) << testing::PrintToString(text);
  }
}

void expectRoundTrip(const std::string& bytes) {
  std::string text = evidenceText(bytes);
  std::string field = evidenceCsvField(bytes);
  EXPECT_EQ(decodeText(text), bytes) << testing::PrintToString(bytes);
  EXPECT_EQ(decodeCsvField(field), bytes) << testing::PrintToString(bytes);
  // Without a CR the CSV writer has nothing to leave out of the field.
  expectNoControls(field);
}

struct fieldCase {
  const char* name;
  std::string bytes;
  std::string field;  // as evidenceCsvField writes it
};

class EvidenceField : public ::testing::TestWithParam<fieldCase> {};

TEST_P(EvidenceField, IsWrittenSafelyAndReadsBack) {
  EXPECT_EQ(evidenceCsvField(GetParam().bytes), GetParam().field);
  EXPECT_EQ(decodeCsvField(GetParam().field), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvidenceField,
    ::testing::Values(
        fieldCase{"Plain", "/dir/file.txt", "/dir/file.txt"},
        fieldCase{"Empty", "", ""},
        fieldCase{"LoneCr", "/a\rb", "/a\\rb"},
        fieldCase{"CrLf", "/c\r\nd", "/c\\r\\nd"},
        fieldCase{"Lf", "/e\nf", "/e\\nf"},
        fieldCase{"Tab", "/t\tab", "/t\\tab"},
        fieldCase{"Escape", "/e\x1b[31mred", "/e\\x1B[31mred"},
        fieldCase{"Nul", std::string("/n\0l", 4), "/n\\x00l"},
        fieldCase{"Del", "/del\x7f", "/del\\x7F"},
        fieldCase{"Backslash", "/back\\slash\\x41", "/back\\\\slash\\\\x41"},
        fieldCase{"InvalidUtf8", "/bad\xff\xfe", "/bad\\xFF\\xFE"},
        fieldCase{"CutSequence", "/cut\xe2\x82", "/cut\\xE2\\x82"},
        fieldCase{"C1Csi", "/c\xc2\x9b" "2J", "/c\\u009B2J"},
        fieldCase{"LineSeparator", "/l\xe2\x80\xa8s", "/l\\u2028s"},
        fieldCase{"Utf8Stays", "/caf\xc3\xa9 \xe2\x82\xac", "/caf\xc3\xa9 \xe2\x82\xac"},
        fieldCase{"FormulaEquals", "=HYPERLINK(\"x\") at sector 2048, 8192 sectors",
                  "'=HYPERLINK(\"x\") at sector 2048, 8192 sectors"},
        fieldCase{"FormulaPlus", "+x", "'+x"},
        fieldCase{"FormulaMinus", "-2+3", "'-2+3"},
        fieldCase{"FormulaAt", "@SUM(A1)", "'@SUM(A1)"},
        fieldCase{"LeadingQuote", "'quoted", "''quoted"},
        fieldCase{"LeadingTabIsEscaped", "\t=x", "\\t=x"},
        fieldCase{"LeadingCrIsEscaped", "\r=x", "\\r=x"},
        fieldCase{"FormulaCharacterInside", "/=SUM(1)", "/=SUM(1)"},
        fieldCase{"QuoteInside", "/it's", "/it's"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EvidenceText, KeepsTheQuoteOffAndEscapesAlike) {
  EXPECT_EQ(evidenceText("=HYPERLINK(\"x\")\r"), "=HYPERLINK(\"x\")\\r");
  EXPECT_EQ(evidenceText("'a\\"), "'a\\\\");
}

TEST(EvidenceText, EveryByteAndEveryPairOfBytesReadsBack) {
  for (int a = 0; a < 256; a++) {
    expectRoundTrip(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; b++) expectRoundTrip({static_cast<char>(a), static_cast<char>(b)});
  }
}

TEST(EvidenceText, SequencesReadBack) {
  const std::vector<std::string> texts = {
      "\\\\x41",           "\\x",           "\\u0085",      "x\\",         "\xc2\x85\x85", "\xe2\x80\xa8\xe2\x80",
      "\xf0\x9f\x98\x80",  "\xf0\x9f\x98",  "\xed\xa0\x80", "\xc0\xaf",    "'=+-@",        "==",
      "\xef\xbb\xbf=x",    "a\r\n\r\nb",    "\x1b]0;t\x07", "\xf4\x90\x80\x80"};
  for (const std::string& t : texts) expectRoundTrip(t);
  // Different texts never give the same field: the form is one to one.
  std::set<std::string> fields;
  for (const std::string& t : texts) fields.insert(evidenceCsvField(t));
  EXPECT_EQ(fields.size(), texts.size());
}

}  // namespace
