// The seal of a partial hash file: its head and record read back as
// written; the record is rewritten in place after every line, so the seal
// keeps its size; whatever calc does not write there is refused with the
// line it stands on.
#include "results/seal.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "results/hex.h"
#include "testing/fake_input.h"
#include "testing/fake_output.h"

namespace {

const sealHead kHead{"md5", 2097152, 7341032, {"file,1,2,7341032,5.000000001,6.000000002", "file,1,3,9,7.0,8.0"}};

std::span<const uint8_t> bytesOf(const std::string& text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

sealContents readText(const std::string& text) {
  fakeInput file("s.seal", text);
  return readSeal(file);
}

std::string sha256Of(const std::string& text) {
  std::unique_ptr<digestEngine> engine = newSealDigest();
  EXPECT_FALSE(engine->write(bytesOf(text)));
  std::vector<uint8_t> digest;
  EXPECT_FALSE(engine->sum(&digest));
  return hexEncode(digest);
}

TEST(Seal, RecordsTheLinesWrittenInPlaceAndReadsBack) {
  fakeOutput out("s.seal");
  std::string head = sealHeadText(kHead);
  out.Write(bytesOf(head));
  lineSeal seal(out, newSealDigest(), 0, static_cast<int64_t>(head.size()));
  const std::string lines[] = {"aa,0,4095\r\n", "bb,4096,8191\r\n", "cc,8192,12287\r\n"};
  std::string written;
  size_t size = 0;
  for (const std::string& line : lines) {
    seal.add(bytesOf(line));
    ASSERT_EQ(seal.sealLine(), std::nullopt);
    written += line;
    if (size != 0) {
      EXPECT_EQ(out.data().size(), size) << "the seal keeps its size";
    }
    size = out.data().size();
    sealContents read = readText(out.data());
    ASSERT_EQ(read.err, std::nullopt);
    EXPECT_EQ(read.head, kHead);
    EXPECT_EQ(read.headBytes, static_cast<int64_t>(head.size()));
    EXPECT_EQ(read.lines, static_cast<int64_t>(&line - lines + 1));
    EXPECT_EQ(hexEncode(read.digest), sha256Of(written));
  }
  EXPECT_EQ(out.data().substr(head.size()),
            "lines,00000000000000000003," + sha256Of(written) + "\r\n");
}

// A block map's seal counts blocks, as many at a time as a segment brings;
// a seal read for the other unit is no seal of that file.
TEST(Seal, ABlockMapSealCountsBlocksAndIsNoHashFileSeal) {
  fakeOutput out("m.seal");
  std::string head = sealHeadText(kHead);
  out.Write(bytesOf(head));
  lineSeal seal(out, newSealDigest(), 0, static_cast<int64_t>(head.size()), kSealBlocks);
  const std::string mapHead(48, 'h');
  const std::string segment(32 * 8, 's');
  seal.add(bytesOf(mapHead));
  std::string written = mapHead;
  for (int64_t segments = 1; segments <= 2; segments++) {
    seal.add(bytesOf(segment));
    written += segment;
    ASSERT_EQ(seal.sealMore(32), std::nullopt);
    fakeInput file("m.seal", out.data());
    sealContents read = readSeal(file, kSealBlocks);
    ASSERT_EQ(read.err, std::nullopt);
    EXPECT_EQ(read.lines, 32 * segments);
    EXPECT_EQ(hexEncode(read.digest), sha256Of(written));
  }
  EXPECT_EQ(out.data().substr(head.size()), "blocks,00000000000000000064," + sha256Of(written) + "\r\n");
  int records = static_cast<int>(std::count(head.begin(), head.end(), '\n')) + 1;
  EXPECT_EQ(readText(out.data()).err, "line " + std::to_string(records) + " of s.seal is not a line of a seal");
  fakeOutput lines("l.seal");
  lines.Write(bytesOf(head));
  lineSeal lineSealed(lines, newSealDigest(), 0, static_cast<int64_t>(head.size()));
  lineSealed.add(bytesOf("aa,0,4095\r\n"));
  ASSERT_EQ(lineSealed.sealLine(), std::nullopt);
  fakeInput file("l.seal", lines.data());
  EXPECT_EQ(readSeal(file, kSealBlocks).err, "line " + std::to_string(records) + " of l.seal is not a line of a seal");
}

TEST(Seal, AHeadWithoutARecordSealsNoLine) {
  sealContents read = readText(sealHeadText(kHead));
  EXPECT_EQ(read.err, std::nullopt);
  EXPECT_EQ(read.lines, 0);
  // A record torn by the end of the run: none.
  read = readText(sealHeadText(kHead) + "lines,00000000000000000003,ab");
  EXPECT_EQ(read.err, std::nullopt);
  EXPECT_EQ(read.lines, 0);
}

// An acquisition's head names the image's files after the sources.
TEST(Seal, AnAcquisitionsHeadNamesTheImageFiles) {
  sealHead acquisition = kHead;
  acquisition.targets = {sealTargetFacts({1, 7, true}), sealTargetFacts({1, 8, true}), sealTargetFacts({})};
  EXPECT_EQ(acquisition.targets, (std::vector<std::string>{"file,1,7", "file,1,8", "unknown"}));
  std::string head = sealHeadText(acquisition);
  EXPECT_TRUE(head.ends_with("\r\ntarget,file,1,7\r\ntarget,file,1,8\r\ntarget,unknown\r\n")) << head;
  std::string record = "lines,1," + std::string(64, 'b') + "\r\n";
  sealContents read = readText(head + record);
  ASSERT_EQ(read.err, std::nullopt);
  EXPECT_EQ(read.head, acquisition);
  EXPECT_EQ(read.headBytes, static_cast<int64_t>(head.size()));
  EXPECT_EQ(read.lines, 1);
  EXPECT_TRUE(readText(sealHeadText(kHead)).head.targets.empty());
}

TEST(Seal, WhatCalcDoesNotWriteIsRefusedWithItsLine) {
  const std::string head = sealHeadText(kHead);
  const std::string digest(64, 'a');
  const std::pair<std::string, size_t> cases[] = {
      {"", 1},
      {"quarnel seal 2\r\n", 1},
      {"quarnel seal 1\r\nhash,md5\r\nsegment size,2M\r\n", 3},
      {"quarnel seal 1\r\nhash,md5\r\nsegment size,1\r\nimage size,1\r\n", 5},
      {head + "lines,1," + digest.substr(2) + "\r\n", 7},
      {head + "lines,0," + digest + "\r\n", 7},
      {head + "lines,1," + digest + "\r\nlines,2," + digest + "\r\n", 7},
      {head + "lines,1," + digest + "\r\nsource,file\r\n", 7},
      {head + "lines,1," + digest + "\r\ntarget,file,1,7\r\n", 7},
      {"quarnel seal 1\r\nhash,md5\r\nsegment size,1\r\nimage size,1\r\ntarget,file,1,7\r\n", 5},
      {head + "target,file,1,7\r\nsource,file\r\n", 8},
      {"quarnel seal 1\r\nhash,md5\r\nsegment size,1\r\nimage size,1\r\nlines,1," + digest + "\r\n", 5},
  };
  for (const auto& [text, line] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(readText(text).err, "line " + std::to_string(line) + " of s.seal is not a line of a seal");
  }
}

TEST(Seal, AFailedWriteIsReported) {
  fakeOutput out("s.seal");
  out.failAt(10, "write s.seal: No space left on device");
  lineSeal seal(out, newSealDigest(), 0, 0);
  seal.add(bytesOf("aa,0,4095\r\n"));
  EXPECT_EQ(seal.sealLine(), "write s.seal: No space left on device");
}

}  // namespace
