#include "results/peer_hashes.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "base/strings.h"
#include "results/dfxml_pieces.h"
#include "results/hex.h"
#include "results/segment_line.h"

namespace {

constexpr std::string_view kHashdeepMark = "%%%% HASHDEEP-1.0";
constexpr std::string_view kDc3ddInput = "input results for file `";
constexpr int64_t kSector = 512;

// The lines of a text, without their LF or CR LF.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> fieldsOf(std::string_view s) {
  std::vector<std::string_view> fields;
  for (;;) {
    size_t at = s.find(',');
    fields.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return fields;
    s.remove_prefix(at + 1);
  }
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Decimal digits only, within 64 bits.
std::optional<int64_t> number(std::string_view s) {
  if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// "A<sep>B" as two numbers.
std::optional<std::pair<int64_t, int64_t>> numberPair(std::string_view s, std::string_view sep) {
  size_t at = s.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  auto a = number(s.substr(0, at));
  auto b = number(s.substr(at + sep.size()));
  if (!a || !b) return std::nullopt;
  return std::make_pair(*a, *b);
}

// The supported algorithm of a digest, by its length; empty for none.
std::string algorithmOfDigest(const std::vector<uint8_t>& hash) {
  switch (hash.size()) {
    case 16: return "md5";
    case 20: return "sha1";
    case 28: return "sha224";
    case 32: return "sha256";
    case 48: return "sha384";
    case 64: return "sha512";
    default: return "";
  }
}

std::optional<std::vector<uint8_t>> digestOf(std::string_view hex) {
  auto hash = hexDecode(hex);
  if (!hash || hash->empty()) return std::nullopt;
  return hash;
}

listedPiece unusable(size_t index, std::string_view line) {
  listedPiece p;
  p.err = formatString("Error in line %zu: %.*s", index + 1, static_cast<int>(line.size()), line.data());
  p.line = static_cast<int64_t>(index + 1);
  return p;
}

void noteAlgorithm(peerHashes* out, const std::string& name) {
  if (std::find(out->algorithms.begin(), out->algorithms.end(), name) == out->algorithms.end())
    out->algorithms.push_back(name);
}

void noteImage(peerHashes* out, std::string_view name) {
  std::string s(name);
  if (std::find(out->imageNames.begin(), out->imageNames.end(), s) == out->imageNames.end())
    out->imageNames.push_back(s);
}

void addPiece(peerHashes* out, size_t index, int64_t start, int64_t length, std::vector<uint8_t> hash, std::string algorithm) {
  noteAlgorithm(out, algorithm);
  listedPiece p;
  p.start = start;
  p.length = length;
  p.algorithm = std::move(algorithm);
  p.hash = std::move(hash);
  p.line = static_cast<int64_t>(index + 1);
  out->pieces.push_back(std::move(p));
}

// "NAME offset A-B", the end inclusive: the image's name and the bytes.
struct namedOffsets {
  std::string_view name;
  int64_t start = 0;
  int64_t length = 0;
};

std::optional<namedOffsets> offsetsAtEnd(std::string_view s) {
  size_t at = s.rfind(" offset ");
  if (at == std::string_view::npos) return std::nullopt;
  auto ab = numberPair(s.substr(at + 8), "-");
  if (!ab || ab->second < ab->first || ab->second == INT64_MAX) return std::nullopt;
  return namedOffsets{s.substr(0, at), ab->first, ab->second - ab->first + 1};
}

// One line of hashdeep's pieces under its columns (size, digests, file
// name); false for an unusable one.
bool readHashdeepPiece(std::string_view line, size_t index, const std::vector<std::string>& columns,
                       peerHashes* out) {
  size_t digests = columns.size() >= 2 ? columns.size() - 2 : 0;
  std::vector<std::string_view> fields = fieldsOf(line);
  if (digests == 0 || columns.front() != "size" || fields.size() < digests + 2) return false;
  // The file name is the rest of the line: it may hold commas.
  size_t nameAt = 0;
  for (size_t f = 0; f <= digests; f++) nameAt += fields[f].size() + 1;
  auto size = number(fields[0]);
  auto where = offsetsAtEnd(line.substr(nameAt));
  if (!size || !where || *size != where->length) return false;
  std::vector<std::vector<uint8_t>> found;
  for (size_t d = 0; d < digests; d++) {
    auto hash = digestOf(fields[d + 1]);
    if (!hash) return false;
    found.push_back(std::move(*hash));
  }
  noteImage(out, where->name);
  // A column without a name holds digests of no algorithm.
  for (size_t d = 0; d < digests; d++)
    if (!columns[d + 1].empty())
      addPiece(out, index, where->start, where->length, std::move(found[d]), lowerCase(columns[d + 1]));
  return true;
}

// hashdeep: "%%%% size,ALG...,filename" names the columns.
void readHashdeepLine(std::string_view line, size_t index, std::vector<std::string>& columns, peerHashes* out) {
  if (line.empty() || startsWith(line, "## ") || line == "##" || line == kHashdeepMark) return;
  if (startsWith(line, "%%%% ")) {
    columns.clear();
    for (std::string_view c : fieldsOf(line.substr(5))) columns.emplace_back(c);
  } else if (!readHashdeepPiece(line, index, columns, out)) {
    out->pieces.push_back(unusable(index, line));
  }
}

// md5deep and its siblings: "DIGEST  NAME offset A-B".
void readMd5deepLine(std::string_view line, size_t index, peerHashes* out) {
  if (line.empty()) return;
  size_t gap = line.find("  ");
  auto hash = gap == std::string_view::npos ? std::nullopt : digestOf(line.substr(0, gap));
  auto where = hash ? offsetsAtEnd(line.substr(gap + 2)) : std::nullopt;
  std::string name = hash ? algorithmOfDigest(*hash) : "";
  if (!where || name.empty()) {
    out->pieces.push_back(unusable(index, line));
    return;
  }
  noteImage(out, where->name);
  addPiece(out, index, where->start, where->length, std::move(*hash), name);
}

// dcfldd: "A - B: DIGEST", the end exclusive, each algorithm's line in
// turn; "Total (ALG): DIGEST" at the end.
void readDcflddLine(std::string_view line, size_t index, peerHashes* out) {
  if (line.empty()) return;
  if (startsWith(line, "Total (")) {
    size_t close = line.find("): ");
    auto hash = close == std::string_view::npos ? std::nullopt : digestOf(line.substr(close + 3));
    if (!hash) {
      out->pieces.push_back(unusable(index, line));
      return;
    }
    std::string name = lowerCase(std::string(line.substr(7, close - 7)));
    noteAlgorithm(out, name);
    out->wholes.push_back({name, std::move(*hash)});
    return;
  }
  size_t colon = line.find(": ");
  auto ab = colon == std::string_view::npos ? std::nullopt : numberPair(line.substr(0, colon), " - ");
  auto hash = ab ? digestOf(line.substr(colon + 2)) : std::nullopt;
  std::string name = hash ? algorithmOfDigest(*hash) : "";
  if (!hash || name.empty() || ab->second < ab->first) {
    out->pieces.push_back(unusable(index, line));
    return;
  }
  addPiece(out, index, ab->first, ab->second - ab->first, std::move(*hash), name);
}

// One line of dc3dd's input section: "DIGEST (ALG)" opens an algorithm,
// "DIGEST, sectors A - B" is a piece of it. False for neither.
bool readDc3ddPiece(std::string_view line, size_t index, std::string& algorithm, peerHashes* out) {
  line = trimmed(line);
  size_t space = line.find(' ');
  if (space == std::string_view::npos) return false;
  std::string_view rest = line.substr(space + 1);
  if (rest.size() > 2 && rest.front() == '(' && rest.back() == ')') {
    auto hash = digestOf(line.substr(0, space));
    if (!hash) return false;
    algorithm = lowerCase(std::string(rest.substr(1, rest.size() - 2)));
    noteAlgorithm(out, algorithm);
    out->wholes.push_back({algorithm, std::move(*hash)});
    return true;
  }
  if (line.substr(space - 1, 1) != "," || !startsWith(rest, "sectors ")) return false;
  auto hash = digestOf(line.substr(0, space - 1));
  auto ab = numberPair(rest.substr(8), " - ");
  if (!hash || !ab || ab->second < ab->first || algorithm.empty()) return false;
  if (ab->second >= INT64_MAX / kSector) return false;
  addPiece(out, index, ab->first * kSector, (ab->second - ab->first + 1) * kSector, std::move(*hash), algorithm);
  return true;
}

bool looksLikeDcfldd(std::string_view line) {
  if (startsWith(line, "Total (")) return line.find("): ") != std::string_view::npos;
  size_t colon = line.find(": ");
  return colon != std::string_view::npos && numberPair(line.substr(0, colon), " - ").has_value();
}

bool looksLikeMd5deep(std::string_view line) {
  size_t gap = line.find("  ");
  return gap != std::string_view::npos && digestOf(line.substr(0, gap)) && offsetsAtEnd(line.substr(gap + 2));
}

std::string_view firstLine(std::string_view head) {
  for (std::string_view line : linesOf(head))
    if (!trimmed(line).empty()) return line;
  return {};
}

}  // namespace

int algorithmStrength(const std::string& name) {
  const std::vector<std::string> order = {"md5", "sha1", "sha224", "sha256", "sha384", "sha512"};
  auto at = std::find(order.begin(), order.end(), name);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

peerFormat recognisePeerFormat(std::string_view head) {
  if (startsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  std::string_view line = firstLine(head);
  if (startsWith(line, kHashdeepMark)) return peerFormat::hashdeep;
  if (startsWith(trimmed(line), "<?xml") || startsWith(trimmed(line), "<dfxml")) return peerFormat::dfxml;
  if (startsWith(line, "dc3dd ") || startsWith(line, kDc3ddInput) ||
      head.find("\n" + std::string(kDc3ddInput)) != std::string_view::npos)
    return peerFormat::dc3dd;
  if (looksLikeDcfldd(line)) return peerFormat::dcfldd;
  if (looksLikeMd5deep(line)) return peerFormat::md5deep;
  return peerFormat::none;
}

Error peekPeerFormat(inputFile& in, peerFormat* format) {
  std::vector<uint8_t> head(4096);
  readResult r = in.Read(head);
  if (r.err) return r.err;
  *format = recognisePeerFormat(std::string_view(reinterpret_cast<const char*>(head.data()), static_cast<size_t>(r.n)));
  return in.Seek(0, seekFrom::start).err;
}

const char* peerFormatName(peerFormat format) {
  switch (format) {
    case peerFormat::hashdeep: return "hashdeep";
    case peerFormat::md5deep: return "md5deep";
    case peerFormat::dcfldd: return "dcfldd";
    case peerFormat::dc3dd: return "dc3dd";
    case peerFormat::dfxml: return "DFXML";
    case peerFormat::none: break;
  }
  return "segment hash file";
}

peerLineParser::peerLineParser(peerFormat format) : format_(format) {}

void peerLineParser::line(std::string_view line, size_t index, peerHashes* out) {
  if (index == 0 && startsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
  switch (format_) {
    case peerFormat::hashdeep: return readHashdeepLine(line, index, columns_, out);
    case peerFormat::md5deep: return readMd5deepLine(line, index, out);
    case peerFormat::dcfldd: return readDcflddLine(line, index, out);
    case peerFormat::dc3dd: return readDc3ddLine(line, index, out);
    default: return;
  }
}

// dc3dd: the pieces of the input section, each algorithm's under its total;
// the output sections repeat them and are not read.
void peerLineParser::readDc3ddLine(std::string_view line, size_t index, peerHashes* out) {
  if (startsWith(line, kDc3ddInput)) {
    std::string_view name = line.substr(kDc3ddInput.size());
    if (name.size() >= 2 && name.substr(name.size() - 2) == "':") name.remove_suffix(2);
    noteImage(out, name);
    inside_ = true;
    return;
  }
  if (!inside_) return;
  if (trimmed(line).empty()) {
    done_ = true;
    return;
  }
  if (!readDc3ddPiece(line, index, algorithm_, out)) out->pieces.push_back(unusable(index, line));
}

Error peerLineParser::finish() const {
  if (format_ == peerFormat::hashdeep && columns_.empty()) return "the hashdeep file has no line that names its columns";
  if (format_ == peerFormat::dc3dd && !inside_) return "the dc3dd log has no input results";
  if (format_ == peerFormat::none || format_ == peerFormat::dfxml) return "not a file of piecewise digests";
  return std::nullopt;
}

bool endsWithImage(peerFormat format) { return format == peerFormat::dc3dd; }

Error parsePeerHashes(peerFormat format, std::string_view text, peerHashes* out) {
  *out = peerHashes();
  out->format = format;
  if (format == peerFormat::dfxml) {
    // A byte-order mark, as an editor may save it, is no part of the XML.
    if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    return readDfxmlPieces(text, out);
  }
  peerLineParser parser(format);
  std::vector<std::string_view> lines = linesOf(text);
  for (size_t i = 0; i < lines.size() && !parser.done(); i++) parser.line(lines[i], i, out);
  if (Error err = parser.finish()) return err;
  if (!endsWithImage(format)) return std::nullopt;
  // The last piece of each algorithm ends with the image.
  for (size_t i = 0; i < out->pieces.size(); i++) {
    listedPiece& p = out->pieces[i];
    bool last = true;
    for (size_t j = i + 1; j < out->pieces.size() && last; j++) last = out->pieces[j].algorithm != p.algorithm;
    if (!p.err && last) p.toEnd = true;
  }
  return std::nullopt;
}

Error chooseAlgorithm(const std::vector<std::string>& algorithms, const std::string& named, std::string* chosen) {
  std::string best;
  for (const std::string& name : algorithms)
    if (algorithmStrength(name) > algorithmStrength(best)) best = name;
  std::string want = named.empty() ? best : lowerCase(named);
  bool listed = std::find(algorithms.begin(), algorithms.end(), want) != algorithms.end();
  std::string listing = algorithms.empty() ? "none" : joinStrings(algorithms, ", ");
  if (best.empty()) return "the hash file lists no digest of a supported algorithm (it lists " + listing + ")";
  if (!listed || algorithmStrength(want) < 0)
    return "the hash file lists no " + want + " digests (it lists " + listing + ")";
  *chosen = want;
  return std::nullopt;
}

Error choosePieces(peerHashes& hashes, const std::string& algorithm, std::string* chosen) {
  std::string want;
  if (Error err = chooseAlgorithm(hashes.algorithms, algorithm, &want)) return err;
  std::erase_if(hashes.pieces, [&](const listedPiece& p) { return !p.err && p.algorithm != want; });
  std::erase_if(hashes.wholes, [&](const listedWhole& w) { return w.algorithm != want; });
  *chosen = want;
  return std::nullopt;
}

Error readWholeFile(inputFile& in, std::string* text) {
  text->clear();
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    readResult r = in.Read(buffer);
    if (r.err) return r.err;
    text->append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(r.n));
    if (r.eof || r.n == 0) return std::nullopt;
  }
}

std::string imageBaseName(std::string_view path) {
  size_t at = path.find_last_of("/\\");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}
