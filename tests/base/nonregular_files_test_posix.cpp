// FIFOs, sockets and devices through the platform layer (POSIX only): the
// image, the hash file and the diff file are regular files; anything else
// is refused at once, never waited on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "base/file_system.h"
#include "testing/scratch_dir.h"

namespace {

class SpecialFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0666), 0);
    std::ofstream(path("file")) << "x";
    makeSocket();
  }
  void TearDown() override {
    if (sock_ >= 0) ::close(sock_);
  }
  std::string path(const std::string& name) const { return dir_.absolute(name); }

  void makeSocket() {
    sock_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = path("sock");
    ASSERT_LT(p.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    ASSERT_EQ(::bind(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  }

  scratchDir dir_;
  int sock_ = -1;
};

TEST_F(SpecialFiles, OpenInputRefusesAllButFilesAndDirectories) {
  for (const std::string& p : {path("fifo"), path("sock"), std::string("/dev/null")}) {
    Error err;
    EXPECT_EQ(platform::openInput(p, &err), nullptr) << p;
    EXPECT_EQ(err, p + " is not a regular file or block device");
  }
  for (const std::string& p : {path("file"), dir_.path()}) {
    Error err;
    EXPECT_NE(platform::openInput(p, &err), nullptr) << *err;
  }
}

// The opened file reads blocking again: a read of a regular file is whole.
TEST_F(SpecialFiles, AnAcceptedInputIsNoLongerNonBlocking) {
  Error err;
  std::unique_ptr<inputFile> f = platform::openInput(path("file"), &err);
  ASSERT_NE(f, nullptr);
  uint8_t buf[4];
  EXPECT_EQ(f->Read(buf).n, 1);
}

// With a reader waiting on the FIFO, a non-blocking open for writing would
// succeed: the refusal must not depend on there being none.
TEST_F(SpecialFiles, OutputsRefuseFifosWithOrWithoutAReader) {
  for (bool withReader : {false, true}) {
    int reader = withReader ? ::open(path("fifo").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    Error err;
    EXPECT_EQ(platform::createChecked(path("fifo"), nullptr, &err), nullptr);
    EXPECT_EQ(err, path("fifo") + " is not a regular file");
    EXPECT_EQ(platform::probeWritable(path("fifo")), path("fifo") + " is not a regular file");
    if (reader >= 0) ::close(reader);
  }
  EXPECT_EQ(platform::refuseSpecialFile(path("sock")), path("sock") + " is not a regular file");
  EXPECT_EQ(platform::refuseSpecialFile(path("missing")), std::nullopt);
  EXPECT_EQ(platform::refuseSpecialFile(path("file")), std::nullopt);
}

}  // namespace
