#include "media/container_signature.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/file_system.h"

namespace {

// A footer (or its copy at the start) is one sector.
constexpr int64_t kFooterSize = 512;
// Enough for the signatures furthest from the start (VDI's at 0x40).
constexpr size_t kHeadSize = 512;

struct signature {
  containerFormat format;
  size_t offset;
  const char* bytes;
  size_t size;
};

// Signatures at the start of the file. A VMDK is a sparse extent (KDMV),
// an ESX sparse extent (COWD) or a descriptor file naming its extents.
const std::array<signature, 12> kStartSignatures = {{
    {containerFormat::aff, 0, "AFF10\r\n\0", 8},
    {containerFormat::vmdk, 0, "KDMV", 4},
    {containerFormat::vmdk, 0, "COWD", 4},
    {containerFormat::vmdk, 0, "# Disk DescriptorFile", 21},
    {containerFormat::vhdx, 0, "vhdxfile", 8},
    {containerFormat::vhd, 0, "conectix", 8},
    {containerFormat::qcow, 0, "QFI\xfb", 4},
    {containerFormat::vdi, 0x40, "\x7f\x10\xda\xbe", 4},
    {containerFormat::qed, 0, "QED\0", 4},
    {containerFormat::parallels, 0, "WithoutFreeSpace", 16},
    {containerFormat::parallels, 0, "WithouFreSpacExt", 16},
    {containerFormat::ad1, 0, "ADSEGMENTEDFILE", 15},
}};

bool carries(const std::vector<uint8_t>& bytes, size_t offset, const char* sig, size_t size) {
  return bytes.size() >= offset + size && std::memcmp(bytes.data() + offset, sig, size) == 0;
}

std::vector<uint8_t> readAt(inputFile& f, int64_t offset, size_t size) {
  std::vector<uint8_t> bytes(size);
  readResult r = f.ReadAt(offset, bytes);
  bytes.resize(r.err ? 0 : static_cast<size_t>(r.n));
  return bytes;
}

}  // namespace

containerFormat containerFormatOf(const std::string& path) {
  Error err;
  std::unique_ptr<inputFile> f = platform::openRead(path, &err);
  return f ? containerFormatOf(*f) : containerFormat::none;
}

containerFormat containerFormatAtStart(inputFile& f) {
  statResult st = f.Stat();
  if (st.err || st.status.isDir) return containerFormat::none;
  std::vector<uint8_t> head = readAt(f, 0, kHeadSize);
  for (const signature& s : kStartSignatures) {
    if (carries(head, s.offset, s.bytes, s.size)) return s.format;
  }
  return containerFormat::none;
}

containerFormat containerFormatOf(inputFile& f) {
  if (containerFormat format = containerFormatAtStart(f); format != containerFormat::none) return format;
  statResult st = f.Stat();
  if (st.err || st.status.isDir) return containerFormat::none;
  // A fixed VHD is the disk's bytes followed by its footer.
  if (st.status.size >= kFooterSize) {
    std::vector<uint8_t> footer = readAt(f, st.status.size - kFooterSize, kFooterSize);
    if (carries(footer, 0, "conectix", 8)) return containerFormat::vhd;
  }
  return containerFormat::none;
}

const char* containerFormatName(containerFormat format) {
  switch (format) {
    case containerFormat::none: return "raw";
    case containerFormat::aff: return "AFF";
    case containerFormat::vmdk: return "VMDK";
    case containerFormat::vhd: return "VHD";
    case containerFormat::vhdx: return "VHDX";
    case containerFormat::qcow: return "QCOW";
    case containerFormat::vdi: return "VirtualBox VDI";
    case containerFormat::qed: return "QED";
    case containerFormat::parallels: return "Parallels";
    case containerFormat::ad1: return "AD1";
  }
  return "unknown";
}
