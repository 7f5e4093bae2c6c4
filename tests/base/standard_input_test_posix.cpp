// Standard input as a source (POSIX): descriptor 0 made a pipe or a
// directory for each case. A read fills its buffer unless the input ends
// first, whatever blocks the writer hands over; the byte the run waits for
// before it makes any file is delivered by the first read, not lost; the
// end is a read that delivers nothing; only the position reached can be
// sought; the size is what was read so far.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "base/standard_input.h"
#include "testing/scratch_dir.h"

namespace {

// Descriptor 0 is fd for the test's length, then what it was.
class standardInputAs {
 public:
  explicit standardInputAs(int fd) : saved_(::dup(STDIN_FILENO)) {
    EXPECT_GE(::dup2(fd, STDIN_FILENO), 0);
    ::close(fd);
  }
  ~standardInputAs() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// The bytes in the pipe that is standard input.
int unread() {
  int n = 0;
  return ::ioctl(STDIN_FILENO, FIONREAD, &n) == 0 ? n : 0;
}

struct pipeEnds {
  int read = -1;
  int write = -1;
};

pipeEnds makePipe() {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  return {fds[0], fds[1]};
}

// Writes each block in turn from a thread of its own, the next one only
// once the pipe is empty again, then closes the pipe: each read of the
// pipe gets one block, as from a writer that hands over blocks as they
// come.
class pipeWriter {
 public:
  explicit pipeWriter(std::vector<std::string> blocks) {
    pipeEnds ends = makePipe();
    in_ = std::make_unique<standardInputAs>(ends.read);
    writer_ = std::thread([fd = ends.write, blocks = std::move(blocks)] {
      for (const std::string& block : blocks) {
        EXPECT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        while (unread() > 0) std::this_thread::yield();
      }
      ::close(fd);
    });
  }
  ~pipeWriter() { writer_.join(); }

 private:
  std::unique_ptr<standardInputAs> in_;
  std::thread writer_;
};

std::string readOf(streamedInput& in, size_t n, readResult* r) {
  std::string bytes(n, '\0');
  *r = in.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), n));
  bytes.resize(static_cast<size_t>(r->n));
  return bytes;
}

TEST(StandardInput, AReadFillsItsBufferUnlessTheInputEndsAndTheEndDeliversNothing) {
  pipeWriter writer({"ab", "c", "\r\n\x1a", "defg"});  // 10 bytes in blocks of 2, 1, 3 and 4
  std::unique_ptr<streamedInput> in = openStandardInput();
  struct {
    size_t want;
    std::string bytes;
    bool eof;
  } reads[] = {{4, "abc\r", false}, {4, "\n\x1a" "de", false}, {4, "fg", false}, {4, "", true}, {4, "", true}};
  int64_t position = 0;
  for (const auto& step : reads) {
    readResult r;
    EXPECT_EQ(readOf(*in, step.want, &r), step.bytes);
    EXPECT_EQ(r.eof, step.eof);
    EXPECT_EQ(r.err, std::nullopt);
    position += r.n;
    EXPECT_EQ(in->Stat().status.size, position);
  }
  EXPECT_TRUE(in->ended());
}

TEST(StandardInput, TheFirstByteAwaitedIsDeliveredByTheFirstRead) {
  const std::vector<std::vector<std::string>> inputs = {{"x"}, {"x", "yz"}, {"xyz"}};
  for (const std::vector<std::string>& blocks : inputs) {
    pipeWriter writer(blocks);
    std::unique_ptr<streamedInput> in = openStandardInput();
    bool empty = true;
    EXPECT_EQ(in->awaitFirstByte(&empty), std::nullopt);
    EXPECT_FALSE(empty);
    std::string all;
    for (const std::string& b : blocks) all += b;
    readResult r;
    EXPECT_EQ(readOf(*in, 8, &r), all);
    EXPECT_EQ(r.eof, false);
    EXPECT_EQ(readOf(*in, 8, &r), "");
    EXPECT_TRUE(r.eof);
  }
}

TEST(StandardInput, AnInputThatEndsAtOnceIsEmpty) {
  pipeWriter writer({});
  std::unique_ptr<streamedInput> in = openStandardInput();
  bool empty = false;
  EXPECT_EQ(in->awaitFirstByte(&empty), std::nullopt);
  EXPECT_TRUE(empty);
  EXPECT_TRUE(in->ended());
  readResult r;
  EXPECT_EQ(readOf(*in, 8, &r), "");
  EXPECT_TRUE(r.eof);
}

TEST(StandardInput, OnlyThePositionReachedCanBeSought) {
  pipeWriter writer({"abcdef"});
  std::unique_ptr<streamedInput> in = openStandardInput();
  readResult r;
  ASSERT_EQ(readOf(*in, 4, &r), "abcd");
  const std::string refused = "seek standard input: it is read once, in order, as it comes";
  struct {
    int64_t offset;
    seekFrom whence;
    Error err;
  } seeks[] = {{4, seekFrom::start, std::nullopt},  {0, seekFrom::current, std::nullopt},
               {0, seekFrom::start, refused},       {5, seekFrom::start, refused},
               {-1, seekFrom::current, refused},    {0, seekFrom::end, refused}};
  for (const auto& s : seeks) {
    seekResult sought = in->Seek(s.offset, s.whence);
    EXPECT_EQ(sought.err, s.err) << s.offset;
    if (!s.err) {
      EXPECT_EQ(sought.offset, 4);
    }
  }
  EXPECT_EQ(readOf(*in, 4, &r), "ef");
}

// A read that fails is an error, not the end: a directory as standard
// input.
TEST(StandardInput, AReadThatFailsIsAnErrorNotTheEnd) {
  scratchDir dir;
  standardInputAs in(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  std::unique_ptr<streamedInput> stream = openStandardInput();
  bool empty = true;
  EXPECT_EQ(stream->awaitFirstByte(&empty), "read standard input: Is a directory");
  EXPECT_FALSE(empty);
  EXPECT_FALSE(stream->ended());
  readResult r;
  readOf(*stream, 8, &r);
  EXPECT_EQ(r.err, "read standard input: Is a directory");
  EXPECT_FALSE(r.eof);
}

}  // namespace
