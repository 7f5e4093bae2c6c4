#include "engine/reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>

#include "base/interruption.h"
#include "base/strings.h"

namespace {

// Two buffers: the next block is read while the consumers hash the current
// one. Small ranges that are waiting to be read go into one buffer one after
// the other and are sent together, so that a hash file of many one-sector
// ranges does not cost a hand-over between threads for every line. Every chunk carries a share of them (segmentChunk::buffers), so they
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
  segmentReader(firstError& errs, inputFile& input, int64_t bufSize, int consumersCount,
                progressFunc progress, int64_t inputSize, badSectorPolicy badSectors);
  const std::vector<chanPtr<segmentChunk>>& outputs() const { return out_; }
  void run(channel<readRange>& in);

 private:
  bool stopping();
  std::optional<readRange> nextRange(channel<readRange>& in);
  void readOne(const readRange& range);
  bool readBlock(const readRange& range, int64_t& at, int64_t& left);
  readResult fill(std::span<uint8_t> block);
  readResult salvage(std::span<uint8_t> block, int64_t at, const readResult& failed);
  std::span<uint8_t> offer(int64_t left);
  void sendBlock(std::span<uint8_t> block, bool isLast, int64_t start);
  void sendPending();
  void checkSizeHeld();
  void sizeChanged(int64_t seen);

  firstError& errs_;
  inputFile& input_;
  int64_t bufSize_;
  int64_t inputSize_;
  badSectorPolicy badSectors_;
  std::vector<sectorRun> unreadable_;  // of the block being read
  std::shared_ptr<bufferPair> buffers_;
  std::vector<chanPtr<segmentChunk>> out_;
  progressFunc progress_;
  std::vector<segmentChunk> pending_;  // read into the current buffer, not sent yet
  int64_t used_ = 0;                   // of the current buffer, by pending_
  int curBuffer_ = 0;
  int64_t currentReadOffset_ = 0;
};

segmentReader::segmentReader(firstError& errs, inputFile& input, int64_t bufSize, int consumersCount,
                             progressFunc progress, int64_t inputSize, badSectorPolicy badSectors)
    : errs_(errs),
      input_(input),
      bufSize_(bufSize),
      inputSize_(inputSize),
      badSectors_(badSectors),
      buffers_(std::make_shared<bufferPair>()),
      progress_(std::move(progress)) {
  for (std::vector<uint8_t>& buffer : *buffers_) buffer.resize(static_cast<size_t>(bufSize) + kBlockAlignment);
  for (int i = 0; i < consumersCount; i++) out_.push_back(makeChannel<segmentChunk>());
}

// On a failure the consumers are closed at once, for their receivers may
// wait on them before the range producer sends again; the ranges still
// coming are then taken and dropped, so that it does not wait for ever.
void segmentReader::run(channel<readRange>& in) {
  while (!stopping()) {
    std::optional<readRange> range = nextRange(in);
    if (!range) break;
    readOne(*range);
  }
  sendPending();
  if (!stopping() && inputSize_ != kAnySize) checkSizeHeld();
  for (const chanPtr<segmentChunk>& out : out_) out->close();
  while (in.receive()) {
  }
}

// Checked before every block: an interruption is seen within one block.
bool segmentReader::stopping() {
  if (interruptionRequested()) errs_.set(kInterrupted);
  return errs_.failed();
}

// What is read is sent before the reader waits for more ranges.
std::optional<readRange> segmentReader::nextRange(channel<readRange>& in) {
  if (std::optional<readRange> range = in.tryReceive()) return range;
  sendPending();
  return in.receive();
}

void segmentReader::readOne(const readRange& range) {
  // The range's first block must fit behind the segments packed so far.
  if (used_ + std::min(range.length, bufSize_) > bufSize_) sendPending();
  // Contiguous ranges are read on without seeking.
  if (range.start != currentReadOffset_ && errs_.check(input_.Seek(range.start, seekFrom::start).err)) return;
  int64_t at = range.start;
  int64_t left = range.length;
  while (left > 0 && !stopping() && readBlock(range, at, left)) {
  }
  // Past the end of the input every read meets the end again, wherever it
  // stands, so the next range reads on as if this one had been whole.
  currentReadOffset_ = range.start + range.length;
}

// Reads and sends the block at `at`; false when the range ends here early
// (the end of the input, or a failure recorded in errs_).
bool segmentReader::readBlock(const readRange& range, int64_t& at, int64_t& left) {
  std::span<uint8_t> block = offer(left);
  readResult r = fill(block);
  bool salvaged = r.err && r.unreadable;
  if (salvaged) r = salvage(block, at, r);
  at += r.n;
  if (r.err) {
    errs_.set(salvaged ? *r.err : readErrorAt(*r.err, input_.Name(), at));
    return false;
  }
  // Only the end of the input leaves a block part-filled.
  bool endedEarly = r.n < static_cast<int64_t>(block.size()) || (r.eof && r.n < left);
  if (endedEarly && inputSize_ != kAnySize) {
    sizeChanged(at);
    return false;
  }
  if (r.n == 0) return false;  // the end: no chunk, none marked last
  left = r.n < static_cast<int64_t>(block.size()) ? 0 : left - r.n;
  sendBlock(block.first(static_cast<size_t>(r.n)), left <= 0, range.start);
  return left > 0 && !r.eof;
}

// A read that comes up short before the end is continued: only the end of
// the input or an error leaves a block part-filled. A file that keeps
// delivering nothing, with neither, is taken to have ended.
readResult segmentReader::fill(std::span<uint8_t> block) {
  constexpr int kMostEmptyReads = 16;
  readResult total;
  int emptyReads = 0;
  while (static_cast<size_t>(total.n) < block.size() && !total.eof && !total.err) {
    readResult r = input_.Read(block.subspan(static_cast<size_t>(total.n)));
    total.n += r.n;
    total.err = r.err;
    total.unreadable = r.unreadable;
    emptyReads = r.n == 0 ? emptyReads + 1 : 0;
    total.eof = r.eof || emptyReads > kMostEmptyReads;
  }
  return total;
}

// Reads the block again by position; sequential reading goes on after it.
// A failure comes back with its report made.
readResult segmentReader::salvage(std::span<uint8_t> block, int64_t at, const readResult& failed) {
  salvagedBlock s = salvageBlock(input_, at, block, failed, badSectors_);
  if (!s.err) s.err = input_.Seek(at + s.n, seekFrom::start).err;
  unreadable_ = std::move(s.unreadable);
  return readResult{s.n, s.eof, s.err, false};
}

// The part of the next buffer that the read may fill: never more than the
// range still needs.
std::span<uint8_t> segmentReader::offer(int64_t left) {
  std::vector<uint8_t>& buffer = (*buffers_)[curBuffer_];
  return std::span<uint8_t>(alignedStart(buffer) + used_, static_cast<size_t>(std::min(left, bufSize_ - used_)));
}

// Reports the block and packs it behind the others in the buffer. A block
// that does not end its range, or one that leaves no room, is sent at once
// with the blocks packed before it.
void segmentReader::sendBlock(std::span<uint8_t> block, bool isLast, int64_t start) {
  if (progress_) progress_(static_cast<int64_t>(block.size()));
  pending_.push_back(segmentChunk{block, isLast, start, buffers_, std::move(unreadable_)});
  unreadable_.clear();
  // Every packed block starts on the alignment boundary, as the first does.
  int64_t aligned = static_cast<int64_t>(kBlockAlignment);
  used_ += (static_cast<int64_t>(block.size()) + aligned - 1) / aligned * aligned;
  if (!isLast || used_ + aligned > bufSize_) sendPending();
}

// Hands the packed blocks to every consumer as one chunk; the next block
// goes into the other buffer, which the consumers let go of when they took
// this chunk.
void segmentReader::sendPending() {
  if (pending_.empty()) return;
  segmentChunk chunk = std::move(pending_.front());
  chunk.packed.assign(std::make_move_iterator(pending_.begin() + 1), std::make_move_iterator(pending_.end()));
  pending_.clear();
  for (const chanPtr<segmentChunk>& out : out_) out->send(chunk);
  curBuffer_ ^= 1;
  used_ = 0;
}

// After the last range the input must end where it ended at the start and
// still report that size.
void segmentReader::checkSizeHeld() {
  statResult st = input_.Stat();
  if (errs_.check(st.err)) return;
  if (st.status.size != inputSize_) return sizeChanged(st.status.size);
  if (currentReadOffset_ != inputSize_ && errs_.check(input_.Seek(inputSize_, seekFrom::start).err)) return;
  std::array<uint8_t, 1> beyond{};
  readResult r = input_.Read(beyond);
  if (r.err) {
    errs_.set(readErrorAt(*r.err, input_.Name(), inputSize_));
  } else if (r.n > 0) {
    sizeChanged(inputSize_ + r.n);
  }
}

void segmentReader::sizeChanged(int64_t seen) { errs_.set(sizeChangedError(input_, inputSize_, seen)); }

}  // namespace

std::vector<chanPtr<segmentChunk>> readFile(taskGroup& tasks, firstError& errs, inputFile& input,
                                            int64_t bufSize, int consumersCount, chanPtr<readRange> in,
                                            progressFunc progress, int64_t inputSize,
                                            badSectorPolicy badSectors) {
  auto reader = std::make_shared<segmentReader>(errs, input, bufSize, consumersCount, std::move(progress),
                                                inputSize, badSectors);
  tasks.start([reader, in] { reader->run(*in); });
  return reader->outputs();
}

std::string sizeChangedError(int64_t atStart, int64_t now) {
  return formatString("input file changed size during the run: %lld bytes at the start, %lld bytes now",
                      static_cast<long long>(atStart), static_cast<long long>(now));
}

std::string sizeChangedError(inputFile& input, int64_t atStart, int64_t seen) {
  statResult st = input.Stat();
  return sizeChangedError(atStart, !st.err && st.status.size != atStart ? st.status.size : seen);
}

std::string readErrorAt(const std::string& err, const std::string& path, int64_t byte) {
  // A read that gave up for an interruption (standard input waiting for its
  // bytes) ends the run as every interruption does.
  if (err == kInterrupted) return err;
  std::string prefix = "read " + path + ": ";
  std::string reason = err.compare(0, prefix.size(), prefix) == 0 ? err.substr(prefix.size()) : err;
  return formatString("read %s at sector %lld (byte %lld): %s", path.c_str(),
                      static_cast<long long>(byte / kSectorSize), static_cast<long long>(byte), reason.c_str());
}
