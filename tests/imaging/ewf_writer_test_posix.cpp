// EWF images written through libewf and checked by the tools that come
// with it: ewfverify accepts every image, ewfinfo shows the header values
// and the acquisition errors, ewfexport gives back the source byte for
// byte (ewf_writer_test.cpp reads them back through --media's reader).
// Raw images are compared by cmp; a full file system fails a write with
// the system's reason and the file's name.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_system.h"
#include "base/output_files.h"
#include "image_support.h"
#include "imaging/image_names.h"
#include "imaging/output_set_files.h"
#include "testing/reference_digest.h"
#include "testing/sample_digests.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

struct commandResult {
  int status = -1;
  std::string out;
};

// The command's standard output, and its exit status.
commandResult run(const std::string& command) {
  commandResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string shellWord(const std::string& path) { return "'" + path + "'"; }

std::vector<uint8_t> digestOf(const std::string& name, const std::string& bytes) {
  return referenceDigest(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

struct ewfCase {
  const char* title;
  imageCompression compression;
  int64_t split;
  int64_t size;
  size_t segments;
  const char* level;  // as ewfinfo shows it
  bool physical;      // the source is a disk
  int compressors = 1;
};

const ewfCase kEwfCases[] = {
    {"uncompressed, one segment", imageCompression::none, 0, 3 * MiB, 1, "no compression", true},
    {"fast, in segments of 1 MiB", imageCompression::fast, MiB, 5 * MiB + 512, 4, "good (fast) compression", false},
    {"uncompressed, in segments of 1 MiB", imageCompression::none, MiB, 3 * MiB, 4, "no compression", false},
    {"best", imageCompression::best, 0, 2 * MiB + 4096, 1, "best compression", true},
    // Segments of one chunk each, named past E99 as libewf names them.
    {"segments past E99", imageCompression::none, 64 * KiB, 102 * 32 * KiB, 102, "no compression", false},
    {"fast, four compressors, in segments of 1 MiB", imageCompression::fast, MiB, 5 * MiB + 512, 4,
     "good (fast) compression", false, 4},
    {"best, three compressors", imageCompression::best, 0, 2 * MiB + 4096, 1, "best compression", true, 3},
    {"uncompressed, two compressors, segments past E99", imageCompression::none, 64 * KiB, 102 * 32 * KiB, 102,
     "no compression", false, 2},
};

imageHeader caseHeader() {
  imageHeader h;
  h.caseNumber = "2027-014";
  h.evidenceNumber = "HD-3";
  h.examiner = "R. Okafor";
  h.description = "laptop disk, bay 2";
  h.notes = "seal intact";
  h.software = "quarnel test";
  return h;
}

TEST(EwfWriter, WritesImagesThatLibewfsToolsAccept) {
  for (const ewfCase& c : kEwfCases) {
    SCOPED_TRACE(c.title);
    scratchDir dir;
    std::string target = dir.absolute("ev.E01");
    std::string source = sourceBytes(c.size);
    imageTarget chosen;
    ASSERT_FALSE(chooseTarget(target, c.split, c.compression, &chosen));
    imageParams params;
    params.mediaSize = c.size;
    params.header = caseHeader();
    params.physical = c.physical;
    params.compressors = c.compressors;

    outputSet set;
    outputSetFiles files(set);
    std::vector<std::string> names;
    ASSERT_FALSE(imageNames(target, chosen, c.size, headerBytes(params.header), &names));
    files.plan(names);
    ASSERT_FALSE(set.check());
    Error err;
    auto writer = openImageWriter(target, chosen, params, files, &err);
    ASSERT_FALSE(err) << *err;
    ASSERT_FALSE(writeSource(*writer, source, 100 * KiB, writeOrder::forward));
    ASSERT_FALSE(writer->RecordUnreadable(64, 8));
    ASSERT_FALSE(writer->RecordUnreadable(2000, 1));
    ASSERT_FALSE(writer->StoreDigests({{"md5", digestOf("md5", source)}, {"sha1", digestOf("sha1", source)},
                                       {"sha256", digestOf("sha256", source)}}));
    ASSERT_FALSE(writer->Finish());
    std::vector<std::string> made = writer->Files();
    ASSERT_FALSE(set.publish());
    writer.reset();

    ASSERT_EQ(made.size(), c.segments);
    std::vector<std::string> segments;
    for (size_t i = 0; i < made.size(); i++) {
      EXPECT_EQ(made[i], names[i]);
      segments.push_back(made[i].substr(dir.path().size() + 1));
    }
    EXPECT_EQ(dir.entries(), segments) << "the segments are published, the folder they were written in is gone";

    commandResult verify = run("ewfverify -q " + shellWord(target) + " 2>&1");
    EXPECT_EQ(verify.status, 0) << verify.out;
    EXPECT_NE(verify.out.find("MD5 hash stored in file:\t\t" + toHex(digestOf("md5", source))), std::string::npos)
        << verify.out;

    commandResult info = run("ewfinfo " + shellWord(target) + " 2>&1");
    EXPECT_EQ(info.status, 0) << info.out;
    for (const char* shown : {"Case number:\t\t2027-014", "Evidence number:\tHD-3", "Examiner name:\t\tR. Okafor",
                              "Description:\t\tlaptop disk, bay 2", "Notes:\t\t\tseal intact",
                              "at sector(s): 64 - 71 number: 8", "at sector(s): 2000 - 2000 number: 1"}) {
      EXPECT_NE(info.out.find(shown), std::string::npos) << shown << "\n" << info.out;
    }
    EXPECT_NE(info.out.find(std::string("Compression level:\t") + c.level), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(c.physical ? "Media type:\t\tfixed disk\n\tIs physical:\t\tyes"
                                       : "Media type:\t\tremovable disk\n\tIs physical:\t\tno"),
              std::string::npos)
        << info.out;

    // ewfexport adds its verdict to standard output: it exports to a file.
    scratchDir check;
    std::string original = check.write("source.raw", source);
    commandResult exported = run("ewfexport -q -u -f raw -t " + shellWord(check.absolute("out")) + " " +
                                 shellWord(target) + " 2>&1");
    EXPECT_EQ(exported.status, 0) << exported.out;
    commandResult same = run("cmp " + shellWord(check.absolute("out.raw")) + " " + shellWord(original) + " 2>&1");
    EXPECT_EQ(same.status, 0) << same.out;

  }
}

// cmp, on the one raw file and on the parts of a set run together by cat.
TEST(RawWriters, HoldTheSourceAsCmpSeesIt) {
  struct cmpCase {
    const char* target;
    int64_t split;
    const char* parts;
  } cases[] = {{"disk.dd", 0, "disk.dd"}, {"disk.001", MiB, "disk.001 disk.002 disk.003"},
               {"disk.aa", 1536 * KiB, "disk.aa disk.ab"}};
  for (const cmpCase& c : cases) {
    SCOPED_TRACE(c.target);
    scratchDir dir;
    std::string source = sourceBytes(3 * MiB - 512);
    std::string original = dir.write("source.raw", source);
    imageTarget chosen;
    ASSERT_FALSE(chooseTarget(dir.absolute(c.target), c.split, std::nullopt, &chosen));
    imageParams params;
    params.mediaSize = static_cast<int64_t>(source.size());
    writtenImage w = writeImage(dir.absolute(c.target), chosen, params, source, 192 * KiB, writeOrder::backward);
    ASSERT_FALSE(w.err) << *w.err;
    commandResult same = run("cd " + shellWord(dir.path()) + " && cat " + c.parts + " | cmp - source.raw 2>&1");
    EXPECT_EQ(same.status, 0) << same.out;
  }
}

// A file system of a few pages under the target: the write that finds it
// full fails with the system's reason and names the file it went to.
class fullDisk {
 public:
  explicit fullDisk(const scratchDir& dir) : path_(dir.absolute("full")) {
    dir.makeDir("full");
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!mounted_) why_ = std::strerror(errno);
  }
  ~fullDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  std::string absolute(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string why_;
};

TEST(ImageWriters, AFullDiskFailsTheWriteNamingTheFile) {
  struct fullCase {
    const char* target;
    int64_t split;
    const char* named;  // the file the failure names
    int compressors = 1;
    bool writeBehind = false;
  } cases[] = {
      {"disk.dd", 0, "disk.dd.partial"},
      {"disk.001", 192 * KiB, "disk.002.partial"},
      {"ev.E01", 0, "ev.E01.partial/ev.E01"},
      {"ev.E01", 160 * KiB, "ev.E01.partial/ev.E02"},
      {"ev.E01", 0, "ev.E01.partial/ev.E01", 4},
      {"ev.E01", 160 * KiB, "ev.E01.partial/ev.E02", 3},
      {"disk.dd", 0, "disk.dd.partial", 1, true},
      {"disk.001", 192 * KiB, "disk.002.partial", 1, true},
  };
  for (const fullCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + ", " + std::to_string(c.compressors) + " compressors" +
                 (c.writeBehind ? ", written behind" : ""));
    scratchDir dir;
    fullDisk full(dir);
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << full.why() << "); run as root";
    std::string target = full.absolute(c.target);
    imageTarget chosen;
    ASSERT_FALSE(chooseTarget(target, c.split, std::nullopt, &chosen));
    imageParams params;
    params.mediaSize = 2 * MiB;
    params.compressors = c.compressors;
    params.writeBehind = c.writeBehind;
    outputSet set;
    outputSetFiles files(set);
    std::vector<std::string> names;
    ASSERT_FALSE(imageNames(target, chosen, params.mediaSize, 0, &names));
    files.plan(names);
    ASSERT_FALSE(set.check());
    Error err;
    auto writer = openImageWriter(target, chosen, params, files, &err);
    ASSERT_FALSE(err) << *err;
    err = writeSource(*writer, sourceBytes(params.mediaSize), 64 * KiB, writeOrder::forward);
    if (!err) err = writer->Finish();
    ASSERT_TRUE(err);
    EXPECT_EQ(*err, "write " + full.absolute(c.named) + ": No space left on device");
    writer.reset();
    if (chosen.format == imageFormat::ewf) {
      EXPECT_FALSE(platform::nameExists(full.absolute(std::string(c.target) + ".partial")))
          << "an unfinished EWF image leaves nothing behind";
    }
  }
}

TEST(EwfWriter, TakesItsBytesInOrderOnly) {
  scratchDir dir;
  std::string target = dir.absolute("ev.E01");
  imageTarget chosen;
  ASSERT_FALSE(chooseTarget(target, 0, std::nullopt, &chosen));
  imageParams params;
  params.mediaSize = MiB;
  outputSet set;
  outputSetFiles files(set);
  files.plan({target});
  Error err;
  auto writer = openImageWriter(target, chosen, params, files, &err);
  ASSERT_FALSE(err) << *err;
  std::vector<uint8_t> bytes(64 * KiB);
  ASSERT_FALSE(writer->WriteAt(0, bytes));
  err = writer->WriteAt(128 * KiB, bytes);
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "write " + target + ": an EWF image is written in order: bytes at 131072 came where 65536 was next");
  err = writer->Finish();
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "write " + target + ": 65536 of its 1048576 bytes were written");
}

// The folder libewf writes in is this run's own: one that exists already
// (a run that did not finish, another run) is not written into.
TEST(EwfWriter, RefusesAFolderLeftUnderItsPartialName) {
  scratchDir dir;
  std::string target = dir.absolute("ev.E01");
  dir.write("ev.E01.partial/ev.E01", "an earlier run's");
  imageTarget chosen;
  ASSERT_FALSE(chooseTarget(target, 0, std::nullopt, &chosen));
  imageParams params;
  params.mediaSize = MiB;
  outputSet set;
  outputSetFiles files(set);
  files.plan({target});
  Error err;
  auto writer = openImageWriter(target, chosen, params, files, &err);
  ASSERT_TRUE(err);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(*err, "mkdir " + target + ".partial: File exists; a folder of that name is left by a run that did "
                  "not finish (or another run is writing " + target + "): remove it to write the image.");
  EXPECT_EQ(dir.read("ev.E01.partial/ev.E01"), "an earlier run's");

  // A folder that cannot be made for another reason says only that.
  std::string elsewhere = dir.absolute("missing/ev.E01");
  writer = openImageWriter(elsewhere, chosen, params, files, &err);
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "mkdir " + elsewhere + ".partial: No such file or directory");
}

}  // namespace
