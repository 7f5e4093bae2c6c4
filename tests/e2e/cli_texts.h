// The help texts that quarnel writes to standard error, as users see them.
#pragma once

#include <string>

// Holds the expected help screens as raw strings, one for the program and one for each of its two
// main commands. The tests compare them with standard error as a whole, so every space, line break
// and wrap counts, including the line break before the closing delimiter. The general text answers
// an empty command line, -h, --help and a bare help; the other two answer help with a command
// name, or --help or -h after the command. The command descriptions appear both here and in the
// command's own text, so a change of wording touches two strings.
inline const char* const kUsage = R"txt(usage: quarnel [<flags>] <command> [<args> ...]

Calculates segment hashes of specified image file or verifies an image file
against existing segmented hash file.
Example: quarnel calc inputfile.img md5

Flags:
  -h, --help     Show context-sensitive help (also try --help-long and
                 --help-man).
  -v, --version  Show application version.

Commands:
  help [<command>...]
    Show help.

  calc [<flags>] <inputfile> <hashtype>...
    Calculates segment hashes of an image file and puts resulting hashes in
    Hashes-<inputfile>-<hashtype>.csv.
    If file already exists it is overwritten.

  verify [<flags>] <inputfile> <hashfile>
    Verify existing input file against existing csv file with segment hashes and
    write diffs to file Diffs-<hashfile>.csv if found.
    Process exit code is set to 255 if any errors are encountered. Otherwise, it
    is the number of listed segments that did not verify: differing segments,
    segments with sectors read as zeros (--bad-sectors=zero) and unusable lines
    of the hash file (ranges beyond the end of the input included).
    If that number is over 254, exit code remains 254 anyway.

  acquire [<flags>] <source> <target> <hashtype>...
    Reads the source once and writes, from the same read, its image to <target>
    and its segment hashes to Hashes-<source>-<hashtype>.csv, as calc names and
    writes them; then reads the image back and verifies it against them segment
    by segment. The target's name chooses the format: NAME.E01 an EWF image,
    NAME.001 (or NAME.000, NAME.aa) a split raw set of --split parts, any other
    name one raw file.
    Process exit code is 255 on errors, 3 when sectors were read as zeros
    (--bad-sectors=zero), else the number of segments of the image that differ
    from the source.

  compare [<flags>] <hashfile1> <hashfile2>
    Compare two hash files of the same image, without reading the image, and
    write every range whose digests differ, every range only one file lists and
    every stretch the two cut differently to file
    Diffs-<hashfile1>-vs-<hashfile2>.csv. Either file may be a segment hash file
    or another tool's piecewise digests (hashdeep, md5deep, dcfldd, dc3dd,
    DFXML).
    Process exit code is set to 255 if any errors are encountered. Otherwise, it
    is the number of those ranges and stretches and of the unusable lines of
    both files, 254 at most.
)txt";

// Descriptions start two columns after the longest flag, here "-b, --bad-sectors=stop": 2 + 22 + 2
// = 26 columns. A longer flag would move and rewrap the whole block. A value in a flag's own
// spelling, such as 4G, is its default, while a word in capitals, such as OPREF, only names the
// value. The flags stand in the order in which the bash completion test lists them for "calc -",
// and LongHelpListsEveryCommandWithItsFlags repeats some of these lines with deeper indentation,
// so a new or reworded flag can affect those tests too.
inline const char* const kCalcUsage = R"txt(usage: quarnel calc [<flags>] <inputfile> <hashtype>...

Calculates segment hashes of an image file and puts resulting hashes in
Hashes-<inputfile>-<hashtype>.csv.
If file already exists it is overwritten.

Flags:
  -h, --help              Show context-sensitive help (also try --help-long and
                          --help-man).
  -v, --version           Show application version.
  -s, --segmentsize=4G    Desired size of a single segment in bytes. Minimum 2M.
                          Must be multiple of 512.
                          May have a case-insensitive multiplier suffix: M
                          (1024*1024), G (1024*1024*1024), and T. Example: -s 2G
  -o, --opref=OPREF       Specify prefix to replace default 'Hashes-<inputfile>'
                          prefix.
  -j, --jobs=auto         Number of segments hashed at once, each read at its
                          own offset by a worker of its own. auto (the default)
                          is one worker per usable core (those the process may
                          run on, within its CPU quota) on storage without a
                          seek penalty (an SSD, an NVMe drive, a memory file
                          system, a file the page cache holds whole) and 1 on a
                          disk that says it spins; where that answer says little
                          (a virtual, USB, iSCSI or RAID disk, a network or FUSE
                          file system, no answer) the run reads its first
                          stretch with one reader and the next with the workers,
                          and keeps the faster. With --whole it is 1. 1 reads
                          the input once from start to end with a single reader.
                          0 means one worker per usable core.
  -w, --whole             Also calculate the digest of the whole image with each
                          hashtype, in the same read, and print it after the
                          summary.
  -l, --log=FILE          Append a record of the run to log file FILE (created
                          if missing, never truncated).
  -b, --bad-sectors=stop  What an unreadable sector does: stop (the default)
                          ends the run with an error naming the first unreadable
                          sector; zero reads each unreadable sector as zeros in
                          every digest, lists it in Unreadable-<inputfile>.csv
                          beside the hash files and ends with exit code 3.
  -r, --report=FILE       Also write a report of the run to FILE, in the format
                          its extension names: .xml or .dfxml (Digital Forensics
                          XML), .json, .html (one page with a map of the image)
                          or .jsonld (a CASE/UCO graph in JSON-LD). May be given
                          more than once.
  -e, --explain           With --bad-sectors=zero, name the partition and the
                          files, directories and file system areas that every
                          unreadable range hits, in Explained-<unreadable map
                          name> beside the map.
  -m, --media             Read the disk inside the input file: a split raw image
                          named by its first part (NAME.001 or NAME.aa) as all
                          its parts joined, an EWF image (E01, with its segments
                          E02, ...), an AFF, VMDK, VHD, VHDX or QCOW image
                          (known by its signature, whatever its name) as the
                          disk it holds. Devices and other files are read as
                          they are.
  -y, --yes               Answer yes to the question whether a forensic
                          container file (E01, AFF, ...) is to be read as raw
                          bytes, without asking it: for scripts that want the
                          container's own bytes hashed. --media reads the disk
                          inside instead.
  -q, --quiet             Show no progress line, only errors and the summary:
                          for a run whose output goes to a file or a CI log.
      --resume            Continue an interrupted run from the partial hash
                          files it left (<name>.partial) for the same image,
                          hashtypes and segment size: their whole lines are kept
                          once the last kept segment hashes to the same digests
                          again, and hashing goes on from the next segment.
                          Without partial files the run starts from the
                          beginning. Not with --whole nor with
                          --bad-sectors=zero.
      --blocks[=SIZE]     Also write a block map beside the hash files
                          (Blocks-<inputfile>.blk, or PREFIX-blocks.blk with
                          --opref): one short digest of every block of SIZE
                          bytes (default 64K; a power of two from 4K to the
                          segment size), from the same read. verify uses it to
                          name the blocks of a differing segment that changed;
                          the segment digests remain the proof.

Args:
  <inputfile>  Input file to calculate segment hashes over.
  <hashtype>   Hash type. At most two hashtypes can be specified. Valid
               hashtypes are md5, sha1, sha224, sha256, sha384, sha512.
)txt";

// The longest flag here is "-d, --diffname=DIFFNAME", which puts the descriptions at column 27
// instead of 26, so text shared with calc, such as that of --media, wraps at other words and
// cannot be copied over unchanged. The opening paragraph also breaks differently from kUsage:
// without the indent of four, "Otherwise, it is" still fits at 79 columns, while there "is" moves
// to the next line. By the rule it states, 3 differing segments and 2 unusable lines give exit
// code 5, and 300 give 254, which keeps 255 for errors.
inline const char* const kVerifyUsage = R"txt(usage: quarnel verify [<flags>] <inputfile> <hashfile>

Verify existing input file against existing csv file with segment hashes and
write diffs to file Diffs-<hashfile>.csv if found.
Process exit code is set to 255 if any errors are encountered. Otherwise, it is
the number of listed segments that did not verify: differing segments, segments
with sectors read as zeros (--bad-sectors=zero) and unusable lines of the hash
file (ranges beyond the end of the input included).
If that number is over 254, exit code remains 254 anyway.

Flags:
  -h, --help               Show context-sensitive help (also try --help-long and
                           --help-man).
  -v, --version            Show application version.
  -d, --diffname=DIFFNAME  Alternative file name for diff file.
  -j, --jobs=auto          Number of segments hashed at once, each read at its
                           own offset by a worker of its own. auto (the default)
                           is one worker per usable core (those the process may
                           run on, within its CPU quota) on storage without a
                           seek penalty (an SSD, an NVMe drive, a memory file
                           system, a file the page cache holds whole) and 1 on a
                           disk that says it spins; where that answer says
                           little (a virtual, USB, iSCSI or RAID disk, a network
                           or FUSE file system, no answer) the run reads its
                           first stretch with one reader and the next with the
                           workers, and keeps the faster. With --whole it is 1.
                           1 reads the input once from start to end with a
                           single reader. 0 means one worker per usable core.
  -w, --whole              Also calculate the digest of the whole image when the
                           hash file covers it from start to end without gaps,
                           and print it after the summary.
      --complete           Count the bytes of the input that no listed range
                           covers (gaps between the ranges, and the part after
                           the last one) as one more segment that did not
                           verify, in the exit code: for scripts that must know
                           the whole input was verified.
  -l, --log=FILE           Append a record of the run to log file FILE (created
                           if missing, never truncated).
  -b, --bad-sectors=stop   What an unreadable sector does: stop (the default)
                           ends the run with an error naming the first
                           unreadable sector; zero reads it as zeros, and a
                           segment that holds one is never counted as verified:
                           it is written to the diff file with its unreadable
                           sectors.
  -r, --report=FILE        Also write a report of the run to FILE, in the format
                           its extension names: .xml or .dfxml (Digital
                           Forensics XML), .json, .html (one page with a map of
                           the image) or .jsonld (a CASE/UCO graph in JSON-LD).
                           May be given more than once.
  -e, --explain            For every differing range (and, with
                           --bad-sectors=zero, every unreadable one), name the
                           partition and the files, directories and file system
                           areas it hits, in Explained-<diff file name> beside
                           the diff file.
  -m, --media              Read the disk inside the input file: a split raw
                           image named by its first part (NAME.001 or NAME.aa)
                           as all its parts joined, an EWF image (E01, with its
                           segments E02, ...), an AFF, VMDK, VHD, VHDX or QCOW
                           image (known by its signature, whatever its name) as
                           the disk it holds. Devices and other files are read
                           as they are.
  -y, --yes                Answer yes to the question whether a forensic
                           container file (E01, AFF, ...) is to be read as raw
                           bytes, without asking it: for scripts that want the
                           container's own bytes hashed. --media reads the disk
                           inside instead.
  -q, --quiet              Show no progress line, only errors and the summary:
                           for a run whose output goes to a file or a CI log.
      --blocks=FILE        The block map to narrow each differing segment to its
                           changed blocks, written to Changed-<diff file name>.
                           By default the map calc --blocks wrote beside the
                           hash file, if it exists.
      --algorithm=NAME     The digests to use of a hash file that lists several
                           per range (hashdeep with several hashtypes, dcfldd,
                           dc3dd, DFXML); by default the strongest it lists. A
                           hash file of one algorithm must list this one.

Args:
  <inputfile>  Input file to verify segment hashes over.
  <hashfile>   Existing csv files with segment hashes.
)txt";

// A command's help as this build gives it: a build without the file system
// library leaves --explain out.
inline std::string helpOfThisBuild(const char* usage) {
  std::string text = usage;
  if (QUARNEL_EXPLAIN_AVAILABLE) return text;
  size_t from = text.find("  -e, --explain");
  size_t to = text.find("\n  -", from + 1);
  return text.erase(from, to + 1 - from);
}
