// The output set on real files in a scratch folder, with the races made
// deterministic at the platform's name seam: a link planted, or a rename
// made to fail, at the moment the platform acts on a name.
#include "outputs/output_set.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/file_system.h"
#include "testing/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Symbolic links need a privilege on Windows (and Wine has none): where
// one cannot be made, the case is skipped, not failed.
bool symlinked(const std::string& target, const std::string& name) {
  std::error_code ec;
  fs::create_symlink(target, name, ec);
  return !ec;
}

class OutputSet : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("img.dd", "evidence");
    dir_.write("out.csv", "earlier result");
    Error err;
    image_ = platform::openInput(path("img.dd"), &err);
    ASSERT_TRUE(image_) << *err;
    outputs_.addInput("input", path("img.dd"), image_->Stat().status.id);
  }
  void TearDown() override { platform::setNameSeamForTesting(nullptr); }

  std::string path(const std::string& name) const { return dir_.absolute(name); }

  // Creates, writes and closes output i.
  void write(size_t i, const std::string& text) {
    Error err;
    std::unique_ptr<outputFile> out = outputs_.create(i, &err);
    ASSERT_TRUE(out) << *err;
    EXPECT_FALSE(out->Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()}).err);
    EXPECT_FALSE(out->Close());
  }

  scratchDir dir_;
  std::unique_ptr<inputFile> image_;
  outputSet outputs_;
};

// The log becomes a link to the image while the run reads: the check at
// the moment of writing sees the image and refuses it; the image is as it
// was.
TEST_F(OutputSet, ALogThatBecameALinkToAnInputIsRefusedWhenWritten) {
  outputs_.addLog(path("case.log"));
  ASSERT_FALSE(outputs_.check());
  for (bool hard : {false, true}) {
    bool planted = true;
    platform::setNameSeamForTesting([&](const std::string& stage, const std::string& name) {
      if (stage != "append") return;
      fs::remove(name);
      if (hard) {
        fs::create_hard_link(path("img.dd"), name);
      } else {
        planted = symlinked(path("img.dd"), name);
      }
    });
    Error err;
    std::unique_ptr<platform::appendedFile> log =
        platform::openAppended(path("case.log"), outputs_.logCheck(), &err);
    if (!planted) continue;
    EXPECT_FALSE(log);
    EXPECT_EQ(err, hard ? "log file " + path("case.log") + " is also " + path("img.dd") +
                              ", refusing to append to it."
                        : path("case.log") + " is a symbolic link, refusing to follow it");
    EXPECT_EQ(dir_.read("img.dd"), "evidence");
  }
}

// The same for a result: a log that became a link to a partial file.
TEST_F(OutputSet, ALogThatBecameAnOutputIsRefusedWhenWritten) {
  size_t out = outputs_.add("output file", path("out.csv"));
  outputs_.addLog(path("case.log"));
  ASSERT_FALSE(outputs_.check());
  write(out, "new lines\r\n");
  fs::remove(path("case.log"));
  fs::create_hard_link(path("out.csv.partial"), path("case.log"));
  Error err;
  EXPECT_FALSE(platform::openAppended(path("case.log"), outputs_.logCheck(), &err));
  EXPECT_EQ(err, "log file " + path("case.log") + " is also " + path("out.csv.partial") +
                     ", refusing to append to it.");
}

// A link planted at the .partial name just before it is created is
// replaced as a name: its target keeps its content.
TEST_F(OutputSet, ALinkPlantedAtThePartialNameIsNotFollowed) {
  size_t out = outputs_.add("output file", path("out.csv"));
  ASSERT_FALSE(outputs_.check());
  bool planted = false, seamCalled = false;
  platform::setNameSeamForTesting([&](const std::string& stage, const std::string& name) {
    if (stage == "create" && !seamCalled) planted = symlinked(path("img.dd"), name);
    seamCalled = true;
  });
  write(out, "new lines\r\n");
  platform::setNameSeamForTesting(nullptr);
  if (!planted) GTEST_SKIP() << "no symbolic links here";
  EXPECT_FALSE(outputs_.publish());
  EXPECT_EQ(dir_.read("img.dd"), "evidence");
  EXPECT_EQ(dir_.read("out.csv"), "new lines\r\n");
}

// The second of two renames fails (a folder appears under its name): the
// first file goes back to its partial name, the earlier file to its name.
TEST_F(OutputSet, ARenameThatFailsPublishesNothing) {
  size_t first = outputs_.add("output file", path("out.csv"));
  size_t second = outputs_.add("output file", path("second.csv"));
  ASSERT_FALSE(outputs_.check());
  write(first, "first\r\n");
  write(second, "second\r\n");
  platform::setNameSeamForTesting([&](const std::string& stage, const std::string& name) {
    if (stage == "publish" && name == path("second.csv")) dir_.write("second.csv/blocker", "");
  });
  Error err = outputs_.publish();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->rfind("rename " + path("second.csv.partial") + ": ", 0), 0u) << *err;
  EXPECT_EQ(dir_.read("out.csv"), "earlier result");
  EXPECT_EQ(dir_.read("out.csv.partial"), "first\r\n");
  EXPECT_EQ(dir_.read("second.csv.partial"), "second\r\n");
  EXPECT_FALSE(dir_.exists("out.csv.previous"));
}

// A file that a library made in a folder of its own is published with the
// created ones, and goes back there when a later rename fails.
TEST_F(OutputSet, AnAdoptedFileIsPublishedAllOrNothingWithTheOthers) {
  size_t segment = outputs_.add("image file", path("ev.E01"));
  size_t csv = outputs_.add("output file", path("new.csv"));
  ASSERT_FALSE(outputs_.check());
  dir_.write("ev.E01.partial/ev.E01", "segment");
  outputs_.adopt(segment, path("ev.E01.partial/ev.E01"));
  write(csv, "lines\r\n");
  platform::setNameSeamForTesting([&](const std::string& stage, const std::string& name) {
    if (stage == "publish" && name == path("new.csv")) dir_.write("new.csv/blocker", "");
  });
  ASSERT_TRUE(outputs_.publish());
  platform::setNameSeamForTesting(nullptr);
  EXPECT_EQ(dir_.read("ev.E01.partial/ev.E01"), "segment");
  EXPECT_FALSE(dir_.exists("ev.E01"));
  ASSERT_TRUE(fs::remove_all(path("new.csv")));
  EXPECT_FALSE(outputs_.publish());
  EXPECT_EQ(dir_.read("ev.E01"), "segment");
  EXPECT_EQ(dir_.read("new.csv"), "lines\r\n");
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"ev.E01", "ev.E01.partial", "img.dd", "new.csv", "out.csv"}));
}

// Both publish; the second names of the earlier files are gone after.
TEST_F(OutputSet, PublishingReplacesEveryEarlierFile) {
  size_t first = outputs_.add("output file", path("out.csv"));
  size_t second = outputs_.add("diff file", path("second.csv"));
  ASSERT_FALSE(outputs_.check());
  write(first, "first\r\n");
  write(second, "");
  EXPECT_FALSE(outputs_.publish());
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"img.dd", "out.csv", "second.csv"}));
  EXPECT_EQ(dir_.read("out.csv"), "first\r\n");
}

// A .partial that cannot be created leaves none of the run's others.
TEST_F(OutputSet, AFailedCreationRemovesThePartialsCreatedBefore) {
  size_t first = outputs_.add("output file", path("out.csv"));
  size_t second = outputs_.add("output file", path("sub/second.csv"));
  dir_.makeDir("sub");
  ASSERT_FALSE(outputs_.check());
  write(first, "x");
  fs::remove(path("sub"));
  Error err;
  EXPECT_FALSE(outputs_.create(second, &err));
  EXPECT_TRUE(err);
  EXPECT_FALSE(dir_.exists("out.csv.partial"));
}

// Two outputs of one run that lead to one file are refused at the check.
TEST_F(OutputSet, TwoOutputsOfOneFileAreRefused) {
  outputs_.add("output file", path("out.csv"));
  outputs_.add("report file", dir_.path() + "/./sub/../out.csv");
  dir_.makeDir("sub");
  EXPECT_EQ(outputs_.check(), "report file " + dir_.path() + "/./sub/../out.csv is also " + path("out.csv") +
                                  ", refusing to overwrite it.");
}

// The refusal names the names given, never the partial names made from
// them; a partial name is named where it is the clash itself.
TEST_F(OutputSet, AClashIsNamedByTheNamesGiven) {
  dir_.makeDir("sub");
  const struct {
    std::string first;
    std::string second;
    std::string shown;
    std::string other;
  } cases[] = {
      {"same.json", "same.json", "same.json", "same.json"},
      {"same.json", "sub/../same.json", "sub/../same.json", "same.json"},
      {"out.csv", "out.csv.partial", "out.csv.partial", "out.csv.partial"},
      {"out.csv.partial", "out.csv", "out.csv.partial", "out.csv.partial"},
  };
  for (const auto& c : cases) {
    outputSet outputs;
    outputs.add("output file", path(c.first));
    outputs.add("report file", path(c.second));
    EXPECT_EQ(outputs.check(), "report file " + path(c.shown) + " is also " + path(c.other) +
                                   ", refusing to overwrite it.")
        << c.first << " and " << c.second;
  }
}

// What a reader gives from its start to its end.
std::string contentOf(inputFile& in) {
  std::string text;
  std::vector<uint8_t> block(64);
  for (;;) {
    readResult r = in.Read(block);
    EXPECT_FALSE(r.err);
    if (r.err || r.n == 0) return text;
    text.append(reinterpret_cast<const char*>(block.data()), static_cast<size_t>(r.n));
  }
}

// A dead run's partial file is taken over as it is: read from its start,
// continued after the lines kept, and published with the files created
// beside it.
TEST_F(OutputSet, ADeadRunsPartialFileIsTakenOverAndPublishedWithTheOthers) {
  size_t taken = outputs_.add("output file", path("out.csv"));
  size_t created = outputs_.add("output file", path("second.csv"));
  ASSERT_FALSE(outputs_.check());
  dir_.write("out.csv.partial", "kept\r\ntorn");
  Error err;
  std::unique_ptr<inputFile> content;
  std::unique_ptr<outputFile> out = outputs_.takeOver(taken, &content, &err);
  ASSERT_TRUE(out) << *err;
  ASSERT_TRUE(content);
  EXPECT_EQ(contentOf(*content), "kept\r\ntorn");
  EXPECT_FALSE(out->Truncate(6));
  EXPECT_FALSE(out->Write({reinterpret_cast<const uint8_t*>("more\r\n"), 6}).err);
  EXPECT_FALSE(out->Close());
  content.reset();
  EXPECT_FALSE(outputs_.takeOver(created, &content, &err)) << "no partial file: none to take over";
  EXPECT_FALSE(err);
  write(created, "second\r\n");
  EXPECT_FALSE(outputs_.publish());
  EXPECT_EQ(dir_.read("out.csv"), "kept\r\nmore\r\n");
  EXPECT_EQ(dir_.read("second.csv"), "second\r\n");
}

// A partial file that a live run holds (here another set of this process)
// is refused as it is, and stays as it is.
TEST_F(OutputSet, APartialFileThatALiveRunHoldsIsNotTakenOver) {
  outputSet live;
  size_t theirs = live.add("output file", path("out.csv"));
  size_t mine = outputs_.add("output file", path("out.csv"));
  Error err;
  std::unique_ptr<outputFile> writing = live.create(theirs, &err);
  ASSERT_TRUE(writing) << *err;
  EXPECT_FALSE(writing->Write({reinterpret_cast<const uint8_t*>("live"), 4}).err);
  std::unique_ptr<inputFile> content;
  EXPECT_FALSE(outputs_.takeOver(mine, &content, &err));
  EXPECT_EQ(err, path("out.csv.partial") + " is being written by another run, refusing to take it over");
  EXPECT_FALSE(content);
  EXPECT_EQ(dir_.read("out.csv.partial"), "live");
}

// A link put in the partial file's place before it is taken over is not
// followed: its target, the image, stays as it was.
TEST_F(OutputSet, ALinkAtThePartialNameIsNotTakenOver) {
  size_t out = outputs_.add("output file", path("out.csv"));
  ASSERT_FALSE(outputs_.check());
  dir_.write("out.csv.partial", "kept\r\n");
  bool planted = false;
  platform::setNameSeamForTesting([&](const std::string& stage, const std::string& name) {
    if (stage != "take over") return;
    fs::remove(name);
    planted = symlinked(path("img.dd"), name);
  });
  Error err;
  std::unique_ptr<inputFile> content;
  std::unique_ptr<outputFile> writer = outputs_.takeOver(out, &content, &err);
  platform::setNameSeamForTesting(nullptr);
  if (!planted) GTEST_SKIP() << "no symbolic links here";
  EXPECT_FALSE(writer);
  EXPECT_EQ(err, path("out.csv.partial") + " is a symbolic link, refusing to follow it");
  EXPECT_EQ(dir_.read("img.dd"), "evidence");
}

// A failure after a take-over removes the files this run created, never
// the dead run's partial file, which holds its lines.
TEST_F(OutputSet, AFailedCreationKeepsThePartialFileTakenOver) {
  size_t taken = outputs_.add("output file", path("out.csv"));
  size_t second = outputs_.add("output file", path("sub/second.csv"));
  dir_.makeDir("sub");
  ASSERT_FALSE(outputs_.check());
  dir_.write("out.csv.partial", "kept\r\n");
  Error err;
  std::unique_ptr<inputFile> content;
  ASSERT_TRUE(outputs_.takeOver(taken, &content, &err)) << *err;
  fs::remove(path("sub"));
  EXPECT_FALSE(outputs_.create(second, &err));
  EXPECT_TRUE(err);
  EXPECT_EQ(dir_.read("out.csv.partial"), "kept\r\n");
}

}  // namespace

namespace {

// A record (a seal) lives under its own name only: checked against the
// inputs like every output, created and held, never published, and
// removed once the other files have their names; a run that fails keeps it.
TEST_F(OutputSet, ARecordIsWrittenUnderItsNameAndRemovedWhenTheOthersArePublished) {
  size_t out = outputs_.add("output file", path("out.csv"));
  size_t seal = outputs_.addRecord("seal file", path("out.csv.partial.seal"));
  ASSERT_FALSE(outputs_.check());
  write(out, "new result\r\n");
  write(seal, "sealed\r\n");
  EXPECT_EQ(dir_.read("out.csv.partial.seal"), "sealed\r\n");
  EXPECT_FALSE(dir_.exists("out.csv.partial.seal.partial"));
  ASSERT_FALSE(outputs_.publish());
  EXPECT_EQ(dir_.read("out.csv"), "new result\r\n");
  EXPECT_FALSE(dir_.exists("out.csv.partial.seal"));
  EXPECT_FALSE(dir_.exists("out.csv.partial"));
}

TEST_F(OutputSet, ARecordThatIsAnInputIsRefused) {
  outputs_.addRecord("seal file", path("img.dd"));
  EXPECT_EQ(outputs_.check(), "seal file " + path("img.dd") + " is the input file itself, refusing to overwrite it.");
  EXPECT_EQ(dir_.read("img.dd"), "evidence");
}

}  // namespace
