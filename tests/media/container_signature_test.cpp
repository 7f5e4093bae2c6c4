#include "media/container_signature.h"

#include <gtest/gtest.h>

#include "media/parent_paths.h"
#include "testing/fake_input.h"

namespace {

std::string at(size_t offset, const std::string& bytes, size_t size = 4096) {
  std::string s(size, 'x');
  s.replace(offset, bytes.size(), bytes);
  return s;
}

TEST(ContainerSignature, TheSignatureDecidesNotTheName) {
  struct signatureCase {
    const char* title;
    std::string bytes;
    containerFormat format;
    containerFormat atStart;
  };
  const std::string footer = "conectix";
  const signatureCase cases[] = {
      {"AFF", at(0, std::string("AFF10\r\n\0", 8)), containerFormat::aff, containerFormat::aff},
      {"AFF without its NUL", at(0, "AFF10\r\nX"), containerFormat::none, containerFormat::none},
      {"sparse VMDK", at(0, "KDMV"), containerFormat::vmdk, containerFormat::vmdk},
      {"ESX sparse VMDK", at(0, "COWD"), containerFormat::vmdk, containerFormat::vmdk},
      {"VMDK descriptor", at(0, "# Disk DescriptorFile\nversion=1\n"), containerFormat::vmdk, containerFormat::vmdk},
      {"VHDX", at(0, "vhdxfile"), containerFormat::vhdx, containerFormat::vhdx},
      {"dynamic VHD (footer copy first)", at(0, footer), containerFormat::vhd, containerFormat::vhd},
      {"fixed VHD (footer last)", at(4096 - 512, footer), containerFormat::vhd, containerFormat::none},
      {"footer text not in the last sector", at(4096 - 513, footer), containerFormat::none, containerFormat::none},
      {"QCOW", at(0, "QFI\xfb"), containerFormat::qcow, containerFormat::qcow},
      {"VDI", at(0x40, "\x7f\x10\xda\xbe"), containerFormat::vdi, containerFormat::vdi},
      {"QED", at(0, std::string("QED\0", 4)), containerFormat::qed, containerFormat::qed},
      {"Parallels", at(0, "WithoutFreeSpace"), containerFormat::parallels, containerFormat::parallels},
      {"AD1", at(0, "ADSEGMENTEDFILE"), containerFormat::ad1, containerFormat::ad1},
      {"raw disk", at(510, "\x55\xaa"), containerFormat::none, containerFormat::none},
      {"signature cut short", "QFI", containerFormat::none, containerFormat::none},
      {"empty", "", containerFormat::none, containerFormat::none},
      {"shorter than a footer, signed", footer, containerFormat::vhd, containerFormat::vhd},
  };
  for (const signatureCase& c : cases) {
    SCOPED_TRACE(c.title);
    fakeInput f("disk.E01", c.bytes);
    EXPECT_EQ(containerFormatOf(f), c.format);
    EXPECT_EQ(containerFormatAtStart(f), c.atStart);
  }
}

TEST(ContainerSignature, AnUnreadableFileHasNone) {
  fakeInput f("disk.img", at(0, "KDMV"));
  f.errorAt(0, "read disk.img: I/O error");
  EXPECT_EQ(containerFormatOf(f), containerFormat::none);
  EXPECT_EQ(containerFormatOf("/nonexistent/disk.vmdk"), containerFormat::none);
}

TEST(ParentPaths, ARecordedNameIsTakenFromTheChildsFolder) {
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"child.qcow2", "base.qcow2", "base.qcow2"},
      {"cases/7/child.qcow2", "base.qcow2", "cases/7/base.qcow2"},
      {"cases/7/child.vmdk", "../base.vmdk", "cases/7/../base.vmdk"},
      {"cases/child.vmdk", "/vm/base.vmdk", "/vm/base.vmdk"},
      {"D:\\cases\\child.vhdx", "base.vhdx", "D:\\cases\\base.vhdx"},
      {"cases/child.vhdx", "C:\\vm\\base.vhdx", "C:/vm/base.vhdx"},
      {"cases/child.vhd", "\\vm\\base.vhd", "/vm/base.vhd"},
      {"cases/child.vhd", ".\\base.vhd", "cases/./base.vhd"},
      {"cases/child.vhd", "..\\vm\\base.vhd", "cases/../vm/base.vhd"},
  };
  for (const auto& [child, recorded, parent] : cases) {
    SCOPED_TRACE(child + " names " + recorded);
    EXPECT_EQ(parentPath(child, recorded), parent);
  }
}

}  // namespace
