#include "results/csv_reader.h"

#include "base/strings.h"
#include "results/utf8.h"

namespace {

const char kFieldCountMessage[] = "wrong number of fields in line";
const char kBareQuoteMessage[] = "bare \" in non-quoted-field";
const char kQuoteMessage[] = "extraneous \" in field";
const char kTooLongMessage[] = "record longer than 65536 characters";

// open: the character read does not end the field.
enum class fieldEnd { open, comma, lineEnd, inputEnd, failed };

}  // namespace

struct csvReader::field {
  std::string text;
  fieldEnd end = fieldEnd::failed;
  Error err;  // set when end is failed
};

csvReader::csvReader(inputFile& in) : source_(in) {}

csvRecord csvReader::read() {
  for (;;) {
    sourceFailed_ = false;
    tooLong_ = false;
    csvRecord rec = readRecord();
    rec.readFailed = rec.err && sourceFailed_;
    if (rec.err && (sourceFailed_ || tooLong_)) rec.unreadable = !skipRestOfLine();
    if (rec.eof || rec.err) return rec;
    if (rec.fields.empty()) continue;  // an empty line
    if (rec.fields.size() == kFieldsPerRecord) return rec;
    column_ = 0;  // a field count error points at the record's start
    return csvRecord{{}, false, parseError(kFieldCountMessage)};
  }
}

// Reads one record; no fields and no error stand for an empty line.
csvRecord csvReader::readRecord() {
  line_++;
  column_ = -1;
  recordChars_ = 0;
  at_ = place::fieldStart;
  csvRecord rec;
  sourceChar c = next();
  if (c.eof || c.err) return csvRecord{{}, c.eof, c.err};
  if (c.ch == '\n') return rec;
  for (;;) {
    field f = readField(c);
    if (f.end == fieldEnd::failed) return csvRecord{{}, false, f.err};
    // Fields past the one too many are not kept: the count is wrong anyway.
    if (rec.fields.size() <= kFieldsPerRecord) rec.fields.push_back(std::move(f.text));
    if (f.end != fieldEnd::comma) return rec;
    at_ = place::fieldStart;
    c = next();
  }
}

// Reads the field whose first character (or end of input) is first.
csvReader::field csvReader::readField(const sourceChar& first) {
  if (!first.eof && !first.err && first.ch == '"') return readQuoted();
  std::string text;
  field f = endAt(first, text);
  return f.end == fieldEnd::open ? readUnquoted(first) : f;
}

csvReader::field csvReader::readUnquoted(const sourceChar& first) {
  std::string text;
  appendUtf8(text, first.ch);
  at_ = place::unquoted;
  for (;;) {
    sourceChar c = next();
    field f = endAt(c, text);
    if (f.end != fieldEnd::open) return f;
    if (c.ch == '"') return failed(parseError(kBareQuoteMessage));
    appendUtf8(text, c.ch);
  }
}

csvReader::field csvReader::readQuoted() {
  std::string text;
  for (;;) {
    at_ = place::quoted;
    sourceChar c = next();
    if (c.err) return failed(c.err);
    if (c.eof) return failed(parseError(kQuoteMessage));
    if (c.ch == '"') {
      field f = afterQuote(text);
      if (f.end != fieldEnd::open) return f;
      continue;
    }
    if (c.ch == '\n') {
      line_++;
      column_ = -1;
    }
    appendUtf8(text, c.ch);
  }
}

// After a double quote inside a quoted field: the field ends, or a doubled
// quote adds one quote to text and the field stays open.
csvReader::field csvReader::afterQuote(std::string& text) {
  at_ = place::afterQuote;
  sourceChar c = next();
  field f = endAt(c, text);
  if (f.end != fieldEnd::open) return f;
  if (c.ch == '"') {
    text += '"';
    return f;
  }
  column_--;  // the error points at the closing quote, not what followed it
  return failed(parseError(kQuoteMessage));
}

// The field with text if c ends it (separator, line end, end of input) or
// the failure that c carries; otherwise an open field.
csvReader::field csvReader::endAt(const sourceChar& c, std::string& text) {
  if (c.err) return failed(c.err);
  if (c.eof) return field{std::move(text), fieldEnd::inputEnd, std::nullopt};
  if (c.ch == ',') return field{std::move(text), fieldEnd::comma, std::nullopt};
  if (c.ch == '\n') return field{std::move(text), fieldEnd::lineEnd, std::nullopt};
  return field{"", fieldEnd::open, std::nullopt};
}

csvReader::field csvReader::failed(Error err) {
  return field{"", fieldEnd::failed, std::move(err)};
}

// Past the length limit every character reads as the limit's error, which
// ends the record like a read failure would. The read that meets the
// record's end (line end or end of input) is one more than its characters.
sourceChar csvReader::next() {
  column_++;
  if (++recordChars_ > kMaxRecordChars + 1) {
    tooLong_ = true;
    return sourceChar{0, false, parseError(kTooLongMessage)};
  }
  sourceChar c = source_.next();
  if (c.err) sourceFailed_ = true;
  return c;
}

Error csvReader::parseError(const char* message) const {
  return formatString("line %lld, column %lld: %s", static_cast<long long>(line_),
                      static_cast<long long>(column_), message);
}

// Reads on to the end of the line that a broken-off record leaves, storing
// nothing: an LF inside a quoted field does not end it. A failed read is
// tried again; false when kMaxFailedReadsInARow failed in a row.
bool csvReader::skipRestOfLine() {
  int failures = sourceFailed_ ? 1 : 0;
  for (;;) {
    if (failures >= kMaxFailedReadsInARow) return false;
    sourceChar c = source_.next();
    failures = c.err ? failures + 1 : 0;
    if (c.err) continue;
    if (c.eof || (c.ch == '\n' && at_ != place::quoted)) return true;
    at_ = placeAfter(at_, c.ch);
  }
}

// The reader's own grammar, without the texts: after a quote error it starts
// a new record at the next character, and counts it as a line.
csvReader::place csvReader::placeAfter(place at, char32_t ch) {
  if (ch == '\n') {
    line_++;  // only inside a quoted field
    return at;
  }
  bool restarts = ch == '"' ? at == place::unquoted : at == place::afterQuote && ch != ',';
  if (restarts) line_++;
  if (ch == ',' && at != place::quoted) return place::fieldStart;
  if (ch == '"') {
    if (at == place::fieldStart || at == place::afterQuote) return place::quoted;
    if (at == place::quoted) return place::afterQuote;
    return place::fieldStart;
  }
  if (at == place::quoted) return place::quoted;
  return restarts ? place::fieldStart : place::unquoted;
}
