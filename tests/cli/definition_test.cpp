#include "cli/definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scratch_dir.h"
#include "testing/system_text.h"

namespace {

// quarnel's command line on real files in a scratch directory.
class Definition : public ::testing::Test {
 protected:
  void SetUp() override {
    image = write("image.dd", "0123456789");
    hashes = write("hashes.csv", "a,b,c\r\n");
  }
  // The parsed files are closed first: Windows removes no open file.
  void TearDown() override {
    line.calcInput.reset();
    line.verifyInput.reset();
    line.verifyHashesFile.reset();
  }

  std::string write(const std::string& name, const std::string& content) { return scratch_.write(name, content); }

  flags::parseResult parse(const std::vector<std::string>& words) {
    return flags::parse(line.app, words);
  }

  scratchDir scratch_;
  std::filesystem::path dir{scratch_.path()};
  std::string image;
  std::string hashes;
  commandLine line;
};

TEST_F(Definition, CalcFillsItsValues) {
  flags::parseResult r = parse({"calc", "-s2G", "-o", "out/pre", image, "MD5", "sha1"});
  ASSERT_FALSE(r.err) << *r.err;
  EXPECT_EQ(r.command, "calc");
  EXPECT_EQ(line.calcSegmentSize->bytes(), 2147483648);
  EXPECT_EQ(line.calcOutputPrefix, "out/pre");
  ASSERT_TRUE(line.calcInput);
  EXPECT_EQ(line.calcInput->Name(), image);
  EXPECT_EQ(line.calcHashNames, (std::vector<std::string>{"MD5", "sha1"}));
  EXPECT_FALSE(line.verifyInput);
}

TEST_F(Definition, TheDefaultSegmentSizeIsConvertedLikeAGivenOne) {
  ASSERT_FALSE(parse({"calc", image, "md5"}).err);
  EXPECT_EQ(line.calcSegmentSize->bytes(), 4294967296);
}

TEST_F(Definition, TheDefaultIsNotConvertedForVerify) {
  ASSERT_FALSE(parse({"verify", image, hashes}).err);
  EXPECT_EQ(line.calcSegmentSize->bytes(), 0);
}

TEST_F(Definition, VerifyFillsItsValues) {
  flags::parseResult r = parse({"verify", "--diffname=result", image, hashes});
  ASSERT_FALSE(r.err) << *r.err;
  EXPECT_EQ(r.command, "verify");
  EXPECT_EQ(line.verifyDiffOutputFname, "result");
  ASSERT_TRUE(line.verifyInput && line.verifyHashesFile);
  EXPECT_EQ(line.verifyInput->Name(), image);
  EXPECT_EQ(line.verifyHashesFile->Name(), hashes);
}

TEST_F(Definition, FileArgumentsAreOpenedForReadingOnly) {
  ASSERT_FALSE(parse({"verify", image, hashes}).err);
  uint8_t buffer[16];
  readResult r = line.verifyInput->Read(buffer);
  EXPECT_EQ(r.n, 10);
  std::ifstream in(image, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0123456789");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2);
}

TEST_F(Definition, ValueErrors) {
  EXPECT_EQ(parse({"calc", "-s", "5x", image, "md5"}).err.value_or(""),
            "units: unknown unit X in 5X");
  EXPECT_EQ(parse({"calc", "--segmentsize=10EB", image, "md5"}).err.value_or(""),
            "units: overflow parsing unit");
  std::string missing = (dir / "missing.dd").string();
  EXPECT_EQ(parse({"verify", missing, hashes}).err.value_or(""),
            "open " + missing + ": " + notFoundText());
}

}  // namespace
