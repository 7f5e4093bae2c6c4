// The parts of a split set that an interrupted acquisition left, judged
// against the bytes the kept lines cover: each part those bytes reach must
// be there and hold its share of them, to the byte; a part they do not
// reach may be short or missing. The writer goes on over the parts taken
// over, a missing one created, and every part is then told by its identity.
#include "imaging/resumed_image.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/fake_input.h"
#include "testing/fake_output.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t kPart = 3 * MiB;
constexpr int64_t kMedia = 7 * MiB + 1024;
const std::vector<std::string> kNames = {"disk.001", "disk.002", "disk.003"};

// Partial parts of chosen sizes (none: missing); created parts are new.
class partialFiles : public imageFiles {
 public:
  explicit partialFiles(std::map<std::string, int64_t> sizes) : sizes_(std::move(sizes)) {}

  std::unique_ptr<outputFile> Create(const std::string& name, Error* err) override {
    *err = std::nullopt;
    created_.push_back(name);
    return open(name);
  }
  Error Adopt(const std::string& name, const std::string&) override { return "adopted " + name; }
  std::unique_ptr<outputFile> TakeOver(const std::string& name, std::unique_ptr<inputFile>* content,
                                       Error* err) override {
    *err = std::nullopt;
    auto it = sizes_.find(name);
    if (it == sizes_.end()) return nullptr;
    inputs_.push_back(std::make_unique<fakeInput>(name + ".partial", std::string(it->second, 'i')));
    *content = handOver(*inputs_.back());
    return open(name);
  }
  fileId Id(const std::string& name) const override {
    bool there = sizes_.count(name) || std::find(created_.begin(), created_.end(), name) != created_.end();
    return there ? fileId{7, static_cast<uint64_t>(name.back() - '0'), true} : fileId{};
  }

  std::vector<std::string> created_;

 private:
  std::unique_ptr<outputFile> open(const std::string& name) {
    outputs_.push_back(std::make_unique<fakeOutput>(name + ".partial"));
    return handOver(*outputs_.back());
  }

  std::map<std::string, int64_t> sizes_;
  std::vector<std::unique_ptr<fakeInput>> inputs_;
  std::vector<std::unique_ptr<fakeOutput>> outputs_;
};

struct holdsCase {
  const char* title;
  std::map<std::string, int64_t> sizes;
  int64_t kept;
  std::string error;  // empty: they hold it
};

TEST(ResumedImage, ThePartsTheKeptBytesReachHoldTheirShareOfThem) {
  const holdsCase cases[] = {
      {"the kept bytes end inside the second part", {{"disk.001", kPart}, {"disk.002", MiB}}, 4 * MiB, ""},
      {"the second part a byte short", {{"disk.001", kPart}, {"disk.002", MiB - 1}, {"disk.003", 0}}, 4 * MiB,
       "cannot resume: disk.002.partial holds 1048575 bytes of the image, fewer than the 1048576 the kept hash "
       "lines cover: it was cut since it was written"},
      {"the first part gone", {{"disk.002", kPart}}, 4 * MiB,
       "cannot resume: disk.001.partial is missing: it holds bytes of the image that the kept hash lines cover"},
      {"the kept bytes end where the first part ends", {{"disk.001", kPart}}, kPart, ""},
      {"every byte kept", {{"disk.001", kPart}, {"disk.002", kPart}, {"disk.003", MiB + 1024}}, kMedia, ""},
      {"every byte kept, the last part short",
       {{"disk.001", kPart}, {"disk.002", kPart}, {"disk.003", MiB + 1023}}, kMedia,
       "cannot resume: disk.003.partial holds 1049599 bytes of the image, fewer than the 1049600 the kept hash "
       "lines cover: it was cut since it was written"},
      {"a part longer than its share", {{"disk.001", kPart + 10}}, 2 * MiB, ""},
  };
  for (const holdsCase& c : cases) {
    SCOPED_TRACE(c.title);
    partialFiles files(c.sizes);
    resumedImage image(kNames, kPart, kMedia);
    ASSERT_EQ(image.takeOver(files), std::nullopt);
    EXPECT_EQ(image.holds(c.kept), c.error.empty() ? Error() : Error(c.error));
  }
}

TEST(ResumedImage, TheWriterCreatesTheMissingPartsAndEveryPartIsThenTold) {
  partialFiles files({{"disk.001", kPart}, {"disk.003", 5}});
  resumedImage image(kNames, kPart, kMedia);
  ASSERT_EQ(image.takeOver(files), std::nullopt);
  std::vector<std::optional<fileId>> before = image.ids(files);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_TRUE(before[0] && before[0]->sameAs({7, 1, true}));
  EXPECT_FALSE(before[1]);
  EXPECT_TRUE(before[2] && before[2]->sameAs({7, 3, true}));
  Error err;
  std::unique_ptr<imageWriter> writer = image.writer(files, &err);
  ASSERT_EQ(err, std::nullopt);
  EXPECT_EQ(files.created_, std::vector<std::string>{"disk.002"});
  std::vector<std::optional<fileId>> after = image.ids(files);
  EXPECT_TRUE(after[1] && after[1]->sameAs({7, 2, true}));
  EXPECT_EQ(writer->Files(), kNames);
  EXPECT_EQ(writer->WorkingFiles(),
            (std::vector<std::string>{"disk.001.partial", "disk.002.partial", "disk.003.partial"}));
}

}  // namespace
