// Which container format a file is, told by the signature it starts (or,
// for a fixed VHD, ends) with, whatever its name: the choice of reader
// for --media and what counts as a container without it.
#pragma once

#include <string>

#include "base/files.h"

enum class containerFormat {
  none,  // no signature of a container: raw bytes
  aff,
  vmdk,
  vhd,
  vhdx,
  qcow,
  // Formats known by their signature that no reader of this program reads.
  vdi,
  qed,
  parallels,
  ad1,
};

// The format whose signature the file at path carries; none when it has
// none or cannot be read (the reader that opens it then says why).
containerFormat containerFormatOf(const std::string& path);
// The same of an open file, read by position.
containerFormat containerFormatOf(inputFile& f);
// The format whose signature the first sectors of f carry: every format
// but a fixed VHD, whose only signature is in its last sector. Reads
// nothing beyond the start.
containerFormat containerFormatAtStart(inputFile& f);

// The format's name in messages ("VMDK", "VirtualBox VDI").
const char* containerFormatName(containerFormat format);
