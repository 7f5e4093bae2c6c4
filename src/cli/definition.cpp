#include "cli/definition.h"

#include "base/build_info.h"
#include "base/strings.h"
#include "cli/manual.h"
#include "engine/hash_registry.h"
#include "explain/explanation.h"
#include "flags/holders.h"
#include "reports/report_format.h"

namespace {

const char* const kDescription =
    "Calculates segment hashes of specified image file or verifies an image file against existing "
    "segmented hash file.\nExample: quarnel calc inputfile.img md5";

const char* const kCalcHelp =
    "Calculates segment hashes of an image file and puts resulting hashes in "
    "Hashes-<inputfile>-<hashtype>.csv.\nIf file already exists it is overwritten.";

// The limits are the ones checkSegmentSize enforces, so the two must change together. 2M is read
// with the base-2 table, gives 2097152 and just passes; 2MB is unknown there, falls through to the
// decimal table, gives 2000000 and is refused as too small.
const char* const kSegmentSizeHelp =
    "Desired size of a single segment in bytes. Minimum 2M. Must be multiple of 512.\nMay have a "
    "case-insensitive multiplier suffix: M (1024*1024), G (1024*1024*1024), and T. Example: -s 2G";

// The cap keeps a count apart from a failure: 300 unverified segments are promised as 254, which
// leaves 255 to errors.
const char* const kVerifyHelp =
    "Verify existing input file against existing csv file with segment hashes and write diffs to "
    "file Diffs-<hashfile>.csv if found.\nProcess exit code is set to 255 if any errors are "
    "encountered. Otherwise, it is the number of listed segments that did not verify: differing "
    "segments, segments with sectors read as zeros (--bad-sectors=zero) and unusable lines of the "
    "hash file (ranges beyond the end of the input included).\nIf that number is over 254, exit "
    "code remains 254 anyway.";

const char* const kCalcWholeHelp =
    "Also calculate the digest of the whole image with each hashtype, in the same read, and print "
    "it after the summary.";

const char* const kVerifyWholeHelp =
    "Also calculate the digest of the whole image when the hash file covers it from start to end "
    "without gaps, and print it after the summary.";

const char* const kCompleteHelp =
    "Count the bytes of the input that no listed range covers (gaps between the ranges, and the "
    "part after the last one) as one more segment that did not verify, in the exit code: for "
    "scripts that must know the whole input was verified.";

const char* const kExplainHelp =
    "For every differing range (and, with --bad-sectors=zero, every unreadable one), name the "
    "partition and the files, directories and file system areas it hits, in Explained-<diff file "
    "name> beside the diff file.";

// Separate from kExplainHelp because calc has no differing ranges to explain, only unreadable
// ones.
const char* const kCalcExplainHelp =
    "With --bad-sectors=zero, name the partition and the files, directories and file system areas "
    "that every unreadable range hits, in Explained-<unreadable map name> beside the map.";

const char* const kMediaHelp =
    "Read the disk inside the input file: a split raw image named by its first part (NAME.001 or "
    "NAME.aa) as all its parts joined, an EWF image (E01, with its segments E02, ...), an AFF, "
    "VMDK, VHD, VHDX or QCOW image (known by its signature, whatever its name) as the disk it "
    "holds. Devices and other files are read as they are.";

const char* const kLogHelp =
    "Append a record of the run to log file FILE (created if missing, never truncated).";

const char* const kJobsHelp =
    "Number of segments hashed at once, each read at its own offset by a worker of its own. auto "
    "(the default) is one worker per usable core (those the process may run on, within its CPU "
    "quota) on storage without a seek penalty (an SSD, an NVMe drive, a memory file system, a "
    "file the page cache holds whole) and 1 on a disk that says it spins; where that answer says "
    "little (a virtual, USB, iSCSI or RAID disk, a network or FUSE file system, no answer) the "
    "run reads its first stretch with one reader and the next with the workers, and keeps the "
    "faster. With --whole it is 1. 1 reads the input once from start to end with a single "
    "reader. 0 means one worker per usable core.";

const char* const kResumeHelp =
    "Continue an interrupted run from the partial hash files it left (<name>.partial) for the "
    "same image, hashtypes and segment size: their whole lines are kept once the last kept "
    "segment hashes to the same digests again, and hashing goes on from the next segment. "
    "Without partial files the run starts from the beginning. Not with --whole nor with "
    "--bad-sectors=zero.";

const char* const kCalcBadSectorsHelp =
    "What an unreadable sector does: stop (the default) ends the run with an error naming the "
    "first unreadable sector; zero reads each unreadable sector as zeros in every digest, lists "
    "it in Unreadable-<inputfile>.csv beside the hash files and ends with exit code 3.";

const char* const kVerifyBadSectorsHelp =
    "What an unreadable sector does: stop (the default) ends the run with an error naming the "
    "first unreadable sector; zero reads it as zeros, and a segment that holds one is never "
    "counted as verified: it is written to the diff file with its unreadable sectors.";

flags::option badSectorsOption(const char* help, std::shared_ptr<badSectorsValue> policy) {
  return {.name = "bad-sectors", .shortName = 'b', .help = help, .defaultText = "stop",
          .valueName = "stop|zero", .value = policy,
          .hints = {badSectorPolicyName(badSectorPolicy::stop), badSectorPolicyName(badSectorPolicy::zero)}};
}

const char* const kReportHelp =
    "Also write a report of the run to FILE, in the format its extension names: .xml or .dfxml "
    "(Digital Forensics XML), .json, .html (one page with a map of the image) or .jsonld (a CASE/UCO "
    "graph in JSON-LD). May be given more than once.";

flags::option jobsOption(std::shared_ptr<jobsValue> jobs) {
  return {.name = "jobs", .shortName = 'j', .help = kJobsHelp, .defaultText = "auto", .value = jobs,
          .hints = {"auto", "0", "1", "2", "4", "8"}};
}

// Wraps a plain field in a holder of type T, returned as the base pointer that options and
// arguments take. Only T is written at the call; Target is deduced, for example as bool in
// holder<flags::flagValue>(line.calcWhole).
template <typename T, typename Target>
std::shared_ptr<flags::valueHolder> holder(Target& target) {
  // The target is forwarded as a reference, so T's constructor is given the caller's own field and
  // not a copy.
  return std::make_shared<T>(target);
}

// The field must come in by reference: with a by-value parameter the holder would be built over a
// local that is gone on return.
flags::option wholeOption(const char* help, bool& whole) {
  return {.name = "whole", .shortName = 'w', .help = help, .isBool = true,
          .value = holder<flags::flagValue>(whole)};
}

flags::option logOption(std::string& logPath) {
  return {.name = "log", .shortName = 'l', .help = kLogHelp, .valueName = "FILE",
          .value = holder<flags::stringValue>(logPath)};
}

flags::option reportOption(std::vector<std::string>& paths) {
  return {.name = "report", .shortName = 'r', .help = kReportHelp, .valueName = "FILE", .repeatable = true,
          .value = holder<flags::stringListValue>(paths), .hints = reportFilePatterns()};
}

flags::option mediaOption(bool& media) {
  return {.name = "media", .shortName = 'm', .help = kMediaHelp, .isBool = true,
          .value = holder<flags::flagValue>(media)};
}

const char* const kYesHelp =
    "Answer yes to the question whether a forensic container file (E01, AFF, ...) is to be read "
    "as raw bytes, without asking it: for scripts that want the container's own bytes hashed. "
    "--media reads the disk inside instead.";

flags::option yesOption(bool& yes) {
  return {.name = "yes", .shortName = 'y', .help = kYesHelp, .isBool = true,
          .value = holder<flags::flagValue>(yes)};
}

const char* const kQuietHelp =
    "Show no progress line, only errors and the summary: for a run whose output goes to a file "
    "or a CI log.";

flags::option quietOption(bool& quiet) {
  return {.name = "quiet", .shortName = 'q', .help = kQuietHelp, .isBool = true,
          .value = holder<flags::flagValue>(quiet)};
}

const char* const kCalcBlocksHelp =
    "Also write a block map beside the hash files (Blocks-<inputfile>.blk, or PREFIX-blocks.blk "
    "with --opref): one short digest of every block of SIZE bytes (default 64K; a power of two "
    "from 4K to the segment size), from the same read. verify uses it to name the blocks of a "
    "differing segment that changed; the segment digests remain the proof.";

const char* const kVerifyBlocksHelp =
    "The block map to narrow each differing segment to its changed blocks, written to "
    "Changed-<diff file name>. By default the map calc --blocks wrote beside the hash file, if "
    "it exists.";
const char* const kAlgorithmHelp =
    "The digests to use of a hash file that lists several per range (hashdeep with several "
    "hashtypes, dcfldd, dc3dd, DFXML); by default the strongest it lists. A hash file of one "
    "algorithm must list this one.";

flags::option algorithmOption(std::string& algorithm) {
  return {.name = "algorithm", .help = kAlgorithmHelp, .valueName = "NAME",
          .value = holder<flags::stringValue>(algorithm), .hints = knownHashNames()};
}

// calc's and acquire's segments and the prefix of their hash files.
flags::option segmentSizeOption(commandLine& line) {
  return {.name = "segmentsize", .shortName = 's', .help = kSegmentSizeHelp, .defaultText = "4G",
          .value = line.calcSegmentSize};
}

flags::option oprefOption(commandLine& line, const std::string& input) {
  return {.name = "opref", .shortName = 'o',
          .help = "Specify prefix to replace default 'Hashes-<" + input + ">' prefix.",
          .value = holder<flags::stringValue>(line.calcOutputPrefix)};
}

flags::command calcCommand(commandLine& line) {
  return {
      .name = "calc",
      .help = kCalcHelp,
      .options = {segmentSizeOption(line), oprefOption(line, "inputfile"),
                  jobsOption(line.calcJobs),
                  wholeOption(kCalcWholeHelp, line.calcWhole),
                  logOption(line.calcLogPath),
                  badSectorsOption(kCalcBadSectorsHelp, line.calcBadSectors),
                  reportOption(line.calcReports),
                  {.name = "explain", .shortName = 'e', .help = kCalcExplainHelp, .isBool = true,
                   // A build without the file system library keeps it out of its help.
                   .hidden = !explainAvailable(),
                   .value = holder<flags::flagValue>(line.calcExplain)},
                  mediaOption(line.calcMedia),
                  yesOption(line.calcYes),
                  quietOption(line.calcQuiet),
                  {.name = "resume", .help = kResumeHelp, .isBool = true,
                   .value = holder<flags::flagValue>(line.calcResume)},
                  {.name = "blocks", .help = kCalcBlocksHelp, .valueName = "SIZE", .bareValue = "64K",
                   .value = line.calcBlocks}},
      .args = {{.name = "inputfile",
                .help = "Input file to calculate segment hashes over.",
                .required = true,
                .value = holder<flags::fileValue>(line.calcInput)},
               {.name = "hashtype",
                .help = getCalcHashtypesHelpString(),
                .required = true,
                .collectsRest = true,
                .value = holder<flags::stringListValue>(line.calcHashNames),
                .hints = knownHashNames()}},
  };
}

flags::command verifyCommand(commandLine& line) {
  return {
      .name = "verify",
      .help = kVerifyHelp,
      .options = {{.name = "diffname",
                   .shortName = 'd',
                   .help = "Alternative file name for diff file.",
                   .value = holder<flags::stringValue>(line.verifyDiffOutputFname)},
                  jobsOption(line.verifyJobs),
                  wholeOption(kVerifyWholeHelp, line.verifyWhole),
                  {.name = "complete", .help = kCompleteHelp, .isBool = true,
                   .value = holder<flags::flagValue>(line.verifyComplete)},
                  logOption(line.verifyLogPath),
                  badSectorsOption(kVerifyBadSectorsHelp, line.verifyBadSectors),
                  reportOption(line.verifyReports),
                  {.name = "explain", .shortName = 'e', .help = kExplainHelp, .isBool = true,
                   // A build without the file system library keeps it out of its help.
                   .hidden = !explainAvailable(),
                   .value = holder<flags::flagValue>(line.verifyExplain)},
                  mediaOption(line.verifyMedia),
                  yesOption(line.verifyYes),
                  quietOption(line.verifyQuiet),
                  {.name = "blocks", .help = kVerifyBlocksHelp, .valueName = "FILE",
                   .value = holder<flags::stringValue>(line.verifyBlocks), .hints = {"*.blk"}},
                  algorithmOption(line.verifyAlgorithm)},
      .args = {{.name = "inputfile",
                .help = "Input file to verify segment hashes over.",
                .required = true,
                .value = holder<flags::fileValue>(line.verifyInput)},
               {.name = "hashfile",
                .help = "Existing csv files with segment hashes.",
                .required = true,
                .value = holder<flags::fileValue>(line.verifyHashesFile)}},
  };
}

const char* const kAcquireHelp =
    "Reads the source once and writes, from the same read, its image to <target> and its segment "
    "hashes to Hashes-<source>-<hashtype>.csv, as calc names and writes them; then reads the image "
    "back and verifies it against them segment by segment. The target's name chooses the format: "
    "NAME.E01 an EWF image, NAME.001 (or NAME.000, NAME.aa) a split raw set of --split parts, any "
    "other name one raw file.\nProcess exit code is 255 on errors, 3 when sectors were read as "
    "zeros (--bad-sectors=zero), else the number of segments of the image that differ from the "
    "source.";

const char* const kSplitHelp =
    "The size of each part of a split raw set (NAME.001), or the most bytes of each segment file "
    "of an EWF image. May have a multiplier suffix as --segmentsize. Example: --split 2G";

const char* const kCompressHelp = "How the chunks of an EWF image are compressed: none, fast or best.";

const char* const kVerifyImageHelp =
    "yes (the default) reads the image back once written and verifies it against the new hash "
    "files; no skips it, and the summary says the image was not verified.";

const char* const kAcquireBadSectorsHelp =
    "What an unreadable sector does: stop (the default) ends the run with an error naming the "
    "first unreadable sector; zero writes zeros for it in the image as in every digest, lists it "
    "in Unreadable-<source>.csv, records it among an EWF image's acquisition errors and ends with "
    "exit code 3.";

const char* const kAcquireResumeHelp =
    "Continue an interrupted acquisition into a raw image or split set from the partial files it "
    "left (the image's, the hash files and their seals), as calc --resume does; refused for an "
    "EWF target.";

flags::option headerOption(const char* name, const char* help, std::string& value) {
  return {.name = name, .help = help, .valueName = "TEXT", .value = holder<flags::stringValue>(value)};
}

flags::command acquireCommand(commandLine& line) {
  return {
      .name = "acquire",
      .help = kAcquireHelp,
      .options = {segmentSizeOption(line), oprefOption(line, "source"),
                  jobsOption(line.calcJobs),
                  logOption(line.calcLogPath),
                  badSectorsOption(kAcquireBadSectorsHelp, line.calcBadSectors),
                  reportOption(line.calcReports),
                  mediaOption(line.calcMedia),
                  yesOption(line.calcYes),
                  quietOption(line.calcQuiet),
                  {.name = "resume", .help = kAcquireResumeHelp, .isBool = true,
                   .value = holder<flags::flagValue>(line.calcResume)},
                  {.name = "split", .help = kSplitHelp, .valueName = "SIZE", .value = line.acquireSplit},
                  {.name = "compress", .help = kCompressHelp, .valueName = "none|fast|best",
                   .value = holder<flags::stringValue>(line.acquireCompress), .hints = {"none", "fast", "best"}},
                  {.name = "verify-image", .help = kVerifyImageHelp, .defaultText = "yes", .valueName = "yes|no",
                   .value = holder<flags::stringValue>(line.acquireVerifyImage), .hints = {"yes", "no"}},
                  headerOption("case", "The case number an EWF image records.", line.acquireCase),
                  headerOption("evidence", "The evidence number an EWF image records.", line.acquireEvidence),
                  headerOption("examiner", "The examiner's name an EWF image records.", line.acquireExaminer),
                  headerOption("description", "The description an EWF image records.", line.acquireDescription),
                  headerOption("notes", "The notes an EWF image records.", line.acquireNotes)},
      .args = {{.name = "source",
                .help = "The device or file to acquire; - reads standard input (a pipe from ssh or netcat).",
                .required = true,
                .value = std::make_shared<flags::sourceValue>(line.calcInput, line.acquireStream)},
               {.name = "target",
                .help = "The image to write: NAME.E01, NAME.001 (split) or any other name (raw).",
                .required = true,
                .value = holder<flags::stringValue>(line.acquireTarget)},
               {.name = "hashtype",
                .help = getCalcHashtypesHelpString(),
                .required = true,
                .collectsRest = true,
                .value = holder<flags::stringListValue>(line.calcHashNames),
                .hints = knownHashNames()}},
  };
}

const char* const kCompareHelp =
    "Compare two hash files of the same image, without reading the image, and write every range "
    "whose digests differ, every range only one file lists and every stretch the two cut "
    "differently to file Diffs-<hashfile1>-vs-<hashfile2>.csv. Either file may be a segment hash "
    "file or another tool's piecewise digests (hashdeep, md5deep, dcfldd, dc3dd, DFXML).\nProcess "
    "exit code is set to 255 if any errors are encountered. Otherwise, it is the number of those "
    "ranges and stretches and of the unusable lines of both files, 254 at most.";

flags::command compareCommand(commandLine& line) {
  return {
      .name = "compare",
      .help = kCompareHelp,
      .options = {{.name = "diffname",
                   .shortName = 'd',
                   .help = "Alternative file name for diff file.",
                   .value = holder<flags::stringValue>(line.compareDiffOutputFname)},
                  {.name = "algorithm",
                   .help = "The digests to compare, which both files must list; by default the "
                           "strongest both list.",
                   .valueName = "NAME",
                   .value = holder<flags::stringValue>(line.compareAlgorithm),
                   .hints = knownHashNames()}},
      .args = {{.name = "hashfile1",
                .help = "The first hash file.",
                .required = true,
                .value = holder<flags::fileValue>(line.compareFirst)},
               {.name = "hashfile2",
                .help = "The second hash file.",
                .required = true,
                .value = holder<flags::fileValue>(line.compareSecond)}},
  };
}

}  // namespace

// The names come from the digest registry, which also feeds the hints and checkHashNames, so a new
// digest appears in all three at once. The limit of two is plain text here and has to follow
// kMostHashNames.
std::string getCalcHashtypesHelpString() {
  return "Hash type. At most two hashtypes can be specified. Valid hashtypes are " +
         joinStrings(knownHashNames(), ", ") + ".";
}

commandLine::commandLine() : app(flags::makeApplication(kProgramName, kDescription, kProgramVersion)) {
  app.builtin(flags::builtinAction::help).shortName = 'h';
  app.builtin(flags::builtinAction::version).shortName = 'v';
  app.commands.push_back(calcCommand(*this));
  app.commands.push_back(verifyCommand(*this));
  app.commands.push_back(acquireCommand(*this));
  app.commands.push_back(compareCommand(*this));
  app.manSections = manualSections(app);
}
