#include "results/peer_pieces.h"

#include <algorithm>

#include "results/dfxml_pieces.h"

peerPieces::peerPieces(peerFormat format, inputFile& in) : format_(format), in_(in), lines_(in) {
  listed_.format = format;
}

namespace {

void addOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

// What a batch of pieces says of the file; its whole-image digests move.
void peerPieces::take(peerHashes& batch) {
  for (const listedPiece& p : batch.pieces)
    if (!p.err) first_.try_emplace(p.algorithm, p.start, p.length);
  for (const std::string& a : batch.algorithms) addOnce(listed_.algorithms, a);
  for (const std::string& n : batch.imageNames) addOnce(listed_.imageNames, n);
  for (listedWhole& w : batch.wholes) listed_.wholes.push_back(std::move(w));
}

Error peerPieces::surveyLines() {
  peerLineParser parser(format_);
  peerHashes batch;
  for (size_t i = 0; !parser.done(); i++) {
    textLine line = lines_.next();
    if (line.err) return line.err;
    if (line.eof) break;
    batch = peerHashes();
    parser.line(line.text, i, &batch);
    take(batch);
  }
  return parser.finish();
}

Error peerPieces::survey() {
  if (format_ != peerFormat::dfxml) return surveyLines();
  std::string text;
  if (Error err = readWholeFile(in_, &text)) return err;
  if (Error err = parsePeerHashes(format_, text, &whole_)) return err;
  take(whole_);  // its pieces stay, for next()
  return std::nullopt;
}

std::optional<std::pair<int64_t, int64_t>> peerPieces::firstPiece(const std::string& algorithm) const {
  auto at = first_.find(algorithm);
  if (at == first_.end()) return std::nullopt;
  return at->second;
}

Error peerPieces::choose(const std::string& algorithm, std::string* chosen) {
  if (Error err = chooseAlgorithm(listed_.algorithms, algorithm, &chosen_)) return err;
  std::erase_if(listed_.wholes, [&](const listedWhole& w) { return w.algorithm != chosen_; });
  *chosen = chosen_;
  parser_ = std::make_unique<peerLineParser>(format_);
  index_ = 0;
  ended_ = false;
  ready_.clear();
  undecided_.reset();
  wholeNext_ = 0;
  failure_.reset();
  if (format_ == peerFormat::dfxml) return std::nullopt;
  return lines_.rewind();
}

void peerPieces::readAhead() {
  peerHashes batch;
  while (!ended_ && (ready_.empty() || (undecided_ && *undecided_ == 0))) {
    textLine line = parser_->done() ? textLine{{}, true, std::nullopt} : lines_.next();
    if (line.err) failure_ = line.err;
    if (line.eof || line.err) {
      ended_ = true;
      // Only the end of the file says the piece waiting was the last one.
      if (undecided_ && line.eof) ready_[*undecided_].toEnd = true;
      undecided_.reset();
      return;
    }
    batch = peerHashes();
    parser_->line(line.text, index_++, &batch);
    for (listedPiece& p : batch.pieces) {
      if (!p.err && p.algorithm != chosen_) continue;
      if (!p.err && endsWithImage(format_)) undecided_ = ready_.size();
      ready_.push_back(std::move(p));
    }
  }
}

std::optional<listedPiece> peerPieces::next() {
  if (format_ == peerFormat::dfxml) {
    while (wholeNext_ < whole_.pieces.size()) {
      listedPiece& p = whole_.pieces[wholeNext_++];
      if (p.err || p.algorithm == chosen_) return std::move(p);
    }
    return std::nullopt;
  }
  readAhead();
  if (ready_.empty()) return std::nullopt;
  listedPiece p = std::move(ready_.front());
  ready_.pop_front();
  if (undecided_) *undecided_ -= 1;
  return p;
}
