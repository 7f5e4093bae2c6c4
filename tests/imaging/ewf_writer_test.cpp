// EWF images written through libewf read back through --media's reader,
// on every platform: the same disk, its size, and the digests stored.
#include <gtest/gtest.h>

#include "base/file_system.h"
#include "image_support.h"
#include "imaging/image_names.h"
#include "imaging/output_set_files.h"
#include "media/media.h"
#include "testing/reference_digest.h"
#include "testing/scratch_dir.h"

namespace {

constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;

std::vector<uint8_t> digestOf(const std::string& name, const std::string& bytes) {
  return referenceDigest(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

TEST(EwfWriter, ReadsBackThroughMediaAsTheSource) {
  struct readCase {
    const char* title;
    imageCompression compression;
    int64_t split;
    int64_t size;
    int compressors;
  } cases[] = {
      {"uncompressed", imageCompression::none, 0, 2 * MiB, 1},
      {"fast, in segments", imageCompression::fast, MiB, 4 * MiB + 1536, 1},
      {"best, in segments", imageCompression::best, MiB, 3 * MiB, 1},
      // The last chunk is part filled; chunks of zeros and of other bytes.
      {"fast, four compressors, in segments", imageCompression::fast, MiB, 4 * MiB + 1536, 4},
      {"best, three compressors", imageCompression::best, 0, 3 * MiB + 512, 3},
      {"uncompressed, two compressors, in segments", imageCompression::none, MiB, 3 * MiB, 2},
  };
  for (const readCase& c : cases) {
    SCOPED_TRACE(c.title);
    scratchDir dir;
    std::string target = dir.absolute("ev.E01");
    std::string source = sourceBytes(c.size);
    imageTarget chosen;
    ASSERT_FALSE(chooseTarget(target, c.split, c.compression, &chosen));
    imageParams params;
    params.mediaSize = c.size;
    params.header.caseNumber = "2027-014";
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
    ASSERT_FALSE(writeSource(*writer, source, 48 * KiB, writeOrder::forward));
    ASSERT_FALSE(writer->StoreDigests({{"md5", digestOf("md5", source)}, {"sha1", digestOf("sha1", source)}}));
    ASSERT_FALSE(writer->Finish());
    ASSERT_FALSE(set.publish());
    writer.reset();

    std::unique_ptr<inputFile> disk = platform::openInput(target, &err);
    ASSERT_FALSE(err) << *err;
    disk = openMedia(std::move(disk), &err);
    ASSERT_FALSE(err) << *err;
    int64_t size = -1;
    ASSERT_FALSE(fileSize(*disk, &size));
    EXPECT_EQ(size, c.size);
    std::vector<storedDigest> stored = disk->StoredDigests();
    ASSERT_EQ(stored.size(), 2u);
    for (const storedDigest& d : stored) EXPECT_EQ(d.hash, digestOf(d.name, source)) << d.name;
    disk.reset();
    std::string read = readDisk(target, &err);
    ASSERT_FALSE(err) << *err;
    EXPECT_TRUE(read == source) << "--media reads back the source";
  }
}

// libewf keeps whole sectors only: a source with a part sector at its end
// is refused before anything is written, not cut short.
TEST(EwfWriter, RefusesASourceOfPartSectors) {
  scratchDir dir;
  std::string target = dir.absolute("ev.E01");
  imageTarget chosen;
  ASSERT_FALSE(chooseTarget(target, 0, imageCompression::fast, &chosen));
  imageParams params;
  params.mediaSize = MiB + 100;
  outputSet set;
  outputSetFiles files(set);
  files.plan({target});
  Error err;
  auto writer = openImageWriter(target, chosen, params, files, &err);
  ASSERT_TRUE(err);
  EXPECT_EQ(writer, nullptr);
  EXPECT_EQ(*err, "cannot write EWF image " + target +
                      ": it holds whole sectors of 512 bytes, and the source's 1048676 bytes are no whole number of "
                      "them; write a raw image instead.");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

}  // namespace
