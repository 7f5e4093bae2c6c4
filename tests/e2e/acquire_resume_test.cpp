// acquire --resume from the command line, over the partial files an
// interrupted acquisition leaves (made here with the program's own sealing):
// a raw or a split image is continued to the files of an uninterrupted
// acquisition, byte for byte, image and hash files, whatever --jobs and
// wherever the run stopped; bytes written after the kept ones are written
// again. An image file cut, missing, replaced or swapped with another part,
// another source, hash files that calc left (or that an acquisition left,
// for calc) and an EWF target are refused in one line, and every file is
// left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "e2e/run_util.h"
#include "e2e/seal_util.h"
#include "testing/sample_digests.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t kSegment = 2 * MiB;
constexpr int64_t kPart = 3 * MiB;

// Four segments, the last of 1 MiB and two sectors; three parts of a split
// set, which do not end where segments end.
const std::string& source() {
  static const std::string bytes = sampleBytes(7 * MiB + 1024, 7);
  return bytes;
}

std::string linesOf(const std::string& file, size_t count) {
  size_t end = 0;
  for (size_t i = 0; i < count; i++) end = file.find("\r\n", end) + 2;
  return file.substr(0, end);
}

std::map<std::string, std::string> filesOf(const runDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = dir.read(entry.path().filename().string());
  }
  return files;
}

// A raw image in one file, or a split set of parts of kPart bytes.
struct targetCase {
  const char* target;
  std::vector<std::string> parts;
  std::vector<std::string> options;
};

const targetCase kRaw{"disk.dd", {"disk.dd"}, {}};
const targetCase kSplit{"disk.001", {"disk.001", "disk.002", "disk.003"}, {"--split", "3M"}};

std::vector<std::string> acquireArgs(const targetCase& t, const std::string& jobs) {
  std::vector<std::string> args = {"acquire", "-q", "src.img", t.target, "md5", "sha1", "-s", "2M", "-j", jobs};
  args.insert(args.end(), t.options.begin(), t.options.end());
  return args;
}

std::vector<std::string> partials(const targetCase& t) {
  std::vector<std::string> names;
  for (const std::string& part : t.parts) names.push_back(part + ".partial");
  return names;
}

// What an acquisition stopped after kept segments leaves: every part of
// the image holding the bytes the kept lines cover, and after them, where
// the part goes on, bytes that a worker ahead wrote (here not the
// source's); hash files with the kept lines and part of the next one,
// each sealed over the image's files.
void leaveStoppedRun(const runDir& dir, const targetCase& t, size_t kept) {
  int64_t covered = std::min<int64_t>(static_cast<int64_t>(kept) * kSegment, source().size());
  int64_t partSize = t.parts.size() == 1 ? static_cast<int64_t>(source().size()) : kPart;
  for (size_t i = 0; i < t.parts.size(); i++) {
    int64_t start = static_cast<int64_t>(i) * partSize;
    int64_t length = std::clamp<int64_t>(covered - start, 0, partSize);
    int64_t full = std::min<int64_t>(partSize, source().size() - start);
    std::string ahead(static_cast<size_t>(std::min<int64_t>(full - length, 5000)), 'x');
    dir.write(t.parts[i] + ".partial", source().substr(static_cast<size_t>(start), static_cast<size_t>(length)) + ahead);
  }
  for (const char* hash : {"md5", "sha1"}) {
    std::string full = expectedHashFile(hash, source(), kSegment);
    std::string lines = linesOf(full, kept);
    sealedRun run{hash, kSegment, static_cast<int64_t>(source().size()), {"src.img"}, partials(t)};
    writeSealedPartial(dir, run, "Hashes-src.img-" + std::string(hash) + ".csv.partial",
                       lines + full.substr(lines.size(), kept < 4 ? 7 : 0));
  }
}

struct resumeCase {
  size_t kept;
  std::string console;
};

TEST(AcquireResume, AStoppedAcquisitionIsContinuedToTheFilesOfAnUninterruptedOne) {
  const resumeCase cases[] = {
      {1, "Resuming from sector 4096: 1 of 4 segments kept, the last one is hashed again."},
      {2, "Resuming from sector 8192: 2 of 4 segments kept, the last one is hashed again."},
      {3, "Resuming from sector 12288: 3 of 4 segments kept, the last one is hashed again."},
      {4, "Resuming from sector 14338: 4 of 4 segments kept, the last one is hashed again."},
  };
  for (const targetCase* t : {&kRaw, &kSplit}) {
    for (const char* jobs : {"1", "3"}) {
      runDir whole;
      whole.write("src.img", source());
      runResult uninterrupted = whole.run(acquireArgs(*t, jobs));
      ASSERT_EQ(uninterrupted.code, 0) << uninterrupted.out;
      for (const resumeCase& c : cases) {
        SCOPED_TRACE(std::string(t->target) + ", --jobs " + jobs + ", " + std::to_string(c.kept) + " kept");
        runDir dir;
        dir.write("src.img", source());
        leaveStoppedRun(dir, *t, c.kept);
        std::vector<std::string> args = acquireArgs(*t, jobs);
        args.push_back("--resume");
        runResult r = dir.run(args);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.console + "\n" + uninterrupted.out);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(filesOf(dir) == filesOf(whole)) << "the image and the hash files, byte for byte";
      }
    }
  }
}

struct refusalCase {
  const char* title;
  const targetCase* target;
  std::function<void(const runDir&)> change;
  std::vector<std::string> args;  // empty: the acquisition's own, with --resume
  std::string error;
  const char* lead = "\n";  // none for a refusal of the command line
};

const std::string kReplaced = " is not the image file Hashes-src.img-md5.csv.partial was written with: it was "
                              "replaced since";

// Stopped after two segments: 4 MiB of the image are kept.
TEST(AcquireResume, WhatDoesNotHoldTheKeptBytesIsRefusedAndEveryFileLeftAsItWas) {
  // A new file in the place of name, made before the old one goes: it has
  // a number of its own.
  auto replace = [](const std::string& name, std::function<std::string(const runDir&)> bytes) {
    return [name, bytes](const runDir& d) {
      d.write("copy", bytes(d));
      std::filesystem::rename(d.absolute("copy"), d.absolute(name));
    };
  };
  auto same = [](const std::string& name) { return [name](const runDir& d) { return d.read(name); }; };
  const refusalCase cases[] = {
      {"the raw image cut", &kRaw,
       [](const runDir& d) { std::filesystem::resize_file(d.absolute("disk.dd.partial"), 3 * MiB); }, {},
       "cannot resume: disk.dd.partial holds 3145728 bytes of the image, fewer than the 4194304 the kept hash lines "
       "cover: it was cut since it was written"},
      {"a part of the split set cut", &kSplit,
       [](const runDir& d) { std::filesystem::resize_file(d.absolute("disk.002.partial"), 1000); }, {},
       "cannot resume: disk.002.partial holds 1000 bytes of the image, fewer than the 1048576 the kept hash lines "
       "cover: it was cut since it was written"},
      {"the raw image missing", &kRaw, [](const runDir& d) { std::filesystem::remove(d.absolute("disk.dd.partial")); },
       {},
       "cannot resume: the image file disk.dd.partial that Hashes-src.img-md5.csv.partial was written with is "
       "missing"},
      {"a part not reached yet missing", &kSplit,
       [](const runDir& d) { std::filesystem::remove(d.absolute("disk.003.partial")); }, {},
       "cannot resume: the image file disk.003.partial that Hashes-src.img-md5.csv.partial was written with is "
       "missing"},
      {"the raw image replaced by a copy", &kRaw, replace("disk.dd.partial", same("disk.dd.partial")), {},
       "cannot resume: disk.dd.partial" + kReplaced},
      {"two parts swapped", &kSplit,
       [](const runDir& d) {
         std::filesystem::rename(d.absolute("disk.001.partial"), d.absolute("swap"));
         std::filesystem::rename(d.absolute("disk.002.partial"), d.absolute("disk.001.partial"));
         std::filesystem::rename(d.absolute("swap"), d.absolute("disk.002.partial"));
       },
       {}, "cannot resume: disk.001.partial" + kReplaced},
      {"another source of the same size", &kRaw,
       replace("src.img", [](const runDir&) { return sampleBytes(static_cast<int64_t>(source().size()), 8); }), {},
       "cannot resume: src.img is not the file or device Hashes-src.img-md5.csv.partial was written from, or it "
       "has changed since"},
      {"calc over an acquisition's hash files", &kRaw, nullptr,
       {"calc", "-q", "src.img", "md5", "sha1", "-s", "2M", "--resume"},
       "cannot resume: Hashes-src.img-md5.csv.partial.seal is the seal of an acquisition: continue it with acquire "
       "--resume"},
      {"an acquisition over calc's hash files", &kRaw,
       [](const runDir& d) {
         for (const char* hash : {"md5", "sha1"}) {
           std::string name = "Hashes-src.img-" + std::string(hash) + ".csv.partial";
           writeSealedPartial(d, {hash, kSegment, static_cast<int64_t>(source().size()), {"src.img"}}, name,
                              d.read(name));
         }
       },
       {},
       "cannot resume: Hashes-src.img-md5.csv.partial.seal is not the seal of an acquisition: it names no image "
       "file"},
      {"an EWF target", &kRaw, nullptr, {"acquire", "-q", "src.img", "disk.E01", "md5", "sha1", "-s", "2M", "--resume"},
       "cannot resume an EWF acquisition: the image stores digests of the whole source, which a resumed run does "
       "not read; run it again without --resume.",
       ""},
  };
  for (const refusalCase& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    dir.write("src.img", source());
    leaveStoppedRun(dir, *c.target, 2);
    if (c.change) c.change(dir);
    std::map<std::string, std::string> before = filesOf(dir);
    std::vector<std::string> args = c.args;
    if (args.empty()) {
      args = acquireArgs(*c.target, "2");
      args.push_back("--resume");
    }
    runResult r = dir.run(args);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, c.lead + std::string("./quarnel: error: ") + c.error + "\n");
    EXPECT_EQ(changedSince(before, filesOf(dir)), std::vector<std::string>{}) << "every file left as it was";
  }
}

}  // namespace
