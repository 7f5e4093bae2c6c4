// EWF images made here by ewfacquire from generated images and read back
// through the EWF reader: the disk's bytes, its size, the digests stored
// at acquisition, from one reader and from several threads at once, and a
// damaged chunk reported as a read error of exactly its sectors.
#include "media/ewf_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "base/file_system.h"
#include "media/media.h"
#include "testing/fake_input.h"
#include "testing/reference_digest.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// A disk of random-looking and zero regions, a multiple of 512 bytes.
std::string diskBytes(int64_t size) {
  std::vector<uint8_t> v = fakeInput::patternBytes(0, size);
  for (int64_t i = size / 3; i < size / 2; i++) v[static_cast<size_t>(i)] = 0;
  return std::string(v.begin(), v.end());
}

int sh(const std::string& command) { return std::system(command.c_str()); }

// ewfacquire, unattended, with the given options: the EWF image "ev" of
// raw in dir.
void acquire(const scratchDir& dir, const std::string& raw, const std::string& options) {
  std::string cmd = "cd '" + dir.path() + "' && ewfacquire -u -q -d sha1 " + options + " -t ev " + raw +
                    " >/dev/null 2>&1";
  ASSERT_EQ(sh(cmd), 0) << cmd;
}

std::unique_ptr<inputFile> openDisk(const std::string& path, Error* err) {
  std::unique_ptr<inputFile> f = platform::openInput(path, err);
  return *err ? nullptr : openMedia(std::move(f), err);
}

std::string readAll(inputFile& f) {
  std::string out;
  std::vector<uint8_t> buf(3 * MiB / 2);
  for (;;) {
    readResult r = f.Read(buf);
    EXPECT_FALSE(r.err) << *r.err;
    out.append(buf.begin(), buf.begin() + r.n);
    if (r.eof || r.n == 0 || r.err) return out;
  }
}

std::vector<uint8_t> digestOf(const std::string& name, const std::string& bytes) {
  return referenceDigest(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

struct ewfCase {
  const char* title;
  std::string options;
  int64_t size;
  size_t segments;
};

TEST(EwfImage, ReadsTheDiskInside) {
  const std::vector<ewfCase> cases = {
      {"uncompressed, one segment", "-c none", 3 * MiB + 512, 1},
      {"compressed, one segment", "-c best", 3 * MiB, 1},
      {"compressed, several segments", "-c fast -S 1MiB", 5 * MiB, 5},
      {"uncompressed, several segments, small chunks", "-c none -S 1MiB -b 16", 3 * MiB, 4},
  };
  for (const ewfCase& c : cases) {
    SCOPED_TRACE(c.title);
    scratchDir dir;
    std::string disk = diskBytes(c.size);
    dir.write("disk.raw", disk);
    acquire(dir, "disk.raw", c.options);
    Error err;
    std::unique_ptr<inputFile> image = openDisk(dir.absolute("ev.E01"), &err);
    ASSERT_FALSE(err) << *err;
    EXPECT_EQ(image->Stat().status.size, c.size);
    EXPECT_EQ(readAll(*image), disk);
    std::string describe = image->Describe();
    EXPECT_EQ(describe.substr(0, describe.find(',')), "EWF image of " + std::to_string(c.segments) +
                                                          (c.segments == 1 ? " segment file" : " segment files"));
    std::vector<storedDigest> stored = image->StoredDigests();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "md5");
    EXPECT_EQ(stored[0].hash, digestOf("md5", disk));
    EXPECT_EQ(stored[1].name, "sha1");
    EXPECT_EQ(stored[1].hash, digestOf("sha1", disk));
  }
}

// Each thread reads through a handle of its own: the bytes at every offset
// are those of the disk, whichever thread reads them.
TEST(EwfImage, PositionedReadsFromManyThreads) {
  scratchDir dir;
  std::string disk = diskBytes(4 * MiB);
  dir.write("disk.raw", disk);
  acquire(dir, "disk.raw", "-c fast -S 1MiB");
  Error err;
  std::unique_ptr<inputFile> image = openDisk(dir.absolute("ev.E01"), &err);
  ASSERT_FALSE(err) << *err;
  constexpr int kThreads = 4;
  std::vector<std::string> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      std::vector<uint8_t> buf(100000);
      for (int64_t at = t * 7919; at < 4 * MiB; at += kThreads * 100000) {
        readResult r = image->ReadAt(at, buf);
        if (r.err || std::string(buf.begin(), buf.begin() + r.n) != disk.substr(at, r.n)) {
          seen[t] = "wrong bytes at " + std::to_string(at);
          return;
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (const std::string& s : seen) EXPECT_EQ(s, "");
}

// One flipped byte inside a compressed chunk: the read delivers the bytes
// before the chunk and fails naming the chunk's sectors (64 of them).
TEST(EwfImage, DamagedChunkIsAReadErrorOfItsSectors) {
  scratchDir dir;
  std::string disk = diskBytes(2 * MiB);
  dir.write("disk.raw", disk);
  acquire(dir, "disk.raw", "-c best -b 64");
  std::string e01 = dir.read("ev.E01");
  // The chunks' data follow the header of the "sectors" section; these
  // bytes barely compress, so three chunks on lies inside the fourth or so.
  size_t sectors = e01.find("sectors");
  ASSERT_NE(sectors, std::string::npos);
  size_t inside = sectors + 76 + 3 * 32768 + 100;
  dir.patch("ev.E01", static_cast<int64_t>(inside), std::string(1, static_cast<char>(e01[inside] ^ 0x40)));
  ASSERT_NE(sh("ewfverify -q '" + dir.absolute("ev.E01") + "' >/dev/null 2>&1"), 0);
  Error err;
  std::unique_ptr<inputFile> image = openDisk(dir.absolute("ev.E01"), &err);
  ASSERT_FALSE(err) << *err;
  std::vector<uint8_t> buf(2 * MiB);
  readResult r = image->ReadAt(0, buf);
  ASSERT_TRUE(r.err);
  int64_t firstSector = r.n / 512;
  EXPECT_EQ(r.n % 32768, 0);
  EXPECT_EQ(*r.err, "read " + dir.absolute("ev.E01") + ": chunk checksum error in sectors " +
                        std::to_string(firstSector) + "-" + std::to_string(firstSector + 63));
  // The medium's failure: --bad-sectors decides what it does.
  EXPECT_TRUE(r.unreadable);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + r.n), disk.substr(0, static_cast<size_t>(r.n)));
  // Every sector of the chunk read again is still refused, the sector
  // after it reads.
  for (int64_t at : {r.n, r.n + 63 * 512}) {
    readResult again = image->ReadAt(at, std::span<uint8_t>(buf).first(512));
    EXPECT_EQ(again.n, 0);
    EXPECT_TRUE(again.unreadable);
    EXPECT_EQ(again.err, r.err);
  }
  readResult after = image->ReadAt(r.n + 64 * 512, std::span<uint8_t>(buf).first(512));
  EXPECT_FALSE(after.err);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 512), disk.substr(static_cast<size_t>(r.n + 64 * 512), 512));
}

// What the header records, under the program's names and in its order;
// the values it leaves empty are left out.
TEST(EwfImage, HeaderValuesAsTheContainerRecordsThem) {
  scratchDir dir;
  dir.write("disk.raw", diskBytes(MiB));
  acquire(dir, "disk.raw", "-c fast -C 'case 7' -D 'the laptop' -E ev-42 -e 'J. Roe' -N 'sealed bag'");
  Error err;
  std::unique_ptr<inputFile> image = openDisk(dir.absolute("ev.E01"), &err);
  ASSERT_FALSE(err) << *err;
  std::vector<std::string> seen;
  for (const headerValue& v : image->HeaderValues()) seen.push_back(v.name + "=" + v.value);
  ASSERT_EQ(seen.size(), 6u);
  seen.pop_back();
  std::vector<std::string> want = {"case number=case 7", "evidence number=ev-42", "examiner=J. Roe",
                                   "description=the laptop", "notes=sealed bag"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(image->HeaderValues().back().name, "acquisition date");
  // A value the acquisition left empty is left out.
  scratchDir bare;
  bare.write("disk.raw", diskBytes(MiB));
  acquire(bare, "disk.raw", "-c fast -N ''");
  std::unique_ptr<inputFile> plain = openDisk(bare.absolute("ev.E01"), &err);
  ASSERT_FALSE(err) << *err;
  for (const headerValue& v : plain->HeaderValues()) EXPECT_NE(v.name, "notes");
}

struct foreignCase {
  const char* title;
  std::string otherDisk;   // what the other acquisition is made of
  std::string options;     // and how
  std::string swapped;     // its segment file put in the set
  std::string reason;
};

// A segment file that libewf will not take into the set is named: found
// among six by opening the first ones, whether it fails where it stands or
// ends the set too early.
TEST(EwfImage, SegmentFileOfAnotherAcquisitionIsNamed) {
  std::string disk = diskBytes(5 * MiB);
  const std::vector<foreignCase> cases = {
      {"a larger disk", diskBytes(6 * MiB), "-c none -S 1MiB", "ev.E04", "number of chunks does not match"},
      {"the same disk in larger segment files, whose last one ends the set", disk, "-c none -S 2MiB", "ev.E03",
       "last segment number mismatch"},
      {"the last one of a larger disk", diskBytes(6 * MiB), "-c none -S 1MiB", "ev.E06",
       "number of chunks does not match"},
  };
  for (const foreignCase& c : cases) {
    SCOPED_TRACE(c.title);
    scratchDir dir;
    dir.write("disk.raw", disk);
    dir.write("other.raw", c.otherDisk);
    acquire(dir, "disk.raw", "-c none -S 1MiB");
    ASSERT_EQ(sh("cd '" + dir.path() + "' && mkdir o && cd o && ewfacquire -u -q " + c.options +
                 " -t ev ../other.raw >/dev/null 2>&1 && cp " + c.swapped + " ../" + c.swapped),
              0);
    Error err;
    EXPECT_EQ(openDisk(dir.absolute("ev.E01"), &err), nullptr);
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "cannot read " + dir.absolute("ev.E01") + " as a disk: segment file " + dir.absolute(c.swapped) +
                        " is not of the acquisition of " + dir.absolute("ev.E01") + ": " + c.reason);
  }
}

TEST(EwfImage, WhatIsNoDiskIsRefusedInOneLine) {
  scratchDir dir;
  // An EWF signature followed by nothing that libewf can use.
  dir.write("bad.E01", std::string("EVF\x09\x0d\x0a\xff\x00", 8) + std::string(200, '\x01'));
  Error err;
  EXPECT_EQ(openDisk(dir.absolute("bad.E01"), &err), nullptr);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->find("cannot read " + dir.absolute("bad.E01") + " as a disk: "), 0u) << *err;
  EXPECT_EQ(err->find('\n'), std::string::npos) << *err;
}

}  // namespace
