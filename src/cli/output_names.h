// The names of the files quarnel writes, made in one place: the refusal to
// overwrite an input checks exactly the names that calc and verify create.
#pragma once

#include <string>

#include "base/files.h"

// calc writes each hash file under its partial name and renames it to its
// finished name only when the whole run has succeeded.
enum class outputStage { finished, partial };

// The name of a written file. With a hash name: calc's segment hash file
// "STEM-HASH.csv", while partial "STEM-HASH.csv.partial" (in the same
// directory, so that the rename stays on one file system). Without: verify's
// diff file, STEM with ".csv" appended unless its extension is ".csv" in any
// letter case.
std::string outputFileName(const std::string& stem, const std::string& hashName = "",
                           outputStage stage = outputStage::finished);

// calc's map of unreadable sectors (--bad-sectors=zero), beside the hash
// files: "Unreadable-" and the input's base name plus ".csv" in the working
// directory, or with a prefix (--opref) "PREFIX-unreadable.csv"; while
// partial, ".partial" appended as for the hash files.
std::string unreadableFileName(const std::string& prefix, const inputFile& input,
                               outputStage stage = outputStage::finished);

// calc --blocks's block map beside the hash files: "Blocks-" and the
// input's base name plus ".blk", or with a prefix "PREFIX-blocks.blk".
std::string blockMapFileName(const std::string& prefix, const inputFile& input);

// The block map calc named beside a hash file "STEM-HASH.csv": from
// "DIR/Hashes-IMAGE-md5.csv" "DIR/Blocks-IMAGE.blk", from "PREFIX-md5.csv"
// "PREFIX-blocks.blk"; empty for a name calc does not give.
std::string blockMapBesideHashFile(const std::string& hashFileName);

// verify's list of changed blocks beside the diff file: "Changed-" and the
// diff file's base name, in its directory.
std::string changedFileName(const std::string& diffName);

// verify --explain's file beside the diff file: "Explained-" and the diff
// file's base name, in its directory; while partial with ".partial" added.
std::string explainedFileName(const std::string& diffName, outputStage stage = outputStage::finished);

// The stems used when the user names none: "Hashes-" and the input's base
// name for calc, "Diffs-" and the hash file's base name less its extension
// for verify; both in the working directory.
std::string defaultCalcStem(const inputFile& input);
std::string defaultDiffStem(const inputFile& hashes);

// Appends ".csv" unless the extension is ".csv" in any letter case.
std::string checkDiffFileExtension(const std::string& verifyDiffOutputFname);
std::string filenameWithoutExtension(const inputFile& input);

// compare's diff file: "Diffs-" and the two hash files' base names without
// their extensions, joined by "-vs-".
std::string defaultCompareStem(const inputFile& first, const inputFile& second);
