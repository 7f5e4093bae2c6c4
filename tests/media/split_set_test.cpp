// Split raw images: parts read as one image, by Read and ReadAt, across
// every boundary; parts found by name, and sets with a gap or an empty part
// refused before any reading.
#include "media/split_set.h"

#include <gtest/gtest.h>

#include "base/file_system.h"
#include "base/strings.h"
#include "media/media.h"
#include "testing/fake_input.h"
#include "testing/scratch_dir.h"

namespace {

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Parts of the given sizes, cut from one patterned image.
std::vector<std::unique_ptr<inputFile>> partsOf(const std::vector<int64_t>& sizes, std::string* whole) {
  std::vector<std::unique_ptr<inputFile>> parts;
  int64_t at = 0;
  for (size_t i = 0; i < sizes.size(); i++) {
    std::string bytes = bytesOf(fakeInput::patternBytes(at, sizes[i]));
    *whole += bytes;
    parts.push_back(std::make_unique<fakeInput>("disk.00" + std::to_string(i + 1), bytes));
    at += sizes[i];
  }
  return parts;
}

std::string readAll(inputFile& f, size_t block) {
  std::string out;
  std::vector<uint8_t> buf(block);
  for (;;) {
    readResult r = f.Read(buf);
    // The message is evaluated only when the expectation fails, so the empty error of a good read
    // is not dereferenced.
    EXPECT_FALSE(r.err) << *r.err;
    out.append(buf.begin(), buf.begin() + r.n);
    // Zero bytes also end the loop, so a reader that gives neither eof nor an error cannot hang
    // the test.
    if (r.eof || r.n == 0 || r.err) return out;
  }
}

TEST(SplitSet, ReadsThePartsAsOneImage) {
  for (size_t block : {1, 7, 100, 4096}) {
    SCOPED_TRACE(block);
    std::string whole;
    Error err;
    std::unique_ptr<inputFile> set = joinParts(partsOf({100, 1, 250, 33}, &whole), &err);
    ASSERT_FALSE(err);
    EXPECT_EQ(set->Name(), "disk.001");
    EXPECT_EQ(set->Stat().status.size, 384);
    EXPECT_EQ(readAll(*set, block), whole);
    EXPECT_EQ(set->Describe(), "split raw image of 4 parts, disk.001 to disk.004");
  }
  std::string one;
  Error err;
  EXPECT_EQ(joinParts(partsOf({100}, &one), &err)->Describe(), "split raw image of 1 part, disk.001 to disk.001");
}

TEST(SplitSet, SeeksAndPositionedReadsCrossBoundaries) {
  std::string whole;
  Error err;
  std::unique_ptr<inputFile> set = joinParts(partsOf({100, 1, 250, 33}, &whole), &err);
  // The parts begin at 0, 100, 101 and 351, so these are first and last bytes of parts. From 99,
  // 40 bytes take 1, 1 and 38 bytes from three parts.
  for (int64_t start : {0, 99, 100, 101, 350, 383}) {
    SCOPED_TRACE(start);
    std::vector<uint8_t> buf(40);
    readResult r = set->ReadAt(start, buf);
    // Only 350 and 383 come up short, with 34 bytes and 1 byte, and so expect eof.
    int64_t expected = std::min<int64_t>(40, 384 - start);
    ASSERT_EQ(r.n, expected);
    EXPECT_EQ(r.eof, expected < 40);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + r.n), whole.substr(start, r.n));
    // The previous round left the sequential position at the end of the image, so the seek must
    // also work from there.
    ASSERT_FALSE(set->Seek(start, seekFrom::start).err);
    EXPECT_EQ(readAll(*set, 17), whole.substr(start));
  }
}

// A middle part that ends early would shift every later byte: an error,
// not a short image.
TEST(SplitSet, MiddlePartEndingEarlyIsAnError) {
  std::vector<std::unique_ptr<inputFile>> parts;
  parts.push_back(std::make_unique<fakeInput>("disk.001", std::string(10, 'a')));
  auto middle = std::make_unique<fakeInput>("disk.002", std::string(10, 'b'));
  middle->endAt(6);
  parts.push_back(std::move(middle));
  parts.push_back(std::make_unique<fakeInput>("disk.003", std::string(10, 'c')));
  Error err;
  std::unique_ptr<inputFile> set = joinParts(std::move(parts), &err);
  std::vector<uint8_t> buf(30);
  readResult r{};
  int64_t total = 0;
  do {
    // Each read fills the space after the bytes already delivered, so the total holds whether the
    // set stops at a boundary or reads across it.
    r = set->Read(std::span<uint8_t>(buf).subspan(static_cast<size_t>(total)));
    total += r.n;
  } while (!r.err && !r.eof && r.n > 0);
  // 10 bytes of the first part and 6 of the middle one; nothing of the third may follow the
  // missing 4.
  EXPECT_EQ(total, 16);
  EXPECT_EQ(r.err, "read disk.001: part disk.002 ended at byte 6, before its size at the start");
}

// A part's failure is the set's, read by Read or by ReadAt: the bytes
// before it delivered, the part named in the reason, and a bad sector
// still the medium's (unreadable) so that --bad-sectors decides.
TEST(SplitSet, PartFailureIsTheSetsAtTheSetsOffset) {
  struct failureCase {
    const char* title;
    bool positioned;
    bool badSector;
  };
  for (const failureCase& c : std::vector<failureCase>{{"bad sector, Read", false, true},
                                                       {"bad sector, ReadAt", true, true},
                                                       {"other error, Read", false, false},
                                                       {"other error, ReadAt", true, false}}) {
    SCOPED_TRACE(c.title);
    std::vector<std::unique_ptr<inputFile>> parts;
    parts.push_back(std::make_unique<fakeInput>(fakeInput::patterned("disk.001", 1024)));
    auto middle = std::make_unique<fakeInput>(fakeInput::patterned("disk.002", 2048));
    if (c.badSector) middle->badSectors(1, 1);
    else middle->errorAt(700, "read disk.002: Is a directory", 100);
    parts.push_back(std::move(middle));
    parts.push_back(std::make_unique<fakeInput>(fakeInput::patterned("disk.003", 512)));
    Error err;
    std::unique_ptr<inputFile> set = joinParts(std::move(parts), &err);
    ASSERT_FALSE(err);
    // 1024 + 2048 + 512 bytes: one call asks for the whole set, so the bytes before the failure
    // and the error must come back in the same result.
    std::vector<uint8_t> buf(3584);
    readResult r = c.positioned ? set->ReadAt(0, buf) : set->Read(buf);
    // The bad sector starts at byte 512 of the middle part, the other error at byte 700, each
    // counted after the 1024 bytes of the first part.
    EXPECT_EQ(r.n, c.badSector ? 1024 + 512 : 1024 + 700);
    EXPECT_EQ(r.unreadable, c.badSector);
    // The part's own "read disk.002: " prefix is dropped and replaced by the set's name and the
    // part's, so the reason is not introduced twice.
    EXPECT_EQ(r.err, std::string("read disk.001: part disk.002: ") +
                         (c.badSector ? "Input/output error" : "Is a directory"));
  }
}

TEST(SplitSet, EmptyPartIsRefused) {
  std::vector<std::unique_ptr<inputFile>> parts;
  parts.push_back(std::make_unique<fakeInput>("disk.001", "abc"));
  parts.push_back(std::make_unique<fakeInput>("disk.002", ""));
  parts.push_back(std::make_unique<fakeInput>("disk.003", "abc"));
  Error err;
  EXPECT_EQ(joinParts(std::move(parts), &err), nullptr);
  EXPECT_EQ(err, "part disk.002 of split image disk.001 is empty");
}

std::unique_ptr<inputFile> openNamed(const std::string& path, Error* err) {
  std::unique_ptr<inputFile> f = platform::openInput(path, err);
  // openMedia gets the file only if the open succeeded; both steps report through the same err.
  return *err ? nullptr : openMedia(std::move(f), err);
}

struct setCase {
  const char* title;
  std::vector<std::string> names;  // written in order, each with its own bytes; NAME= is empty
  std::string opened;
  std::string error;               // empty: the set reads every part
};

// stem + each number from `from` to `to`, in `width` digits.
std::vector<std::string> numbered(const std::string& stem, int from, int to, int width) {
  std::vector<std::string> names;
  for (int i = from; i <= to; i++) names.push_back(stem + formatString("%0*d", width, i));
  return names;
}

// The first count names of stem and two letters, as split -a 2 gives them.
std::vector<std::string> lettered(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; i++) names.push_back(stem + char('a' + i / 26) + char('a' + i % 26));
  return names;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "$/" is the scratch directory as the platform writes its paths.
std::string inDir(std::string text, const scratchDir& dir) {
  std::string prefix = dir.absolute("x");
  prefix.pop_back();
  for (size_t at = 0; (at = text.find("$/", at)) != std::string::npos; at += prefix.size()) text.replace(at, 2, prefix);
  return text;
}

TEST(SplitSet, PartsAreFoundByName) {
  const std::string later = "it is a later part of the split image ";
  const std::vector<setCase> cases = {
      {"numeric", {"d.001", "d.002", "d.003"}, "d.001", ""},
      {"numeric from zero", {"d.000", "d.001", "d.002"}, "d.000", ""},
      {"alphabetic", {"d.aa", "d.ab", "d.ac"}, "d.aa", ""},
      {"split's names without a dot", {"xaa", "xab", "xac"}, "xaa", ""},
      {"split -d without a dot", {"x00", "x01", "x02"}, "x00", ""},
      {"grown past 999", numbered("d.", 1, 1002, 3), "d.001", ""},
      {"split -d widening at 89", numbered("x", 0, 89, 2) + numbered("x", 9000, 9002, 4), "x00", ""},
      {"a fixed width of two past 89", numbered("d.", 0, 99, 2), "d.00", ""},
      {"a fixed width of two past yz", lettered("d.", 660), "d.aa", ""},
      {"one part", {"d.001"}, "d.001", ""},
      {"one part named as split names it", {"xaa"}, "xaa", ""},
      {"gap", {"d.001", "d.002", "d.004"}, "d.001",
       "split image $/d.001 has a gap: part $/d.003 is missing, but $/d.004 exists"},
      {"gap after the first part", {"xaa", "xac"}, "xaa",
       "split image $/xaa has a gap: part $/xab is missing, but $/xac exists"},
      {"gap where split widens", numbered("x", 0, 89, 2) + numbered("x", 9001, 9001, 4), "x00",
       "split image $/x00 has a gap: part $/x9000 is missing, but $/x9001 exists"},
      {"gap in a fixed width of two", numbered("x", 0, 90, 2) + numbered("x", 92, 92, 2), "x00",
       "split image $/x00 has a gap: part $/x91 is missing, but $/x92 exists"},
      {"both widths go on", numbered("d.", 0, 90, 2) + numbered("d.", 9000, 9000, 4), "d.00",
       "split image $/d.00 is ambiguous: both $/d.9000 and $/d.90 follow $/d.89"},
      {"later part named", {"d.001", "d.002"}, "d.002",
       "cannot read $/d.002 as a disk: " + later + "$/d.001; name its first part"},
      {"first part from one beside one from zero", {"d.000", "d.001", "d.002"}, "d.001",
       "cannot read $/d.001 as a disk: " + later + "$/d.000; name its first part"},
      {"later part of split's names", {"xaa", "xab"}, "xab",
       "cannot read $/xab as a disk: " + later + "$/xaa; name its first part"},
      {"grown part named", numbered("d.", 1, 1000, 3), "d.1000",
       "cannot read $/d.1000 as a disk: " + later + "$/d.001; name its first part"},
      {"empty middle part", {"d.001", "d.002=", "d.003"}, "d.001", "part $/d.002 of split image $/d.001 is empty"},
  };
  for (const setCase& c : cases) {
    SCOPED_TRACE(c.title);
    scratchDir dir;
    std::string whole;
    for (const std::string& entry : c.names) {
      bool empty = entry.back() == '=';
      std::string name = empty ? entry.substr(0, entry.size() - 1) : entry;
      std::string bytes = empty ? "" : name + "|";
      dir.write(name, bytes);
      whole += bytes;
    }
    Error err;
    std::unique_ptr<inputFile> set = openNamed(dir.absolute(c.opened), &err);
    if (!c.error.empty()) {
      EXPECT_EQ(err, inDir(c.error, dir));
      continue;
    }
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(readAll(*set, 5), whole);
  }
}

}  // namespace
