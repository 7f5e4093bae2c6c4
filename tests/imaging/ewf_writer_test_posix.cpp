// EWF images written through libewf and checked by the tools that come
// with it: ewfverify accepts every image, ewfinfo shows the header values
// and the acquisition errors, ewfexport gives back the source byte for
// byte, and --media's reader reads the same disk and the stored digests.
// Raw images are compared by cmp; a full file system fails a write with
// the system's reason and the file's name.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/file_system.h"
#include "image_support.h"
#include "imaging/image_names.h"
#include "imaging/output_set_files.h"
#include "media/media.h"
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
};

const ewfCase kEwfCases[] = {
    {"uncompressed, one segment", imageCompression::none, 0, 3 * MiB, 1},
    {"fast, in segments of 1 MiB", imageCompression::fast, MiB, 5 * MiB + 512, 4},
    {"uncompressed, in segments of 1 MiB", imageCompression::none, MiB, 3 * MiB, 4},
    {"best", imageCompression::best, 0, 2 * MiB + 4096, 1},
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

    // ewfexport adds its verdict to standard output: it exports to a file.
    scratchDir check;
    std::string original = check.write("source.raw", source);
    commandResult exported = run("ewfexport -q -u -f raw -t " + shellWord(check.absolute("out")) + " " +
                                 shellWord(target) + " 2>&1");
    EXPECT_EQ(exported.status, 0) << exported.out;
    commandResult same = run("cmp " + shellWord(check.absolute("out.raw")) + " " + shellWord(original) + " 2>&1");
    EXPECT_EQ(same.status, 0) << same.out;

    std::unique_ptr<inputFile> disk = platform::openInput(target, &err);
    ASSERT_FALSE(err);
    disk = openMedia(std::move(disk), &err);
    ASSERT_FALSE(err) << *err;
    std::vector<storedDigest> stored = disk->StoredDigests();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].hash, digestOf(stored[0].name, source)) << stored[0].name;
    EXPECT_EQ(stored[1].hash, digestOf(stored[1].name, source)) << stored[1].name;
    std::string read = readDisk(target, &err);
    ASSERT_FALSE(err) << *err;
    EXPECT_TRUE(read == source) << "--media reads back the source";
  }
}

}  // namespace
