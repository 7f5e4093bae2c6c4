#include "cli/args.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/fatal.h"
#include "base/page_cache.h"
#include "base/storage.h"
#include "cli/jobs.h"
#include "testing/system_text.h"
#include "testing/fatal_catcher.h"
#include "testing/scratch_dir.h"

namespace {

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
// A constant instead of an #ifdef inside a test keeps both branches compiled on each platform.
constexpr bool kOnWindows = false;
#endif

namespace fs = std::filesystem;

// parseArgs on real files; fatal reports are caught instead of ending the
// test.
class ParseArgs : public ::testing::Test {
 protected:
  // The name given here is the one the expected reports begin with, and parse() passes the same
  // word as argv[0].
  ParseArgs() : catcher_("./quarnel") {}

  void SetUp() override {
    image = write("image.dd", "0123456789");
    hashes = write("hashes.csv", "a,b,c\r\n");
  }

  std::string write(const std::string& name, const std::string& content) { return scratch_.write(name, content); }

  // Binary mode keeps the \r\n of the CSV lines as stored. A file that cannot be opened also reads
  // as an empty string, so an empty result alone does not prove that the file exists.
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  parsedArgs parse(std::vector<std::string> words) {
    // The program name goes in before the pointers are taken: growing the vector afterwards could
    // move the strings and leave argv pointing at freed memory. words is a copy, so parseArgs may
    // write into the characters without reaching the caller's strings.
    words.insert(words.begin(), "./quarnel");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return parseArgs(static_cast<int>(argv.size()), argv.data());
  }

  std::string reportOf(const std::vector<std::string>& words) {
    // The parsed record is dropped, so a test that needs it calls parse() itself.
    return catcher_.reportOf([&] { parse(words); });
  }

  fatalCatcher catcher_;
  scratchDir scratch_;
  // Must stay below scratch_: members are initialized in the order of declaration, and this one
  // reads the path of the directory scratch_ has made.
  fs::path dir{scratch_.path()};
  std::string image;
  std::string hashes;
};

TEST_F(ParseArgs, CalcRecord) {
  std::string prefix = (dir / "pre").string();
  parsedArgs args = parse({"calc", "-o", prefix, image, "MD5", "md5"});
  ASSERT_TRUE(args.calc);
  EXPECT_FALSE(args.verify);
  // No -s was given, so this is the default of 4 GiB, 4 * 1073741824.
  EXPECT_EQ(args.calc->segmentSize, 4294967296);
  // MD5 and md5 become the same name once lowered, and the second is dropped, so the image is
  // hashed once for both words.
  EXPECT_EQ(args.calc->hashNames, (std::vector<std::string>{"md5"}));
  EXPECT_EQ(args.calc->input->Name(), image);
  EXPECT_FALSE(fs::exists(prefix + "-md5.csv"));  // nothing before the command asks
}

TEST_F(ParseArgs, JobsReachBothCommandsAndDefaultToAuto) {
  // An image the page cache holds whole is read from memory; where the
  // system's answer says little, the run measures (up to one worker per
  // core).
  storageAnswer storage =
      cachedStorage(platform::storageOf(image), [this] { return platform::wholeInPageCache(image); });
  bool measured = !storage.seekFree && storage.measure && coreCount() > 1;
  int wantJobs = measured ? kMeasuredJobs : storage.seekFree ? coreCount() : 1;
  std::string autoWhy = measured ? "up to " + std::to_string(coreCount()) + " (auto: " + storage.why + ", to be measured)"
                                 : std::to_string(wantJobs) + " (auto: " + storage.why + ")";
  parsedArgs calc = parse({"calc", image, "md5"});
  EXPECT_EQ(calc.calc->jobs, wantJobs);
  EXPECT_EQ(calc.calc->jobsWhy, autoWhy);
  parsedArgs perCore = parse({"calc", "-j", "0", image, "md5"});
  EXPECT_EQ(perCore.calc->jobs, 0);
  EXPECT_EQ(perCore.calc->jobsWhy, std::to_string(coreCount()) + " (--jobs 0: one per core)");
  EXPECT_FALSE(perCore.calc->jobsAuto);
  EXPECT_TRUE(calc.calc->jobsAuto);
  EXPECT_EQ(parse({"calc", "-w", image, "md5"}).calc->jobsWhy, "1 (auto: --whole reads the image once, in order)");
  EXPECT_EQ(parse({"verify", image, hashes}).verify->jobsWhy, autoWhy);
  EXPECT_EQ(parse({"verify", "--jobs=12", image, hashes}).verify->jobs, 12);
  EXPECT_EQ(parse({"verify", "--jobs=12", image, hashes}).verify->jobsWhy, "12 (--jobs 12)");
  EXPECT_EQ(reportOf({"calc", "--jobs", "x", image, "md5"}),
            "./quarnel: error: invalid jobs x: auto or a whole number from 0 to 256 is expected, try --help\n");
  EXPECT_EQ(reportOf({"calc", "-w", "-j", "0", image, "md5"}),
            "./quarnel: error: cannot calculate whole image digests with more than one job\n");
}

// The creator writes under the partial name (a stale one of a dead run is
// replaced); only publishing replaces the earlier file of the finished
// name, in one rename.
TEST_F(ParseArgs, CalcWritesUnderThePartialNameAndPublishesByRename) {
  std::string prefix = (dir / "pre").string();
  write("pre-sha1.csv", "old content");
  write("pre-sha1.csv.partial", "stale lines");
  parsedArgs args = parse({"calc", "-s", "2M", "--opref=" + prefix, image, "sha1"});
  ASSERT_TRUE(args.calc);
  Error err;
  std::unique_ptr<outputFile> f = args.calc->createOutputFile("sha1", &err);
  // Error is an optional text, so it may be dereferenced only when it holds one; here that happens
  // only when no file came back.
  ASSERT_TRUE(f) << *err;
  EXPECT_EQ(f->Name(), prefix + "-sha1.csv.partial");
  EXPECT_EQ(read(prefix + "-sha1.csv.partial"), "") << "a stale partial file is replaced";
  EXPECT_EQ(read(prefix + "-sha1.csv"), "old content");
  const std::string line = "ab,0,4095\r\n";
  // An empty Error converts to false, so these three checks say that writing, syncing and closing
  // succeeded.
  EXPECT_FALSE(f->Write({reinterpret_cast<const uint8_t*>(line.data()), line.size()}).err);
  EXPECT_FALSE(f->Sync());
  EXPECT_FALSE(f->Close());
  EXPECT_EQ(args.calc->finishedFileName("sha1"), prefix + "-sha1.csv");
  EXPECT_EQ(read(prefix + "-sha1.csv"), "old content");
  // Comes after Close, so the rename puts a complete file under the finished name; up to here that
  // name still held "old content".
  EXPECT_EQ(args.outputs->publish(), std::nullopt);
  EXPECT_EQ(read(prefix + "-sha1.csv"), line);
  EXPECT_FALSE(fs::exists(prefix + "-sha1.csv.partial"));
}

TEST_F(ParseArgs, VerifyRecordAndCreator) {
  // Given without an extension, so .csv is added and then .partial for the file being written:
  // result, result.csv, result.csv.partial.
  std::string diff = (dir / "result").string();
  parsedArgs args = parse({"verify", "-d", diff, image, hashes});
  ASSERT_TRUE(args.verify);
  EXPECT_FALSE(args.calc);
  EXPECT_EQ(args.verify->input->Name(), image);
  EXPECT_EQ(args.verify->segmentHashesInput->Name(), hashes);
  EXPECT_FALSE(fs::exists(diff));  // the probe leaves nothing behind
  EXPECT_FALSE(fs::exists(diff + ".csv"));
  Error err;
  std::unique_ptr<outputFile> f = args.verify->createOutputFile(&err);
  ASSERT_TRUE(f) << *err;
  EXPECT_EQ(f->Name(), diff + ".csv.partial");
  EXPECT_EQ(args.verify->diffFileName, diff + ".csv");
  EXPECT_FALSE(fs::exists(diff + ".csv"));
  // The file is closed before it is published, as Windows may refuse to rename a file that is
  // still open.
  f->Close();
  EXPECT_EQ(args.outputs->publish(), std::nullopt);
  EXPECT_TRUE(fs::exists(diff + ".csv"));
  EXPECT_FALSE(fs::exists(diff + ".csv.partial"));
}

// Parsing may look into the hash file to check its form, but must go back afterwards; otherwise
// verification would miss the first lines. The file has 7 bytes and the buffer 8, so a single read
// can hold the whole content.
TEST_F(ParseArgs, TheHashFileIsLeftAtItsStart) {
  parsedArgs args = parse({"verify", "-d", (dir / "r.csv").string(), image, hashes});
  ASSERT_TRUE(args.verify);
  uint8_t buffer[8];
  readResult r = args.verify->segmentHashesInput->Read(buffer);
  EXPECT_EQ(std::string(buffer, buffer + r.n), "a,b,c\r\n");
}

TEST_F(ParseArgs, AnExistingDiffFileIsUntouchedUntilPublished) {
  // The upper-case extension counts as .csv, so the name is used as given and result.CSV.csv is
  // not what gets created.
  std::string diff = write("result.CSV", "keep");
  parsedArgs args = parse({"verify", "--diffname", diff, image, hashes});
  ASSERT_TRUE(args.verify);
  EXPECT_EQ(read(diff), "keep");
  Error err;
  std::unique_ptr<outputFile> f = args.verify->createOutputFile(&err);
  ASSERT_TRUE(f) << *err;
  f->Close();
  EXPECT_EQ(read(diff), "keep");
  EXPECT_EQ(args.outputs->publish(), std::nullopt);
  // Nothing was written to the new file, so publishing replaces "keep" with an empty one.
  EXPECT_EQ(read(diff), "");
}

TEST_F(ParseArgs, ACreationFailureComesBackAsTheError) {
  fs::path sub = dir / "gone";
  fs::create_directories(sub);
  parsedArgs args = parse({"calc", "-o", (sub / "pre").string(), image, "md5"});
  ASSERT_TRUE(args.calc);
  // The directory has to exist while parsing, which checks it, and vanish before the file is
  // created. fs::remove takes only an empty directory, so this step also depends on parsing having
  // left no file there.
  fs::remove(sub);
  std::string path = (sub / "pre-md5.csv.partial").string();
  Error err;
  // A failure at this stage is returned, not reported as fatal: the pointer is null and err holds
  // the text, which names the partial file since that is the one being opened.
  EXPECT_EQ(args.calc->createOutputFile("md5", &err), nullptr);
  EXPECT_EQ(err, "open " + path + ": " + pathNotFoundText());
}

// A system text ends in a full stop on Windows; the report does not put a
// comma after it. A text of the user's keeps its every character.
TEST(ParseErrorReport, OnePunctuationMarkAfterTheSystemsTextOnly) {
  const struct {
    std::string err;
    bool systemText;
    std::string report;
  } cases[] = {
      {"open x.dd: File not found.", true, "open x.dd: File not found, try --help"},
      {"open x.dd: No such file or directory", true, "open x.dd: No such file or directory, try --help"},
      {"required argument 'inputfile' not provided", false, "required argument 'inputfile' not provided, try --help"},
      {"unexpected x...", false, "unexpected x..., try --help"},
      {"unexpected x.", false, "unexpected x., try --help"},
      {"units: invalid .", false, "units: invalid ., try --help"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseErrorReport(c.err, c.systemText), c.report) << c.err;
}

TEST_F(ParseArgs, FailuresAreFatalReports) {
  EXPECT_EQ(reportOf({"calc"}),
            "./quarnel: error: required argument 'inputfile' not provided, try --help\n");
  EXPECT_EQ(reportOf({"calc", image, "md5", "sha1", "sha256"}),
            "./quarnel: error: cannot calculate more than two hashes at once.\n");
  // Prefix "image" and the hash MD5 give image-md5.csv, which is the very file passed as input.
  // Reading it again afterwards shows that the refusal came before anything was truncated.
  std::string input = write("image-md5.csv", "0123456789");
  EXPECT_EQ(reportOf({"calc", "-o", (dir / "image").string(), input, "MD5"}),
            "./quarnel: error: output file " + (dir / "image").string() +
                "-md5.csv is the input file itself, refusing to overwrite it.\n");
  EXPECT_EQ(read(input), "0123456789");
  // The partial name is refused too: its rename would replace the input.
  std::string partialInput = write("other-md5.csv.partial", "0123456789");
  EXPECT_EQ(reportOf({"calc", "-o", (dir / "other").string(), partialInput, "md5"}),
            "./quarnel: error: output file " + (dir / "other").string() +
                "-md5.csv.partial is the input file itself, refusing to overwrite it.\n");
  EXPECT_EQ(read(partialInput), "0123456789");
}

// With --bad-sectors=zero the map of unreadable sectors is checked,
// created and published with the hash files, as one more output.
TEST_F(ParseArgs, TheUnreadableMapIsOneOfTheOutputs) {
  // Prefix "m" makes the map m-unreadable.csv, the same as the input, so it is refused like a hash
  // file of that name would be.
  std::string input = write("m-unreadable.csv", "0123456789");
  EXPECT_EQ(reportOf({"calc", "-b", "zero", "-o", (dir / "m").string(), input, "md5"}),
            "./quarnel: error: output file " + (dir / "m").string() +
                "-unreadable.csv is the input file itself, refusing to overwrite it.\n");
  EXPECT_EQ(read(input), "0123456789");
  std::string prefix = (dir / "pre").string();
  write("pre-unreadable.csv", "old map");
  parsedArgs args = parse({"calc", "--bad-sectors=zero", "-o", prefix, image, "md5"});
  ASSERT_TRUE(args.calc);
  EXPECT_EQ(args.calc->unreadableFileName, prefix + "-unreadable.csv");
  Error err;
  std::unique_ptr<outputFile> map = args.calc->createUnreadableFile(&err);
  ASSERT_TRUE(map) << *err;
  EXPECT_EQ(map->Name(), prefix + "-unreadable.csv.partial");
  // The count is the length of "7,7\r\n", leaving out the terminating zero of the literal.
  EXPECT_FALSE(map->Write({reinterpret_cast<const uint8_t*>("7,7\r\n"), 5}).err);
  EXPECT_FALSE(map->Close());
  EXPECT_EQ(read(prefix + "-unreadable.csv"), "old map");
  EXPECT_EQ(args.outputs->publish(), std::nullopt);
  EXPECT_EQ(read(prefix + "-unreadable.csv"), "7,7\r\n");
  EXPECT_FALSE(fs::exists(prefix + "-unreadable.csv.partial"));
}

// finalizeArgs takes both records, with null for the command that did not run. Close returns an
// Error, so true on the second call means that the input had been closed before; for verify this
// has to hold for the image and the hash file alike.
TEST_F(ParseArgs, FinalizeClosesTheInputs) {
  parsedArgs calc = parse({"calc", "-o", (dir / "p").string(), image, "md5"});
  finalizeArgs(calc.calc.get(), nullptr);
  EXPECT_TRUE(calc.calc->input->Close());  // already closed
  parsedArgs verify = parse({"verify", "-d", (dir / "r").string(), image, hashes});
  finalizeArgs(nullptr, verify.verify.get());
  EXPECT_TRUE(verify.verify->input->Close());
  EXPECT_TRUE(verify.verify->segmentHashesInput->Close());
}

// The diff file is written under its partial name and published by a
// rename: a name that leads to the image or the hash file by the time it
// is written (a link planted during the run) is replaced as a name, and
// the file it led to keeps its content. On Windows a name whose file is
// open without shared deleting (the inputs are) cannot be replaced or
// removed: the creation or the publication fails, and nothing changes.
TEST_F(ParseArgs, ALinkPlantedAtADiffNameNeverReachesItsTarget) {
  for (const std::string& target : {hashes, image}) {
    for (const char* planted : {"d.csv", "d.csv.partial"}) {
      std::string diff = (dir / "d.csv").string();
      // The rounds share one directory, so the link or the published file of the previous round
      // must go first, or create_hard_link would fail on an existing name. Removing a name that
      // does not exist is no error.
      fs::remove(diff);
      fs::remove(diff + ".partial");
      parsedArgs args = parse({"verify", image, hashes, "-d", diff});
      ASSERT_TRUE(args.verify);
      std::string before = read(target);
      // Planted after parsing, so the checks made there have not seen it. A hard link is the same
      // file under a second name: truncating or writing through it in place would change the
      // target at once.
      fs::create_hard_link(target, dir / planted);
      Error err;
      std::unique_ptr<outputFile> out = args.verify->createOutputFile(&err);
      // Only Windows may refuse here; elsewhere a null file falls through to the assertion below
      // and fails the test.
      if (!out && kOnWindows) {
        EXPECT_EQ(read(target), before) << planted;
        continue;
      }
      ASSERT_NE(out, nullptr) << *err;
      EXPECT_FALSE(out->Write({reinterpret_cast<const uint8_t*>("1,2\r\n"), 5}).err);
      out->Close();
      Error published = args.outputs->publish();
      // Checked before the Windows exit below, so the target must be unchanged whether or not the
      // publication succeeded.
      EXPECT_EQ(read(target), before) << planted;
      if (published && kOnWindows) continue;
      EXPECT_EQ(published, std::nullopt);
      EXPECT_EQ(read(diff), "1,2\r\n");
    }
  }
}

}  // namespace
