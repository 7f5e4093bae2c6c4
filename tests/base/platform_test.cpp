// The platform layer on real files: bytes pass unchanged, other programs
// may read and write an image while it is open, directories open and say
// so, offsets are 64-bit, and failures carry the system's own text.
#include "base/file_system.h"
#include "base/path_names.h"
#include "base/host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/scratch_dir.h"
#include "testing/system_text.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch directory of its own and the helpers to fill it and read it back.
class Platform : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // u8string() gives UTF-8 whatever the system's code page, while string() in path() uses the
  // native narrow encoding; names outside ASCII have to go through here.
  static std::string utf8(const fs::path& p) {
    std::u8string text = p.u8string();
    return std::string(text.begin(), text.end());
  }

  // The stream is a temporary, so the file is written and closed when the statement ends. Binary
  // mode keeps line ends as given.
  void writeFile(const std::string& name, const std::string& content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }

  // Collects bytes until a read reports eof or fails. Bytes that came with that last read would be
  // dropped, so this counts on eof arriving in a read of its own.
  static std::string readAll(inputFile& f) {
    std::string all;
    uint8_t buf[7];  // small, so that reads stop inside line ends
    for (;;) {
      readResult r = f.Read(buf);
      EXPECT_FALSE(r.err) << *r.err;
      if (r.eof || r.err) return all;
      all.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(r.n));
    }
  }

  std::unique_ptr<inputFile> open(const std::string& name) const {
    Error err;
    std::unique_ptr<inputFile> f = platform::openRead(path(name), &err);
    EXPECT_FALSE(err) << *err;
    return f;
  }

  scratchDir scratch_;
  // Built from scratch_, which therefore has to be declared before it.
  fs::path dir_{scratch_.path()};
};

// CR LF, a lone LF, Ctrl-Z and NUL: no text-mode translation either way.
TEST_F(Platform, BytesPassUnchanged) {
  const char raw[] = "a,1,2\r\nb\n\x1a\r\r\n\0end";
  // The explicit length keeps the NUL in the middle; the - 1 leaves out the literal's terminator,
  // which gives 17 bytes.
  const std::string bytes(raw, sizeof raw - 1);
  Error err;
  std::unique_ptr<outputFile> out = platform::create(path("out.csv"), &err);
  ASSERT_FALSE(err) << *err;
  writeResult w = out->Write({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  EXPECT_EQ(w.n, static_cast<int64_t>(bytes.size()));
  EXPECT_FALSE(out->Close());
  std::unique_ptr<inputFile> in = open("out.csv");
  ASSERT_TRUE(in);
  EXPECT_EQ(readAll(*in), bytes);
  EXPECT_EQ(in->Stat().status.size, static_cast<int64_t>(bytes.size()));
}

TEST_F(Platform, OthersMayReadAndWriteAnOpenImage) {
  writeFile("img.dd", "0123456789");
  std::unique_ptr<inputFile> f = open("img.dd");
  ASSERT_TRUE(f);
  std::ifstream reader(path("img.dd"), std::ios::binary);
  EXPECT_TRUE(reader.is_open());
  // The append happens while f is open, so the size and the bytes seen through f must include it:
  // 10 + 3 = 13.
  std::ofstream(path("img.dd"), std::ios::binary | std::ios::app) << "abc";
  EXPECT_EQ(f->Stat().status.size, 13);
  EXPECT_EQ(readAll(*f), "0123456789abc");
}

TEST_F(Platform, DirectoriesOpenAndSayTheyAreDirectories) {
  fs::create_directory(path("sub"));
  std::unique_ptr<inputFile> d = open("sub");
  ASSERT_TRUE(d);
  statResult st = d->Stat();
  EXPECT_FALSE(st.err);
  EXPECT_TRUE(st.status.isDir);
  EXPECT_TRUE(platform::statPath(path("sub")).status.isDir);
  writeFile("file", "x");
  EXPECT_FALSE(platform::statPath(path("file")).status.isDir);
  EXPECT_EQ(platform::statPath(path("file")).status.size, 1);
}

// A sparse 5 GiB file: positions and sizes beyond 32 bits.
TEST_F(Platform, OffsetsAreSixtyFourBit) {
  // 5 GiB is 5368709120; cut to 32 bits it would read as 1 GiB.
  constexpr int64_t size = 5LL << 30;
  writeFile("big.img", "");
  fs::resize_file(path("big.img"), size);
  std::unique_ptr<inputFile> f = open("big.img");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Stat().status.size, size);
  EXPECT_EQ(f->Seek(0, seekFrom::end).offset, size);
  // Cut to 32 bits this offset would be 7, and the step back by 7 would land on 0 instead of 4
  // GiB.
  EXPECT_EQ(f->Seek((4LL << 30) + 7, seekFrom::start).offset, (4LL << 30) + 7);
  EXPECT_EQ(f->Seek(-7, seekFrom::current).offset, 4LL << 30);
  uint8_t buf[16];
  EXPECT_EQ(f->Read(buf).n, 16);
  EXPECT_EQ(platform::statPath(path("big.img")).status.size, size);
}

TEST_F(Platform, SameFileFollowsTheFileNotTheName) {
  writeFile("a", "x");
  // The same content as a, so equal bytes alone must not make two files one.
  writeFile("b", "x");
  fs::create_hard_link(path("a"), path("a2"));
  EXPECT_TRUE(platform::sameFile(path("a"), path("a")));
  EXPECT_TRUE(platform::sameFile(path("a"), path("a2")));
  EXPECT_TRUE(platform::sameFile(path("a"), (dir_ / "." / "a").string()));
  EXPECT_FALSE(platform::sameFile(path("a"), path("b")));
  EXPECT_FALSE(platform::sameFile(path("a"), path("missing")));
}

TEST_F(Platform, FailuresNameTheVerbThePathAndTheSystemsReason) {
  Error err;
  EXPECT_EQ(platform::openRead(path("missing"), &err), nullptr);
  EXPECT_EQ(err, "open " + path("missing") + ": " + notFoundText());
  // A missing directory has a text of its own, since Windows words it differently from a missing
  // file.
  EXPECT_EQ(platform::create(path("nodir/out.csv"), &err), nullptr);
  EXPECT_EQ(err, "open " + path("nodir/out.csv") + ": " + pathNotFoundText());
  EXPECT_EQ(platform::statPath(path("missing")).err,
            "stat " + path("missing") + ": " + notFoundText());
  // Opening a directory succeeds, so the failure has to come from the read.
  std::unique_ptr<inputFile> f = open(".");
  ASSERT_TRUE(f);
  uint8_t buf[4];
  EXPECT_EQ(f->Read(buf).err, "read " + path(".") + ": " + directoryNotReadableText());
  EXPECT_FALSE(f->Close());
  EXPECT_TRUE(f->Close().has_value()) << "a second close must fail";
}

// The case log's file: each call adds its text after what is there.
TEST_F(Platform, AppendingNeverTruncates) {
  writeFile("case.log", "earlier\r\n");
  EXPECT_FALSE(platform::appendDurably(path("case.log"), "one\n"));
  EXPECT_FALSE(platform::appendDurably(path("case.log"), "two\n"));
  // Line ends of both kinds stay as they were written.
  EXPECT_EQ(readAll(*open("case.log")), "earlier\r\none\ntwo\n");
  EXPECT_FALSE(platform::appendDurably(path("new.log"), "first\n"));
  EXPECT_EQ(readAll(*open("new.log")), "first\n");
  EXPECT_EQ(platform::appendDurably(path("nodir/case.log"), "x"),
            "open " + path("nodir/case.log") + ": " + pathNotFoundText());
}

TEST_F(Platform, AbsolutePathsStartFromTheWorkingDirectory) {
  fs::path cwd = fs::current_path();
  EXPECT_EQ(fs::path(platform::absolutePath("img.dd")), cwd / "img.dd");
  EXPECT_EQ(platform::absolutePath(path("img.dd")), path("img.dd"));
  EXPECT_FALSE(platform::hostName().empty());
}

// Names outside every ANSI code page, beside a look-alike that a best-fit
// mapping would pick: each name reaches its own file, in both directions.
TEST_F(Platform, UnicodeNamesReachTheirOwnFiles) {
  const std::string names[] = {"Lodz.img", "Łódź.img", "Жук.img",
                               "表示.img", "😀.img"};
  for (const std::string& name : names) {
    // Building the path from char8_t marks the bytes as UTF-8; plain char would be read in the
    // system's code page on Windows.
    std::string full = utf8(dir_ / fs::path(std::u8string(name.begin(), name.end())));
    Error err;
    std::unique_ptr<outputFile> out = platform::create(full, &err);
    ASSERT_TRUE(out) << *err;
    // Each file holds its own name, so the loop below can tell which file a name reached.
    EXPECT_FALSE(out->Write(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size())).err);
    EXPECT_FALSE(out->Close());
    EXPECT_FALSE(platform::statPath(full).err);
    // The probe must not empty the file: the loop below still reads the name from it.
    EXPECT_FALSE(platform::probeWritable(full));
  }
  // A second pass, after all the files exist, so that a name that led to another's file shows up
  // as wrong content.
  for (const std::string& name : names) {
    std::string full = utf8(dir_ / fs::path(std::u8string(name.begin(), name.end())));
    Error err;
    std::unique_ptr<inputFile> in = platform::openRead(full, &err);
    ASSERT_TRUE(in) << *err;
    EXPECT_EQ(readAll(*in), name);
    EXPECT_EQ(platform::statPath(full).status.size, static_cast<int64_t>(name.size()));
    std::unique_ptr<inputFile> checked = platform::openInput(full, &err);
    ASSERT_TRUE(checked) << *err;
    // The id is the same whether taken from the open file or from its path.
    EXPECT_TRUE(checked->Stat().status.id.sameAs(platform::statPath(full).status.id));
    checked->Close();
    std::unique_ptr<outputFile> emptied = platform::createChecked(full, nullptr, &err);
    ASSERT_TRUE(emptied) << *err;
    emptied->Close();
    EXPECT_EQ(platform::statPath(full).status.size, 0);
  }
  EXPECT_FALSE(platform::sameFile(utf8(dir_ / "Lodz.img"), utf8(dir_ / fs::path(u8"Łódź.img"))));
  // One entry for each name; two names that fell together would leave fewer.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5);
}

// The diff file is opened without truncation and shown to the check first:
// a refused file keeps its content, an accepted one is emptied.
TEST_F(Platform, CreateCheckedTruncatesOnlyWhatTheCheckAccepts) {
  writeFile("hashes.csv", "keep me");
  // A second name for the same file, so a check that compared paths would miss it.
  fs::create_hard_link(path("hashes.csv"), path("link.csv"));
  std::unique_ptr<inputFile> hashes = open("hashes.csv");
  fileId kept = hashes->Stat().status.id;
  // An Error from the check refuses the file, and its text reaches the caller unchanged; nullopt
  // accepts it.
  auto refuseKept = [kept](const fileStatus& st) -> Error {
    if (st.id.sameAs(kept)) return std::string("refused");
    return std::nullopt;
  };
  Error err;
  EXPECT_EQ(platform::createChecked(path("link.csv"), refuseKept, &err), nullptr);
  EXPECT_EQ(err, "refused");
  EXPECT_EQ(readAll(*open("hashes.csv")), "keep me");

  writeFile("other.csv", "old content");
  std::unique_ptr<outputFile> out = platform::createChecked(path("other.csv"), refuseKept, &err);
  ASSERT_NE(out, nullptr) << *err;
  out->Close();
  // Nothing was written, so the empty file shows that acceptance itself truncated it.
  EXPECT_EQ(readAll(*open("other.csv")), "");
  // A file that does not exist yet is created.
  out = platform::createChecked(path("new.csv"), refuseKept, &err);
  ASSERT_NE(out, nullptr) << *err;
  EXPECT_TRUE(fs::exists(path("new.csv")));
}

TEST_F(Platform, FileIdsTellFilesApart) {
  writeFile("a", "1");
  // The same content in both files, so the ids cannot rest on it.
  writeFile("b", "1");
  fs::create_hard_link(path("a"), path("a2"));
  fileId a = open("a")->Stat().status.id;
  EXPECT_TRUE(a.sameAs(open("a2")->Stat().status.id));
  EXPECT_FALSE(a.sameAs(open("b")->Stat().status.id));
  EXPECT_FALSE(fileId{}.sameAs(fileId{}));  // files only in memory are no file
}

}  // namespace
