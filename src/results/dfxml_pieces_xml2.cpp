#include <libxml/xmlreader.h>

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "base/strings.h"
#include "results/dfxml_pieces.h"
#include "results/hex.h"

namespace {

using readerPtr = std::unique_ptr<xmlTextReader, decltype(&xmlFreeTextReader)>;

std::string text(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

std::string attribute(xmlTextReaderPtr r, const char* name) {
  xmlChar* v = xmlTextReaderGetAttribute(r, reinterpret_cast<const xmlChar*>(name));
  std::string s = text(v);
  xmlFree(v);
  return s;
}

std::optional<int64_t> number(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// A byte_run being read: where it lies, and its line for an error.
struct openRun {
  std::string offset;
  std::string length;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> digests;  // type, hex
};

struct dfxmlState {
  peerHashes* out;
  std::optional<openRun> run;
  std::string parent;  // the element a hashdigest or filename stands in
  std::string hashType;
  int depth = 0;
};

void addUnusable(peerHashes* out, int line, const std::string& what) {
  listedPiece p;
  p.err = formatString("Error in line %d: %s", line, what.c_str());
  p.line = line;
  out->pieces.push_back(std::move(p));
}

void noteAlgorithm(peerHashes* out, const std::string& name) {
  for (const std::string& a : out->algorithms)
    if (a == name) return;
  out->algorithms.push_back(name);
}

std::string runText(const openRun& run) {
  return "byte_run offset='" + run.offset + "' len='" + run.length + "'";
}

void endRun(dfxmlState& s) {
  openRun run = std::move(*s.run);
  s.run.reset();
  if (run.digests.empty()) return;  // a place in the image, not a piece
  auto offset = number(run.offset);
  auto length = number(run.length);
  for (auto& [type, hex] : run.digests) {
    auto hash = hexDecode(hex);
    if (!offset || !length || !hash || hash->empty() || type.empty()) {
      addUnusable(s.out, run.line, runText(run) + " " + type + " " + hex);
      continue;
    }
    std::string name = lowerCase(type);
    noteAlgorithm(s.out, name);
    listedPiece p;
    p.start = *offset;
    p.length = *length;
    p.algorithm = name;
    p.hash = std::move(*hash);
    p.line = run.line;
    s.out->pieces.push_back(std::move(p));
  }
}

void startElement(dfxmlState& s, xmlTextReaderPtr r, const std::string& name) {
  if (name == "byte_run") {
    std::string offset = attribute(r, "img_offset");
    if (offset.empty()) offset = attribute(r, "file_offset");
    s.run = openRun{offset, attribute(r, "len"), xmlTextReaderGetParserLineNumber(r), {}};
    if (xmlTextReaderIsEmptyElement(r)) endRun(s);
  } else if (name == "hashdigest") {
    s.hashType = attribute(r, "type");
  }
}

// The text of a hashdigest or a file name, by where it stands.
void textOf(dfxmlState& s, const std::string& element, const std::string& value) {
  if (element == "hashdigest" && s.run) {
    s.run->digests.emplace_back(s.hashType, value);
  } else if (element == "hashdigest" && s.parent == "fileobject") {
    auto hash = hexDecode(value);
    if (hash && !hash->empty()) s.out->wholes.push_back({lowerCase(s.hashType), std::move(*hash)});
  } else if (element == "filename" || element == "image_filename") {
    s.out->imageNames.push_back(value);
  }
}

// The names of the open elements, for the parent of a text.
struct path {
  std::vector<std::string> names;
  std::string parentOfTop() const { return names.size() >= 2 ? names[names.size() - 2] : ""; }
};

void step(dfxmlState& s, path& p, xmlTextReaderPtr r) {
  int type = xmlTextReaderNodeType(r);
  std::string name = text(xmlTextReaderConstLocalName(r));
  if (type == XML_READER_TYPE_ELEMENT) {
    p.names.resize(static_cast<size_t>(xmlTextReaderDepth(r)));
    p.names.push_back(name);
    startElement(s, r, name);
    if (xmlTextReaderIsEmptyElement(r)) p.names.pop_back();
  } else if (type == XML_READER_TYPE_END_ELEMENT) {
    if (name == "byte_run" && s.run) endRun(s);
    if (!p.names.empty()) p.names.pop_back();
  } else if (type == XML_READER_TYPE_TEXT && !p.names.empty()) {
    s.parent = p.parentOfTop();
    textOf(s, p.names.back(), text(xmlTextReaderConstValue(r)));
  }
}

// libxml2's message of the first error, for the unusable line.
struct firstXmlError {
  std::string message;
  int line = 0;
};

void keepError(void* arg, const char* msg, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
  auto* e = static_cast<firstXmlError*>(arg);
  if (severity < XML_PARSER_SEVERITY_ERROR || !e->message.empty()) return;
  e->message = msg ? msg : "not well-formed";
  while (!e->message.empty() && e->message.back() == '\n') e->message.pop_back();
  e->line = xmlTextReaderLocatorLineNumber(locator);
}

}  // namespace

Error readDfxmlPieces(std::string_view xml, peerHashes* out) {
  // No network and no entities from outside: the file is evidence, not a program.
  readerPtr reader(xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
                   &xmlFreeTextReader);
  if (!reader) return "the DFXML file cannot be read";
  firstXmlError error;
  xmlTextReaderSetErrorHandler(reader.get(), keepError, &error);
  dfxmlState s{out, std::nullopt, "", "", 0};
  path p;
  int more;
  while ((more = xmlTextReaderRead(reader.get())) == 1) step(s, p, reader.get());
  if (more < 0) {
    int line = error.line > 0 ? error.line : xmlTextReaderGetParserLineNumber(reader.get());
    addUnusable(out, line, error.message.empty() ? "not well-formed XML" : error.message);
  }
  return std::nullopt;
}

bool dfxmlAvailable() { return true; }
