// Raw images, one file or a split set, written in pieces out of order and
// from several threads, published through the run's set of outputs and
// read back through --media's reader; write failures name the file.
#include <gtest/gtest.h>

#include <thread>

#include "base/file_system.h"
#include "image_support.h"
#include "imaging/image_names.h"
#include "imaging/output_set_files.h"
#include "imaging/target_format.h"
#include "testing/fake_output.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

struct rawCase {
  const char* title;
  const char* target;
  int64_t split;
  int64_t size;
  std::vector<std::string> parts;
  bool readsBack;  // --media joins the set
};

const rawCase kRawCases[] = {
    {"one file", "disk.dd", 0, 3 * MiB + 512, {"disk.dd"}, true},
    {"numbered parts, the last short", "disk.001", MiB, 3 * MiB + 512, {"disk.001", "disk.002", "disk.003", "disk.004"},
     true},
    {"parts that fill the last", "disk.001", MiB, 2 * MiB, {"disk.001", "disk.002"}, true},
    {"lettered parts", "disk.aa", MiB + 512, 3 * MiB, {"disk.aa", "disk.ab", "disk.ac"}, true},
    {"parts from zero", "disk.000", MiB, 2 * MiB + 1, {"disk.000", "disk.001", "disk.002"}, true},
    {"a part size that is no multiple of the piece", "disk.001", 700 * KiB, 2 * MiB,
     {"disk.001", "disk.002", "disk.003"}, true},
};

TEST(RawWriters, WriteEveryByteWhereItBelongsInAnyOrder) {
  for (const rawCase& c : kRawCases) {
    for (writeOrder order : {writeOrder::forward, writeOrder::backward, writeOrder::evensThenOdds}) {
      SCOPED_TRACE(std::string(c.title) + ", order " + std::to_string(static_cast<int>(order)));
      scratchDir dir;
      std::string source = sourceBytes(c.size);
      imageTarget chosen;
      ASSERT_FALSE(chooseTarget(dir.absolute(c.target), c.split, std::nullopt, &chosen));
      imageParams params;
      params.mediaSize = c.size;
      writtenImage w = writeImage(dir.absolute(c.target), chosen, params, source, 256 * KiB, order);
      ASSERT_FALSE(w.err) << *w.err;
      std::vector<std::string> expected;
      for (const std::string& p : c.parts) expected.push_back(dir.absolute(p));
      EXPECT_EQ(w.files, expected);
      EXPECT_EQ(dir.entries(), c.parts) << "no partial file stays";
      std::string joined;
      for (const std::string& p : c.parts) joined += dir.read(p);
      EXPECT_TRUE(joined == source) << "the parts hold the source in order";
      for (size_t i = 0; i + 1 < c.parts.size(); i++) {
        EXPECT_EQ(static_cast<int64_t>(dir.read(c.parts[i]).size()), c.split) << c.parts[i];
      }
      if (!c.readsBack) continue;
      Error err;
      std::string disk = readDisk(dir.absolute(c.target), &err);
      ASSERT_FALSE(err) << *err;
      EXPECT_TRUE(disk == source) << "--media reads back the source";
    }
  }
}

// Workers write their pieces at their offsets at the same time; pieces
// straddle the parts' ends.
TEST(RawWriters, TakePiecesFromSeveralThreadsAtOnce) {
  scratchDir dir;
  const int64_t size = 6 * MiB;
  const int64_t piece = 96 * KiB;
  std::string source = sourceBytes(size);
  imageTarget chosen;
  ASSERT_FALSE(chooseTarget(dir.absolute("disk.001"), MiB, std::nullopt, &chosen));
  imageParams params;
  params.mediaSize = size;
  outputSet set;
  outputSetFiles files(set);
  std::vector<std::string> names;
  ASSERT_FALSE(imageNames(dir.absolute("disk.001"), chosen, size, 0, &names));
  files.plan(names);
  ASSERT_FALSE(set.check());
  Error err;
  auto writer = openImageWriter(dir.absolute("disk.001"), chosen, params, files, &err);
  ASSERT_FALSE(err) << *err;
  const int workers = 4;
  std::vector<Error> errs(workers);
  std::vector<std::thread> threads;
  std::vector<int64_t> offsets = pieceOffsets(size, piece, writeOrder::backward);
  for (int w = 0; w < workers; w++) {
    threads.emplace_back([&, w] {
      const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
      for (size_t i = static_cast<size_t>(w); i < offsets.size(); i += workers) {
        size_t n = static_cast<size_t>(std::min(piece, size - offsets[i]));
        Error e = writer->WriteAt(offsets[i], std::span<const uint8_t>(bytes + offsets[i], n));
        if (e && !errs[w]) errs[w] = e;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const Error& e : errs) ASSERT_FALSE(e) << *e;
  ASSERT_FALSE(writer->Finish());
  ASSERT_FALSE(set.publish());
  Error readErr;
  EXPECT_TRUE(readDisk(dir.absolute("disk.001"), &readErr) == source);
  EXPECT_FALSE(readErr);
}

// Every name the image may take is checked before reading: a later part,
// or a later EWF segment, that is the source is refused, and nothing is
// written.
TEST(ImageTargets, ALaterFileThatIsTheSourceIsRefusedBeforeReading) {
  struct clashCase {
    const char* target;
    int64_t split;
    const char* source;
  } cases[] = {{"disk.001", MiB, "disk.003"}, {"ev.E01", MiB, "ev.E03"}};
  for (const clashCase& c : cases) {
    SCOPED_TRACE(c.source);
    scratchDir dir;
    std::string source = dir.write(c.source, "evidence");
    Error err;
    std::unique_ptr<inputFile> in = platform::openInput(source, &err);
    ASSERT_FALSE(err) << *err;
    imageTarget chosen;
    ASSERT_FALSE(chooseTarget(dir.absolute(c.target), c.split, std::nullopt, &chosen));
    outputSet set;
    set.addInput("input", source, in->Stat().status.id);
    outputSetFiles files(set);
    std::vector<std::string> names;
    ASSERT_FALSE(imageNames(dir.absolute(c.target), chosen, 3 * MiB, 0, &names));
    files.plan(names);
    err = set.check();
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "image file " + source + " is the input file itself, refusing to overwrite it.");
    EXPECT_EQ(dir.read(c.source), "evidence");
  }
}

// Hands out fake files; the one named failing fails at byte failAt.
class fakeFiles : public imageFiles {
 public:
  fakeFiles(std::string failing, int64_t failAt) : failing_(std::move(failing)), failAt_(failAt) {}
  std::unique_ptr<outputFile> Create(const std::string& name, Error* err) override {
    *err = std::nullopt;
    made_.push_back(std::make_unique<fakeOutput>(name + ".partial"));
    if (name == failing_) made_.back()->failAt(failAt_, "write " + name + ".partial: No space left on device");
    return handOver(*made_.back());
  }
  Error Adopt(const std::string& name, const std::string&) override { return "adopted " + name; }
  std::unique_ptr<outputFile> TakeOver(const std::string& name, std::unique_ptr<inputFile>*, Error* err) override {
    *err = "taken over " + name;
    return nullptr;
  }
  fileId Id(const std::string&) const override { return {}; }

 private:
  std::string failing_;
  int64_t failAt_;
  std::vector<std::unique_ptr<fakeOutput>> made_;
};

TEST(RawWriters, AWriteFailureNamesTheFile) {
  struct failCase {
    const char* target;
    int64_t split;
    const char* failing;
  } cases[] = {{"disk.dd", 0, "disk.dd"}, {"disk.001", MiB, "disk.002"}, {"disk.aa", MiB, "disk.ac"}};
  for (const failCase& c : cases) {
    SCOPED_TRACE(c.target);
    imageTarget chosen;
    ASSERT_FALSE(chooseTarget(c.target, c.split, std::nullopt, &chosen));
    imageParams params;
    params.mediaSize = 3 * MiB;
    fakeFiles files(c.failing, 100 * KiB);
    Error err;
    auto writer = openImageWriter(c.target, chosen, params, files, &err);
    ASSERT_FALSE(err) << *err;
    err = writeSource(*writer, sourceBytes(params.mediaSize), 64 * KiB, writeOrder::evensThenOdds);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, std::string("write ") + c.failing + ".partial: No space left on device");
  }
}

TEST(RawWriters, RefuseBytesOutsideTheImage) {
  imageTarget chosen;
  ASSERT_FALSE(chooseTarget("disk.001", MiB, std::nullopt, &chosen));
  imageParams params;
  params.mediaSize = 2 * MiB;
  fakeFiles files("", 0);
  Error err;
  auto writer = openImageWriter("disk.001", chosen, params, files, &err);
  ASSERT_FALSE(err);
  std::vector<uint8_t> bytes(4096);
  err = writer->WriteAt(2 * MiB - 2048, bytes);
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "write disk.001: bytes 2095104 to 2099200 lie outside the image of 2097152 bytes");
}

}  // namespace
