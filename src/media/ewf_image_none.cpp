// The EWF reader of a build without libewf: EWF images are recognised by
// their first bytes and refused in one line, never read as raw bytes.
#include "media/ewf_image.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::array<const char*, 4> kSignatures = {"EVF\x09\x0d\x0a\xff", "LVF\x09\x0d\x0a\xff",
                                                    "EVF2\x0d\x0a\x81", "LEF2\x0d\x0a\x81"};

}  // namespace

bool isEwfFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  for (const char* s : kSignatures) {
    if (n >= std::strlen(s) && std::memcmp(head, s, std::strlen(s)) == 0) return true;
  }
  return false;
}

std::unique_ptr<inputFile> openEwfImage(const std::string& path, Error* err) {
  *err = "cannot read " + path + " as a disk: this build of quarnel has no EWF reader";
  return nullptr;
}
