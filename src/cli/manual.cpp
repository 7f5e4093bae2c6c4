#include "cli/manual.h"

#include <string>

#include "results/hash_line.h"

namespace {

const std::vector<flags::manEntry> kExitStatus = {
    {"0",
     "calc: the segment hash files are written.\n"
     "verify: every segment that the hash file lists was read and matches.\n"
     "Also after help or version output, when no command is given, and when calc's question "
     "whether to hash a forensic container file (E01, AFF, ...) as raw data is answered no."},
    {"1-254",
     "verify: the number of listed segments that did not verify as matching: differing segments, "
     "segments holding unreadable sectors (--bad-sectors=zero) and unusable lines of the hash file "
     "(ranges past the end of the input included), 254 for 254 or more. The diff file lists them. "
     "With --complete, the bytes of the input that no listed range covers count as one more.\n"
     "acquire: the number of segments of the image, read back, that differ from the source, 254 "
     "for 254 or more; the summary names each one.\n"
     "compare: the number of ranges whose digests differ, ranges only one hash file lists, "
     "stretches the two cut differently and unusable lines, 254 for 254 or more.\n"
     "1 also when the help command names a command that does not exist."},
    {"3",
     "calc --bad-sectors=zero: the run completed, but sectors that could not be read were read as "
     "zeros; Unreadable-<inputfile>.csv lists them. No other calc outcome uses 3. The same for "
     "acquire --bad-sectors=zero, whose image holds zeros for those sectors and verified."},
    {"255", "An error; the one line on standard output says what went wrong. Also when verify's "
            "question whether to read a forensic container file as raw data is answered no: "
            "nothing was verified."},
};

const std::vector<flags::manEntry> kFiles = {
    {"Hashes-<inputfile>-<hashtype>.csv",
     std::string("The segment hash file that calc writes, one per hash type (-o replaces the prefix "
                 "Hashes-<inputfile>). One line per segment: ") + kHashLineText +
         ", each line ended by CR LF. Sectors are 512 bytes, numbered from 0; the length of the "
         "digest tells verify the algorithm."},
    {"Unreadable-<inputfile>.csv",
     "The map of unreadable sectors that calc --bad-sectors=zero writes beside the hash files "
     "(with -o PREFIX: PREFIX-unreadable.csv), always, empty when every sector was read: one line "
     "first,last per run of sectors read as zeros, in order, ended by CR LF."},
    {"Diffs-<hashfile>.csv",
     "The diff file that verify writes when something did not match (-d names it; .csv is "
     "appended when missing). One line first,last for each differing segment, and one quoted line "
     "\"Error in line N: REASON\" for each line of the hash file that could not be used."},
    {"Diffs-<hashfile1>-vs-<hashfile2>.csv",
     "The diff file that compare writes (-d names it): one line first,last for each range both "
     "hash files list whose digests differ, and one quoted line for each range only one lists, "
     "each stretch they cut differently and each unusable line (/usr/share/doc/quarnel/formats.md)."},
    {"Explained-<diff file name>",
     "What verify -e writes beside the diff file: a header line, then "
     "startLba,endLba,partition,fstype,kind,path,inode for every part of a differing range (or of "
     "a run of sectors read as zeros) that hits one thing: a file's content, metadata or slack, "
     "unallocated space, a file system structure, a partition table, space outside any partition, "
     "or a file system that cannot be read. calc -b zero -e writes the same for its unreadable "
     "sectors in Explained-<unreadable map name> beside the map (/usr/share/doc/quarnel/explain.md)."},
    {"",
     "/usr/share/doc/quarnel/formats.md describes both formats byte for byte, "
     "/usr/share/doc/quarnel/bytesize.md the sizes that -s takes."},
};

// An example, shown only when its command has every option it uses.
struct example {
  std::string command;
  // Compared exactly with the names of the command's options, so the short letter seen in the
  // example text does not work here: -s is listed as segmentsize. An empty list asks for nothing
  // beyond the command.
  std::vector<std::string> options;  // long names
  // Only this part reaches the page: the command line as typed, then what it does.
  flags::manEntry entry;
};

// The file names in the texts follow from the naming rules: the default diff name drops .csv from
// Hashes-disk.img-md5.csv, puts Diffs- before it and appends .csv again, which gives
// Diffs-Hashes-disk.img-md5.csv.
const std::vector<example> kExamples = {
    {"calc", {}, {"quarnel calc disk.img md5",
                  "Writes Hashes-disk.img-md5.csv, one MD5 digest per 4 GiB segment."}},
    {"calc", {"segmentsize"},
     {"quarnel calc -s 1G disk.img md5 sha256",
      "Writes an MD5 and a SHA-256 segment hash file of 1 GiB segments from one read of the "
      "image."}},
    {"verify", {}, {"quarnel verify disk.img Hashes-disk.img-md5.csv; echo $?",
                    "Checks the image against the hash file; the exit status is 0 when every "
                    "segment matches, else the ranges that differ are in "
                    "Diffs-Hashes-disk.img-md5.csv."}},
    {"calc", {"opref"},
     {"sudo quarnel calc -o /cases/sdb /dev/sdb sha256",
      "Hashes a whole disk, read through its block device, into /cases/sdb-sha256.csv."}},
    {"verify", {"diffname"},
     {"sudo quarnel verify -d /cases/sdb-diffs /dev/sdb /cases/sdb-sha256.csv",
      "Verifies the disk later; differences go to /cases/sdb-diffs.csv."}},
};

// The options added in this release, one example each.
const std::vector<example> kReleaseExamples = {
    {"calc", {"jobs"},
     {"quarnel calc -j 4 disk.img md5",
      "Hashes four segments at once, each read at its own offset, whatever the storage says. The "
      "default, auto, takes one job per core on SSD and NVMe drives and one on spinning disks."}},
    {"calc", {"resume"},
     {"quarnel calc --resume -s 2G disk.img md5 sha1",
      "Continues a run that was interrupted, from the partial hash files it left, instead of "
      "reading the image again from its start."}},
    {"verify", {"whole"},
     {"quarnel verify -w disk.img Hashes-disk.img-md5.csv",
      "Also prints the digest of the whole image when the hash file covers it without gaps."}},
    {"verify", {"complete"},
     {"quarnel verify --complete disk.img Hashes-disk.img-md5.csv",
      "Exits with 0 only when every byte of the image lies in a listed range that matched: an "
      "image that grew since calc, or a hash file with gaps, counts as one segment not verified."}},
    {"calc", {"bad-sectors"},
     {"sudo quarnel calc -b zero -l case.log /dev/sdb md5",
      "Hashes a failing disk to the end: unreadable sectors count as zeros, are listed in "
      "Unreadable-sdb.csv and in the case log, and the exit status is 3 if there were any."}},
    {"verify", {"explain"},
     {"quarnel verify -e disk.img Hashes-disk.img-md5.csv",
      "Also names the partition, files and file system areas of every differing range, in "
      "Explained-Diffs-Hashes-disk.img-md5.csv."}},
    {"calc", {"bad-sectors", "explain"},
     {"sudo quarnel calc -b zero -e /dev/sdb md5",
      "Also names the files and file system areas that the unreadable sectors held, in "
      "Explained-Unreadable-sdb.csv (/usr/share/doc/quarnel/explain.md)."}},
    {"calc", {"whole", "log"},
     {"sudo quarnel calc -w -l case.log /dev/sdb md5 sha1",
      "Prints the whole-disk digests after the summary and appends a record of the run to "
      "case.log (described in /usr/share/doc/quarnel/log.md)."}},
    {"calc", {"media"},
     {"quarnel calc -m disk.001 md5",
      "Hashes the raw image split into disk.001, disk.002, ... as one image, into "
      "Hashes-disk.001-md5.csv; its lines are those of the joined image."}},
    {"acquire", {},
     {"sudo quarnel acquire /dev/sdb disk.E01 md5 sha1",
      "Images the disk into the EWF image disk.E01 and writes Hashes-sdb-md5.csv and "
      "Hashes-sdb-sha1.csv from the same read, then reads the image back and verifies every segment "
      "against them (/usr/share/doc/quarnel/acquire.md)."}},
    {"acquire", {},
     {"ssh root@host dd if=/dev/sdb bs=1M | quarnel acquire - disk.E01 md5 sha1",
      "Images a disk of another machine from standard input (- as the source): the hash files are named "
      "after the image, Hashes-disk.E01-md5.csv and Hashes-disk.E01-sha1.csv, and the image is read "
      "back and verified as for a disk read here."}},
    {"acquire", {"case", "examiner", "log"},
     {"sudo quarnel acquire --case 17 --examiner 'A. Lee' -l case.log /dev/sdb disk.E01 md5",
      "Records the case number and the examiner in the image's header, and the run with the image's "
      "check in case.log."}},
    {"acquire", {"resume"},
     {"sudo quarnel acquire --resume /dev/sdb disk.dd md5",
      "Continues an acquisition into a raw image (or split set) that was interrupted, from the image "
      "and hash files it left, once they prove to be that run's over the same disk."}},
    {"verify", {"media", "whole"},
     {"quarnel verify -m -w ev.E01 Hashes-sdb-md5.csv",
      "Verifies the disk inside the EWF image ev.E01 (with ev.E02, ...) against the hash file of the "
      "drive, and compares the MD5 stored in the image with the computed one "
      "(/usr/share/doc/quarnel/media.md)."}},
    {"verify", {"algorithm"},
     {"quarnel verify --algorithm md5 disk.img disk.hashdeep.txt",
      "Verifies the image against hashdeep's piecewise digests (hashdeep -c md5,sha256 -p 4m), "
      "with their MD5 column; md5deep's list, dcfldd's and dc3dd's hash logs and DFXML are read "
      "too (/usr/share/doc/quarnel/formats.md)."}},
    {"compare", {}, {"quarnel compare Hashes-disk.img-md5.csv Hashes-ev.E01-md5.csv",
                     "Sets the hash files of a raw image and of its EWF copy against each other "
                     "without reading either image; exits 0 when every range is alike, else the "
                     "ranges are in Diffs-Hashes-disk.img-md5-vs-Hashes-ev.E01-md5.csv."}},
};

const std::vector<flags::manEntry> kSeeAlso = {{"", "sha256sum(1), md5sum(1), dd(1)"}};

// One missing option is enough to refuse the example. An entry for calc with bad-sectors and
// explain passes only if calc itself has both, whatever verify offers.
bool hasOptions(const flags::application& app, const example& ex) {
  const flags::command* cmd = app.findCommand(ex.command);
  // An unknown command drops the example without any message, so a misspelled name in a table
  // shows only as an entry missing from the page.
  if (!cmd) return false;
  for (const std::string& name : ex.options) {
    bool found = false;
    for (const flags::option& opt : cmd->options) found = found || opt.name == name;
    if (!found) return false;
  }
  return true;
}

std::vector<flags::manEntry> examples(const flags::application& app) {
  std::vector<flags::manEntry> out;
  // Pointers spare a copy of both tables, and their order here is the order on the page: the
  // general examples, then those of the release.
  for (const auto* list : {&kExamples, &kReleaseExamples}) {
    for (const example& ex : *list) {
      if (hasOptions(app, ex)) out.push_back(ex.entry);
    }
  }
  return out;
}

}  // namespace

std::vector<flags::manSection> manualSections(const flags::application& app) {
  // EXAMPLES is built anew from app on each call, and its section is present even when no example
  // passed the filter, then with an empty list.
  return {{"EXIT STATUS", kExitStatus},
          {"FILES", kFiles},
          {"EXAMPLES", examples(app)},
          {"SEE ALSO", kSeeAlso}};
}
