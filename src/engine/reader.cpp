#include "engine/reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "base/fatal.h"

namespace {

// Two buffers: the next block is read while the consumers hash the current
// one. Every chunk carries a share of them (segmentChunk::buffers), so they
// stay alive after the reading task has ended until each consumer has let go
// of the last chunk it received.
using bufferPair = std::array<std::vector<uint8_t>, 2>;

// Blocks start on a 4 KiB boundary: a device read past the page cache
// (whole sectors into aligned memory) then goes straight into them.
constexpr size_t kBlockAlignment = 4096;

uint8_t* alignedStart(std::vector<uint8_t>& buffer) {
  size_t misalignment = reinterpret_cast<uintptr_t>(buffer.data()) % kBlockAlignment;
  return buffer.data() + (kBlockAlignment - misalignment) % kBlockAlignment;
}

// How a range's reading ended: its last read, and the bytes it delivered.
struct rangeEnd {
  readResult last;
  int64_t delivered = 0;
};

class segmentReader {
 public:
  segmentReader(inputFile& input, int64_t bufSize, int consumersCount, progressFunc progress);
  const std::vector<chanPtr<segmentChunk>>& outputs() const { return out_; }
  void run(channel<readRange>& in);

 private:
  void readOne(const readRange& range);
  rangeEnd readBlocks(const readRange& range);
  std::span<uint8_t> offer(int64_t left);
  int64_t sendBlock(std::span<uint8_t> offered, int64_t n, int64_t left, int64_t start);

  inputFile& input_;
  int64_t bufSize_;
  std::shared_ptr<bufferPair> buffers_;
  std::vector<chanPtr<segmentChunk>> out_;
  progressFunc progress_;
  int curBuffer_ = 0;
  int64_t currentReadOffset_ = 0;
};

segmentReader::segmentReader(inputFile& input, int64_t bufSize, int consumersCount,
                             progressFunc progress)
    : input_(input),
      bufSize_(bufSize),
      buffers_(std::make_shared<bufferPair>()),
      progress_(std::move(progress)) {
  for (std::vector<uint8_t>& buffer : *buffers_) buffer.resize(static_cast<size_t>(bufSize) + kBlockAlignment);
  for (int i = 0; i < consumersCount; i++) out_.push_back(makeChannel<segmentChunk>());
}

void segmentReader::run(channel<readRange>& in) {
  while (std::optional<readRange> range = in.receive()) readOne(*range);
  for (const chanPtr<segmentChunk>& out : out_) out->close();
}

void segmentReader::readOne(const readRange& range) {
  // Contiguous ranges are read on without seeking.
  if (range.start != currentReadOffset_) lnCheckErr(input_.Seek(range.start, seekFrom::start).err);
  rangeEnd end = readBlocks(range);
  if (end.last.err) lnfatal(*end.last.err);
  // A range cut short by a read that did not meet the end of the input
  // leaves the input standing after the bytes delivered, not at the range's
  // end: the next range must seek to its start instead of reading on.
  bool cutShort = end.delivered < range.length && !end.last.eof;
  currentReadOffset_ = range.start + (cutShort ? end.delivered : range.length);
}

rangeEnd segmentReader::readBlocks(const readRange& range) {
  rangeEnd end;
  int64_t left = range.length;
  while (left > 0) {
    std::span<uint8_t> offered = offer(left);
    end.last = input_.Read(offered);
    if (end.last.n <= 0) break;
    end.delivered += end.last.n;
    left = sendBlock(offered, end.last.n, left, range.start);
    if (end.last.eof || end.last.err) break;
  }
  return end;
}

// The part of the next buffer that the read may fill: never more than the
// range still needs.
std::span<uint8_t> segmentReader::offer(int64_t left) {
  std::vector<uint8_t>& buffer = (*buffers_)[curBuffer_];
  return std::span<uint8_t>(alignedStart(buffer), static_cast<size_t>(std::min(left, bufSize_)));
}

// Reports and hands the block to every consumer; returns what is left of
// the range. A read that comes up short ends the range.
int64_t segmentReader::sendBlock(std::span<uint8_t> offered, int64_t n, int64_t left,
                                 int64_t start) {
  if (progress_) progress_(n);
  left = n < static_cast<int64_t>(offered.size()) ? 0 : left - n;
  segmentChunk chunk{offered.first(static_cast<size_t>(n)), left <= 0, start, buffers_};
  for (const chanPtr<segmentChunk>& out : out_) out->send(chunk);
  curBuffer_ ^= 1;
  return left;
}

}  // namespace

std::vector<chanPtr<segmentChunk>> readFile(taskGroup& tasks, inputFile& input, int64_t bufSize, int consumersCount,
                                            chanPtr<readRange> in, progressFunc progress) {
  auto reader = std::make_shared<segmentReader>(input, bufSize, consumersCount, std::move(progress));
  tasks.start([reader, in] { reader->run(*in); });
  return reader->outputs();
}
