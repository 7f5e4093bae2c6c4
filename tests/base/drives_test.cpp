// Drives and volumes behind the platform seam: a fake device that, like a
// Windows drive, refuses any read that is not whole sectors at an aligned
// offset into aligned memory. Reads and seeks anywhere still give the
// device's bytes; the size query and its failures give the texts the user
// sees.
#include "base/drives.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/sample_digests.h"

namespace {

// Holds the device's bytes in memory. Tests set lengthFails_ and errorFrom_ to make the size query
// or a sector fail, and read refused_ to see whether an unaligned request got through.
class fakeDrive : public sectorDevice {
 public:
  fakeDrive(std::string bytes, int64_t sector) : bytes_(std::move(bytes)), sector_(sector) {}

  Error Close() override { return std::nullopt; }
  Error Length(int64_t* bytes) override {
    if (lengthFails_) return std::string("Incorrect function.");
    *bytes = static_cast<int64_t>(bytes_.size());
    return std::nullopt;
  }
  Error SectorSize(int64_t* bytes) override {
    // A negative sector stands for a device without geometry; such a fake is only described here,
    // not read.
    if (sector_ < 0) return std::string("Incorrect function.");
    *bytes = sector_;
    return std::nullopt;
  }
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override {
    readResult r;
    auto address = reinterpret_cast<uintptr_t>(buffer.data());
    // Offset, length and address are each checked, so aligning two of the three is not enough.
    // With 4096-byte sectors, a read at 4608 is refused even into aligned memory.
    if (offset % sector_ != 0 || buffer.size() % sector_ != 0 || address % sector_ != 0) {
      ++refused_;
      r.err = "read: The parameter is incorrect.";
      return r;
    }
    // A failing sector: the sectors before it are delivered with the failure.
    int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), static_cast<int64_t>(bytes_.size()) - offset);
    // With errorFrom_ at 4096, a read of 8192 bytes at 0 is cut to 4096 bytes and carries the
    // error; one that starts at 4096 or later gives the error alone.
    if (offset + n > errorFrom_) {
      n = std::max<int64_t>(0, errorFrom_ - offset);
      r.err = "read \\\\.\\E:: The request could not be performed because of an I/O device error.";
    }
    // At or past the end n is zero or negative; returning here keeps copy() from being called with
    // an offset beyond the bytes.
    if (n <= 0) return r;
    bytes_.copy(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(n), static_cast<size_t>(offset));
    r.n = n;
    return r;
  }

  std::string bytes_;
  int64_t sector_;
  bool lengthFails_ = false;
  int64_t errorFrom_ = INT64_MAX;
  int refused_ = 0;
};

// Takes ownership of the drive. The description has to come first, as the aligned input is built
// from info, and the drive is handed over only afterwards.
std::unique_ptr<inputFile> openFake(fakeDrive* drive) {
  deviceInfo info;
  Error err = describeDrive(*drive, deviceKind::volume, "\\\\.\\E:", &info);
  EXPECT_FALSE(err) << *err;
  return sectorAlignedInput(std::unique_ptr<sectorDevice>(drive), "\\\\.\\E:", info);
}

// ReadAt as the input offers it (a virtual of inputFile where positioned
// reads are part of the interface).
readResult readAtOf(inputFile& f, int64_t offset, std::span<uint8_t> buffer) {
  return f.ReadAt(offset, buffer);
}

struct readCase {
  const char* title;
  int64_t seek;
  size_t offset;  // of the caller's buffer inside its storage: memory alignment
  size_t length;
};

TEST(Drives, ReadsAnywhereGiveTheDevicesBytes) {
  const int64_t size = 3 * 4096 * 256;  // 3 MiB
  const std::string data = sampleBytes(size);
  const readCase cases[] = {
      {"aligned all through", 4096, 0, 2 * 4096},
      {"offset inside a sector", 4096 + 512, 0, 4096},
      {"length not whole sectors", 0, 0, 1000},
      {"unaligned memory", 8192, 1, 4096},
      {"longer than the bounce buffer, unaligned", 512, 3, 2 * 1024 * 1024 + 7},
      {"up to the end", size - 700, 0, 4096},
  };
  for (const readCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Owned by f from openFake() on; the raw pointer serves to look at refused_ while f is alive.
    auto* drive = new fakeDrive(data, 4096);
    std::unique_ptr<inputFile> f = openFake(drive);
    ASSERT_EQ(f->Seek(c.seek, seekFrom::start).offset, c.seek);
    std::vector<uint8_t> storage(c.offset + c.length + 4096);
    std::span<uint8_t> buffer(storage.data() + c.offset, c.length);
    readResult r = f->Read(buffer);
    ASSERT_FALSE(r.err) << *r.err;
    // The last case starts 700 bytes before the end, so of the 4096 asked for it gets 700.
    size_t expected = std::min<size_t>(c.length, static_cast<size_t>(size - c.seek));
    ASSERT_EQ(r.n, static_cast<int64_t>(expected));
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + r.n), data.substr(c.seek, expected));
    EXPECT_EQ(drive->refused_, 0);
    // A read moves the position by the bytes the caller got, not by the whole sectors fetched:
    // seeking to 4608 and reading 4096 ends at 8704.
    EXPECT_EQ(f->Seek(0, seekFrom::current).offset, c.seek + r.n);
  }
}

TEST(Drives, EndAndErrorsAsAFileGivesThem) {
  auto* drive = new fakeDrive(sampleBytes(8192), 512);
  drive->errorFrom_ = 4096;
  std::unique_ptr<inputFile> f = openFake(drive);
  std::vector<uint8_t> buffer(8192);
  readResult r = f->Read(buffer);
  EXPECT_EQ(r.n, 4096);  // the bytes before the failure, then the failure
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err->find("I/O device error"), std::string::npos);
  f->Seek(0, seekFrom::end);
  // The fake would answer a read at 8192 with its I/O error, since 8192 + 0 lies beyond 4096. A
  // plain end here therefore means that the input goes by the known size.
  r = f->Read(buffer);
  EXPECT_TRUE(r.eof);
  EXPECT_EQ(r.n, 0);
  EXPECT_FALSE(r.err);
  statResult st = f->Stat();
  EXPECT_EQ(st.status.size, 8192);
  EXPECT_FALSE(st.status.isDir);
}

// Stat asks the device: one that was removed (Linux: 0 bytes) or that no
// longer answers is seen as such, not as the size it had when opened.
TEST(Drives, StatGivesTheSizeTheDeviceHasNow) {
  auto* drive = new fakeDrive(sampleBytes(8192), 512);
  std::unique_ptr<inputFile> f = openFake(drive);
  drive->bytes_.clear();
  statResult st = f->Stat();
  EXPECT_EQ(st.err, std::nullopt);
  EXPECT_EQ(st.status.size, 0);
  drive->lengthFails_ = true;
  EXPECT_EQ(f->Stat().err, std::string("the size of \\\\.\\E: cannot be read: Incorrect function."));
}

// Positioned reads from several threads at once, each into memory of its
// own that the device could not read into.
TEST(Drives, PositionedReadsOnSeveralThreads) {
  const std::string data = sampleBytes(4 * 1024 * 1024);
  auto* drive = new fakeDrive(data, 4096);
  std::unique_ptr<inputFile> f = openFake(drive);
  auto* device = f.get();
  std::vector<std::thread> readers;
  std::vector<std::string> got(4);
  for (size_t t = 0; t < got.size(); ++t) {
    readers.emplace_back([&, t] {
      std::vector<uint8_t> storage(1024 * 1024 + 1);
      // The extra 512 makes neighbouring readers share a sector: the first ends at 1049088, inside
      // the 4096-byte sector where the second starts.
      int64_t offset = static_cast<int64_t>(t) * 1024 * 1024 + 512;
      readResult r = readAtOf(*device, offset, std::span<uint8_t>(storage).subspan(1));
      // An error text takes the place of the bytes, so that a failed read shows its reason in the
      // comparison below.
      got[t] = r.err ? *r.err : std::string(storage.begin() + 1, storage.begin() + 1 + r.n);
    });
  }
  for (std::thread& t : readers) t.join();
  for (size_t t = 0; t < got.size(); ++t) {
    // The last reader starts at 3 MiB + 512 and meets the end of the 4 MiB device 512 bytes early.
    EXPECT_EQ(got[t], data.substr(t * 1024 * 1024 + 512, 1024 * 1024 - (t == 3 ? 512 : 0))) << t;
  }
  EXPECT_EQ(drive->refused_, 0);
  EXPECT_EQ(f->Seek(0, seekFrom::current).offset, 0);
}

TEST(Drives, SizeQuery) {
  struct sizeCase {
    const char* title;
    int64_t sector;  // -1: the device gives none
    bool lengthFails;
    Error err;
    // A device without geometry is taken to have 512-byte sectors; an odd size such as 520 is
    // still reported beside the error.
    int64_t sectorSeen;
  };
  const sizeCase cases[] = {
      {"512-byte sectors", 512, false, std::nullopt, 512},
      {"4096-byte sectors", 4096, false, std::nullopt, 4096},
      {"no geometry", -1, false, std::nullopt, 512},
      {"length refused", 512, true, "the size of \\\\.\\PhysicalDrive1 cannot be read: Incorrect function.", 512},
      {"a sector no power of two", 520, false,
       "\\\\.\\PhysicalDrive1 has a logical sector of 520 bytes, which cannot be read", 520},
  };
  for (const sizeCase& c : cases) {
    SCOPED_TRACE(c.title);
    fakeDrive drive(std::string(1 << 20, 'x'), c.sector);
    drive.lengthFails_ = c.lengthFails;
    deviceInfo info;
    EXPECT_EQ(describeDrive(drive, deviceKind::physicalDrive, "\\\\.\\PhysicalDrive1", &info), c.err);
    EXPECT_EQ(info.kind, deviceKind::physicalDrive);
    if (c.lengthFails) continue;
    EXPECT_EQ(info.size, 1 << 20);
    EXPECT_EQ(info.logicalSectorSize, c.sectorSeen);
  }
  fakeDrive volume(std::string(1 << 20, 'x'), 512);
  volume.lengthFails_ = true;
  deviceInfo info;
  EXPECT_EQ(describeDrive(volume, deviceKind::volume, "\\\\.\\C:", &info),
            "the size of \\\\.\\C: cannot be read: Incorrect function.")
      << "no second colon after a volume's name";
}

TEST(Drives, RefusedAccessSaysWhatIsNeeded) {
  // true adds the advice about administrator rights after the system's text; false leaves that
  // text as the end of the message.
  EXPECT_EQ(driveOpenError("\\\\.\\PhysicalDrive0", "Access is denied.", true),
            "open \\\\.\\PhysicalDrive0: Access is denied. Reading a drive or volume needs administrator "
            "rights: run quarnel from a command prompt opened with \"Run as administrator\"");
  EXPECT_EQ(driveOpenError("\\\\.\\PhysicalDrive9", "The system cannot find the file specified.", false),
            "open \\\\.\\PhysicalDrive9: The system cannot find the file specified.");
}

}  // namespace
