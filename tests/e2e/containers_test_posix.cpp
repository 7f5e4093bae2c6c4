// --media over the virtual-disk and forensic containers that the field's
// tools make from one raw image: qemu-img (QCOW, QCOW2, VMDK, VHD, VHDX)
// and affconvert (AFF). Each gives the raw image's hash file byte for byte,
// each verifies against the other, a changed sector of the raw image is
// found through the container's hash file, a damaged container is a read
// error or a refusal, and a container that the build cannot read is
// refused in one line.
#include <gtest/gtest.h>

#include "e2e/run_util.h"
#include "testing/sample_digests.h"
#include "testing/text_lines.h"

namespace {

constexpr int64_t MiB = 1024 * 1024;

// Data, 2 MiB of zeros (left unallocated by every sparse format), data.
std::string diskBytes() {
  std::string d = sampleBytes(7 * MiB);
  std::fill(d.begin() + 2 * MiB, d.begin() + 4 * MiB, '\0');
  return d;
}

void sh(const runDir& dir, const std::string& command) {
  runResult r = dir.runProgram("/bin/sh", {"sh", "-c", command});
  ASSERT_EQ(r.code, 0) << command << "\n" << r.out << r.err;
}

// One container form: the command that makes NAME from SOURCE, and the
// case log's media line of it.
struct containerForm {
  const char* title;
  std::string make;
  std::string name;
  std::string media;
  bool truncatable = true;  // a cut file still carries its signature
};

std::string made(const containerForm& f, const std::string& source) {
  std::string command = f.make;
  for (size_t at; (at = command.find("SOURCE")) != std::string::npos;) command.replace(at, 6, source);
  return command;
}

const std::vector<containerForm>& forms() {
  static const std::vector<containerForm> all = {
      {"qcow2", "qemu-img convert -f raw -O qcow2 SOURCE d.qcow2", "d.qcow2", "QCOW2 image (version 3), d.qcow2"},
      {"qcow2, compressed", "qemu-img convert -c -f raw -O qcow2 SOURCE c.qcow2", "c.qcow2",
       "QCOW2 image (version 3), c.qcow2"},
      {"qcow", "qemu-img convert -f raw -O qcow SOURCE d.qcow", "d.qcow", "QCOW image (version 1), d.qcow"},
      {"vmdk, monolithicSparse", "qemu-img convert -f raw -O vmdk -o subformat=monolithicSparse SOURCE d.vmdk",
       "d.vmdk", "VMDK image (monolithicSparse), 1 extent, d.vmdk"},
      {"vmdk, streamOptimized", "qemu-img convert -f raw -O vmdk -o subformat=streamOptimized SOURCE s.vmdk",
       "s.vmdk", "VMDK image (streamOptimized), 1 extent, s.vmdk"},
      {"vmdk, twoGbMaxExtentSparse (descriptor and extent)",
       "qemu-img convert -f raw -O vmdk -o subformat=twoGbMaxExtentSparse SOURCE t.vmdk", "t.vmdk",
       "VMDK image (twoGbMaxExtentSparse), 1 extent, t.vmdk", false},
      {"vmdk, monolithicFlat", "qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat SOURCE f.vmdk", "f.vmdk",
       "VMDK image (monolithicFlat), 1 extent, f.vmdk", false},
      {"vhdx", "qemu-img convert -f raw -O vhdx SOURCE d.vhdx", "d.vhdx",
       "VHDX image (dynamic), d.vhdx, 512 bytes per sector"},
      {"vhd, dynamic", "qemu-img convert -f raw -O vpc -o force_size=on SOURCE d.vhd", "d.vhd",
       "VHD image (dynamic), d.vhd, 512 bytes per sector"},
      {"vhd, fixed", "qemu-img convert -f raw -O vpc -o subformat=fixed,force_size=on SOURCE x.vhd", "x.vhd",
       "VHD image (fixed), x.vhd, 512 bytes per sector", false},
      {"aff", "affconvert -q -o d.aff SOURCE", "d.aff", "AFF image, d.aff, pages of 16777216 bytes, 512 bytes per sector"},
  };
  return all;
}

std::string mediaOf(const std::string& log) {
  for (const std::string& line : linesOf(log)) {
    if (line.starts_with("media: ")) return line.substr(7);
  }
  return "<none>";
}

class Containers : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = diskBytes();
    dir_.write("disk.raw", disk_);
    runResult r = dir_.run({"calc", "disk.raw", "md5", "-s", "2M"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    rawHashes_ = dir_.read("Hashes-disk.raw-md5.csv");
  }
  runDir dir_;
  std::string disk_;
  std::string rawHashes_;
};

// Each form hashes as the raw image, with one reader and a worker per
// core; the raw image's hash file verifies against it and its hash file
// against the raw image; a sector changed in the raw image afterwards is
// found through the container's hash file; the case log describes it.
TEST_F(Containers, EveryFormHashesAsTheRawImage) {
  for (const containerForm& f : forms()) {
    SCOPED_TRACE(f.title);
    runDir dir;
    dir.write("disk.raw", disk_);
    dir.write("Hashes-disk.raw-md5.csv", rawHashes_);
    sh(dir, made(f, "disk.raw"));
    for (const char* jobs : {"1", "0"}) {
      SCOPED_TRACE(std::string("--jobs ") + jobs);
      runResult calc = dir.run({"calc", f.name, "md5", "-s", "2M", "--media", "-j", jobs, "-l", "case.log"});
      ASSERT_EQ(calc.code, 0) << calc.out << calc.err;
      EXPECT_EQ(dir.read("Hashes-" + f.name + "-md5.csv"), rawHashes_);
      runResult verify = dir.run({"verify", "-m", f.name, "Hashes-disk.raw-md5.csv", "--jobs", jobs});
      EXPECT_EQ(verify.code, 0) << verify.out << verify.err;
      runResult back = dir.run({"verify", "disk.raw", "Hashes-" + f.name + "-md5.csv", "--jobs", jobs});
      EXPECT_EQ(back.code, 0) << back.out << back.err;
    }
    EXPECT_EQ(mediaOf(dir.read("case.log")), f.media);
    std::string changed = disk_;
    changed.replace(5 * MiB + 512 * 3, 7, "changed");
    dir.write("changed.raw", changed);
    runResult found = dir.run({"verify", "changed.raw", "Hashes-" + f.name + "-md5.csv", "-d", "diff"});
    EXPECT_EQ(found.code, 1) << found.out << found.err;
    EXPECT_EQ(dir.read("diff.csv"), "8192,12287\r\n");
  }
}

// A disk image that no one here made (a GPT disk with several file
// systems), in every form, hashes as its raw image.
TEST(ContainersSample, ForensicsSampleInEveryForm) {
  runDir dir;
  sh(dir, "xz -dc /usr/share/forensics-samples/fs.multiple.xz >sample.raw");
  ASSERT_EQ(dir.run({"calc", "sample.raw", "sha1", "-s", "16M"}).code, 0);
  std::string rawHashes = dir.read("Hashes-sample.raw-sha1.csv");
  for (const containerForm& f : forms()) {
    SCOPED_TRACE(f.title);
    sh(dir, made(f, "sample.raw"));
    runResult r = dir.run({"calc", f.name, "sha1", "-s", "16M", "-m", "-j", "0"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(dir.read("Hashes-" + f.name + "-sha1.csv"), rawHashes);
  }
}

// A child disk made by qemu-img create -b on a parent of its format reads
// through to the parent where it holds nothing, and gives its own sectors
// where it was written; a child of a child reads through both. qemu-img's
// own conversion to raw is the oracle.
TEST_F(Containers, ChildDisksAreReadWithTheirParents) {
  struct chain {
    const char* format;
    int children;
    std::string media;
  };
  const chain chains[] = {
      {"qcow2", 1, "QCOW2 image (version 3), child1.qcow2, on backing file base.qcow2"},
      {"qcow2", 2, "QCOW2 image (version 3), child2.qcow2, on backing file child1.qcow2, on base.qcow2"},
      {"vmdk", 1, "VMDK image (monolithicSparse), 1 extent, child1.vmdk, on parent base.vmdk"},
      {"vmdk", 2, "VMDK image (monolithicSparse), 1 extent, child2.vmdk, on parent child1.vmdk, on base.vmdk"},
  };
  for (const chain& c : chains) {
    SCOPED_TRACE(std::string(c.format) + ", " + std::to_string(c.children) + " children");
    runDir dir;
    dir.write("disk.raw", disk_);
    std::string fmt = c.format;
    std::string make = "qemu-img convert -f raw -O " + fmt + " disk.raw base." + fmt;
    std::string parent = "base." + fmt;
    std::string child;
    for (int i = 1; i <= c.children; i++) {
      child = "child" + std::to_string(i) + "." + fmt;
      // Each child writes a 4 KiB run of its own, the second one over a
      // sector that the first one wrote too.
      std::string at = std::to_string(5 * MiB + (i - 1) * 2048);
      make += " && qemu-img create -q -f " + fmt + " -b " + parent + " -F " + fmt + " " + child +
              " && qemu-io -c 'write -P 0x6" + std::to_string(i) + " " + at + " 4096' " + child + " >/dev/null";
      parent = child;
    }
    sh(dir, make + " && qemu-img convert -O raw " + child + " expected.raw");
    ASSERT_NE(dir.read("expected.raw"), disk_);
    ASSERT_EQ(dir.run({"calc", "expected.raw", "md5", "-s", "2M"}).code, 0);
    for (const char* jobs : {"1", "0"}) {
      runResult r = dir.run({"calc", child, "md5", "-s", "2M", "-m", "-j", jobs, "-l", "case.log", "-y"});
      ASSERT_EQ(r.code, 0) << r.out << r.err;
      EXPECT_EQ(dir.read("Hashes-" + child + "-md5.csv"), dir.read("Hashes-expected.raw-md5.csv"));
    }
    EXPECT_EQ(mediaOf(dir.read("case.log")), c.media);
  }
}

// QCOW2 records no identifier of its backing file: one changed after the
// child was made is read as it is now, as qemu-img reads it, and the hash
// file differs from the one made before the change (verify finds it). A
// VMDK child records its parent's content identifier, and a parent written
// since is refused (see WhatCannotBeReadIsRefusedInOneLine).
TEST_F(Containers, AQcowBackingFileChangedAfterTheChildIsReadAsItIsNow) {
  sh(dir_, "qemu-img convert -f raw -O qcow2 disk.raw base.qcow2 && "
           "qemu-img create -q -f qcow2 -b base.qcow2 -F qcow2 child.qcow2");
  ASSERT_EQ(dir_.run({"calc", "child.qcow2", "md5", "-s", "2M", "-m", "-o", "before"}).code, 0);
  sh(dir_, "qemu-io -c 'write -P 0x63 3145728 4096' base.qcow2 >/dev/null && "
           "qemu-img convert -O raw child.qcow2 expected.raw");
  ASSERT_EQ(dir_.run({"calc", "expected.raw", "md5", "-s", "2M"}).code, 0);
  ASSERT_EQ(dir_.run({"calc", "child.qcow2", "md5", "-s", "2M", "-m", "-o", "after"}).code, 0);
  EXPECT_EQ(dir_.read("after-md5.csv"), dir_.read("Hashes-expected.raw-md5.csv"));
  EXPECT_NE(dir_.read("after-md5.csv"), dir_.read("before-md5.csv"));
  runResult v = dir_.run({"verify", "-m", "child.qcow2", "before-md5.csv", "-d", "diff"});
  EXPECT_EQ(v.code, 1) << v.out << v.err;
  EXPECT_EQ(dir_.read("diff.csv"), "4096,8191\r\n");
}

// A container cut short keeps its signature: reading it ends in a read
// error or it is refused, never in a hash file of wrong bytes.
TEST_F(Containers, ACutContainerIsAReadErrorOrARefusal) {
  for (const containerForm& f : forms()) {
    if (!f.truncatable) continue;
    SCOPED_TRACE(f.title);
    runDir dir;
    dir.write("disk.raw", disk_);
    sh(dir, made(f, "disk.raw") + " && truncate -s $(($(stat -c %s " + f.name + ") * 6 / 10)) " + f.name);
    for (const char* jobs : {"1", "0"}) {
      runResult r = dir.run({"calc", f.name, "md5", "-s", "2M", "-m", "-j", jobs});
      EXPECT_EQ(r.code, 255) << r.out << r.err;
      std::vector<std::string> lines = linesOf(r.out);
      ASSERT_FALSE(lines.empty());
      bool readError = lines.back().starts_with("./quarnel: error: read " + f.name + " at sector ");
      bool refused = lines.back().starts_with("./quarnel: error: cannot read " + f.name + " as a disk: ");
      EXPECT_TRUE(readError || refused) << r.out;
      EXPECT_FALSE(dir.exists("Hashes-" + f.name + "-md5.csv"));
    }
  }
}

// A flipped byte inside compressed data (a streamOptimized VMDK's grain,
// an AFF page): the library fails to unpack it, and the run ends with the
// read error, never with a digest of what a broken stream unpacks to.
TEST(ContainersDamage, AFlippedByteInCompressedDataIsAReadError) {
  struct damaged {
    const char* title;
    std::string make;
    std::string name;
  };
  const damaged cases[] = {
      {"vmdk, streamOptimized", "qemu-img convert -f raw -O vmdk -o subformat=streamOptimized text.raw s.vmdk",
       "s.vmdk"},
      {"aff", "affconvert -q -o t.aff text.raw", "t.aff"},
  };
  for (const damaged& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    std::string text;
    for (size_t i = 0; text.size() < 4 * MiB; i++) text += "line " + std::to_string(i * 7919 % 100003) + " of the disk\n";
    dir.write("text.raw", text.substr(0, 4 * MiB));
    sh(dir, c.make);
    std::string image = dir.read(c.name);
    size_t middle = image.size() / 2;
    dir.patch(c.name, static_cast<int64_t>(middle), std::string(1, static_cast<char>(image[middle] ^ 0x10)));
    for (const char* jobs : {"1", "0"}) {
      runResult r = dir.run({"calc", c.name, "md5", "-s", "2M", "-m", "-j", jobs});
      EXPECT_EQ(r.code, 255) << r.out << r.err;
      std::vector<std::string> lines = linesOf(r.out);
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(lines.back().starts_with("./quarnel: error: read " + c.name + " at sector ")) << r.out;
      EXPECT_FALSE(dir.exists("Hashes-" + c.name + "-md5.csv"));
    }
  }
}

struct refusal {
  const char* title;
  std::string make;  // from disk.raw, in the run's folder
  std::string name;
  std::string line;  // after "./quarnel: error: cannot read NAME as a disk: "
};

// Refused in one line before anything is read or written.
TEST_F(Containers, WhatCannotBeReadIsRefusedInOneLine) {
  // AES, not LUKS: qemu-img times its LUKS key derivation by the CPU
  // time it gets, which a busy machine can fail; either way the image says
  // it is encrypted.
  const std::string secret = "--object secret,id=k,data=pass -o encrypt.key-secret=k";
  // qemu-img sets the LUKS key derivation's cost by timing it and gives
  // up at once ("Unable to get accurate CPU usage") when the clock shows
  // no time spent: it is asked again until it makes the image.
  const std::string luks = "for i in $(seq 50); do qemu-img create -q -f qcow2 --object secret,id=k,data=pass "
                           "-o encrypt.format=luks,encrypt.key-secret=k l.qcow2 7M 2>/dev/null && break; done";
  const std::string grandchild = " && qemu-img create -q -f FMT -b g.FMT -F FMT p.FMT"
                                 " && qemu-img create -q -f FMT -b p.FMT -F FMT c.FMT";
  auto chainOf = [&grandchild](const std::string& fmt) {
    std::string made = "qemu-img convert -f raw -O " + fmt + " disk.raw g." + fmt + grandchild;
    for (size_t at; (at = made.find("FMT")) != std::string::npos;) made.replace(at, 3, fmt);
    return made;
  };
  // No tool here makes a differencing VHD: a dynamic one is marked as one,
  // its disk type (footer byte 60, big-endian) set to 4 and the footer's
  // checksum (byte 64: the complement of the sum of the other bytes) made
  // again, in the copy at the start and the one at the end.
  const std::string differencing =
      "qemu-img convert -f raw -O vpc disk.raw c.vhd && python3 -c '"
      "import struct,sys\n"
      "f=open(\"c.vhd\",\"r+b\"); d=bytearray(f.read())\n"
      "for at in (0, len(d) - 512):\n"
      "  t=d[at:at+512]; t[60:64]=struct.pack(\">I\",4); t[64:68]=bytes(4)\n"
      "  t[64:68]=struct.pack(\">I\",~sum(t)&0xffffffff); d[at:at+512]=t\n"
      "f.seek(0); f.write(d)'";
  const std::vector<refusal> cases = {
      {"VHD marked as differencing", differencing, "c.vhd",
       "it is a differencing VHD, whose sector bitmaps libvhdi does not read right (a sector left to its parent "
       "could read from the child)"},
      {"VirtualBox disk", "qemu-img convert -f raw -O vdi disk.raw d.vdi", "d.vdi",
       "it is a VirtualBox VDI image, which this build does not read"},
      {"QED disk", "qemu-img convert -f raw -O qed disk.raw d.qed", "d.qed",
       "it is a QED image, which this build does not read"},
      {"Parallels disk", "qemu-img convert -f raw -O parallels disk.raw d.hds", "d.hds",
       "it is a Parallels image, which this build does not read"},
      {"QCOW2 with AES encryption",
       "qemu-img convert -f raw -O qcow2 " + secret + " -o encrypt.format=aes disk.raw e.qcow2", "e.qcow2",
       "it is encrypted (AES-CBC), and quarnel takes no key to read it"},
      {"QCOW2 with LUKS encryption", luks, "l.qcow2", "it is encrypted (LUKS), and quarnel takes no key to read it"},
      {"QCOW (version 1) with AES encryption",
       "qemu-img convert -f raw -O qcow " + secret + " -o encrypt.format=aes disk.raw e.qcow", "e.qcow",
       "it is encrypted (AES-CBC), and quarnel takes no key to read it"},
      {"QCOW2 whose backing file's backing file is gone", chainOf("qcow2") + " && rm g.qcow2", "c.qcow2",
       "its backing file g.qcow2 cannot be found"},
      {"VMDK whose parent's parent is gone", chainOf("vmdk") + " && rm g.vmdk", "c.vmdk",
       "its parent g.vmdk cannot be found"},
      {"VMDK whose parent was written after the child was made",
       "qemu-img convert -f raw -O vmdk disk.raw b.vmdk && qemu-img create -q -f vmdk -b b.vmdk -F vmdk c.vmdk"
       " && qemu-io -c 'write -P 0x63 0 512' b.vmdk >/dev/null",
       "c.vmdk",
       "its parent b.vmdk is not the disk it was made on (libvmdk_handle_set_parent_handle: mismatch in content "
       "identifier)"},
      {"QCOW2 compressed with zstd",
       "qemu-img convert -c -f raw -O qcow2 -o compression_type=zstd disk.raw z.qcow2", "z.qcow2",
       "libqcow_file_header_read_data: unsupported incompatible features flags: 0x00000008"},
      {"QCOW2 on a raw backing file", "qemu-img create -q -f qcow2 -b disk.raw -F raw c.qcow2", "c.qcow2",
       "its backing file disk.raw is not a QCOW image, and quarnel reads only QCOW backing files"},
      {"QCOW2 whose backing file is gone",
       "qemu-img convert -f raw -O qcow2 disk.raw b.qcow2 && qemu-img create -q -f qcow2 -b b.qcow2 -F qcow2 c.qcow2"
       " && rm b.qcow2",
       "c.qcow2", "its backing file b.qcow2 cannot be found"},
      {"VMDK whose parent is gone",
       "qemu-img convert -f raw -O vmdk disk.raw b.vmdk && qemu-img create -q -f vmdk -b b.vmdk -F vmdk c.vmdk"
       " && rm b.vmdk",
       "c.vmdk", "its parent b.vmdk cannot be found"},
      {"sparse VMDK renamed, its descriptor naming another file",
       "qemu-img convert -f raw -O vmdk disk.raw d.vmdk && mv d.vmdk renamed.vmdk", "renamed.vmdk",
       "its descriptor names its extent file d.vmdk, which is not this file (give the file the name it was made "
       "with)"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.title);
    runDir dir;
    dir.write("disk.raw", disk_);
    sh(dir, c.make);
    runResult r = dir.run({"calc", c.name, "md5", "-s", "2M", "-m"});
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "./quarnel: error: cannot read " + c.name + " as a disk: " + c.line + "\n");
    EXPECT_FALSE(dir.exists("Hashes-" + c.name + "-md5.csv"));
  }
}

// Without --media, a container is known by the signature at its start
// whatever its name: the question comes before its raw bytes are hashed;
// a raw image that carries none asks nothing.
TEST_F(Containers, TheQuestionKnowsContainersBySignature) {
  sh(dir_, "qemu-img convert -f raw -O vmdk -o subformat=streamOptimized disk.raw disk.img && "
           "qemu-img convert -f raw -O vhdx disk.raw disk.bin");
  for (const char* name : {"disk.img", "disk.bin"}) {
    SCOPED_TRACE(name);
    runResult asked = dir_.run({"calc", name, "md5", "-s", "2M"}, "n\n");
    EXPECT_EQ(asked.code, 0);
    EXPECT_TRUE(asked.out.starts_with(std::string("File ") + name +
                                      " will be interpreted as a raw file. Do you want to continue? (y/n): "))
        << asked.out;
    EXPECT_FALSE(dir_.exists(std::string("Hashes-") + name + "-md5.csv"));
  }
  runResult raw = dir_.run({"calc", "disk.raw", "md5", "-s", "2M", "-o", "again"}, "");
  EXPECT_EQ(raw.code, 0);
  EXPECT_EQ(raw.out.find("interpreted"), std::string::npos);
}

}  // namespace
