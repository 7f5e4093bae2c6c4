#include "base/sysfs_storage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "base/strings.h"

namespace {

namespace fs = std::filesystem;

// Loops over loops and stacked devices end long before this; a cycle in a
// broken tree ends here.
constexpr int kMostLevels = 16;

const std::set<std::string> kMemoryFileSystems = {"tmpfs", "ramfs"};
const std::set<std::string> kNetworkFileSystems = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p",
                                                   "ceph", "glusterfs", "afs", "ncpfs", "lustre",
                                                   "virtiofs", "davfs", "coda", "gfs2", "ocfs2"};

// Disks whose rotational flag says what the host or bridge chose to say,
// not what the storage does: virtual disks by their name (virtio, Xen,
// network block devices), by the bus on their device path, and
// USB bridges, iSCSI sessions and Hyper-V's bus by the same path.
const std::vector<std::string> kVirtualDiskNames = {"vd", "xvd", "nbd", "rbd"};
const std::vector<std::string> kUntoldBuses = {"/virtio", "/usb", "/session", "/vmbus", "/xen"};

struct mountEntry {
  std::string type;
  std::string source;
};

std::string numberText(deviceNumber d) { return formatString("%u:%u", d.major, d.minor); }

// The first line of a sysfs file, without its line end; nullopt when it
// does not read.
std::optional<std::string> readLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  return line;
}

// mountinfo: "ID PARENT MAJ:MIN ROOT POINT OPTIONS [TAGS...] - TYPE SOURCE SUPER".
bool flagSaysLittle(const fs::path& dir, const std::string& name) {
  for (const std::string& prefix : kVirtualDiskNames) {
    if (name.starts_with(prefix)) return true;
  }
  std::string path = dir.string();
  for (const std::string& bus : kUntoldBuses) {
    if (path.find(bus) != std::string::npos) return true;
  }
  return false;
}

std::optional<mountEntry> parseMount(const std::string& line, const std::string& number) {
  std::istringstream words(line);
  std::string id, parent, dev, word;
  if (!(words >> id >> parent >> dev) || dev != number) return std::nullopt;
  while (words >> word && word != "-") {
  }
  mountEntry m;
  if (!(words >> m.type)) return std::nullopt;
  words >> m.source;
  return m;
}

std::optional<mountEntry> findMount(const std::string& mountinfo, deviceNumber fileSystem) {
  std::istringstream lines(mountinfo);
  std::string line;
  while (std::getline(lines, line)) {
    if (std::optional<mountEntry> m = parseMount(line, numberText(fileSystem))) return m;
  }
  return std::nullopt;
}

class walker {
 public:
  explicit walker(const sysfsView& view) : view_(view) {}
  storageAnswer device(deviceNumber d, int level);
  storageAnswer file(deviceNumber fileSystem, int level);

 private:
  storageAnswer blockDir(fs::path dir, int level);
  storageAnswer loop(const fs::path& dir, const std::string& name, int level);
  storageAnswer members(const fs::path& slaves, const std::string& name, int level);
  storageAnswer mountSource(const mountEntry& m, int level);

  const sysfsView& view_;
};

storageAnswer walker::device(deviceNumber d, int level) {
  std::error_code ec;
  fs::path dir = fs::canonical(fs::path(view_.sysfsRoot) / "dev" / "block" / numberText(d), ec);
  if (ec) return storageNotKnown("no sysfs entry for block device " + numberText(d));
  return blockDir(dir, level);
}

// A partition is read where its disk is; the disk's queue says the rest.
storageAnswer walker::blockDir(fs::path dir, int level) {
  if (level > kMostLevels) return storageNotKnown("devices nested too deep at " + dir.filename().string());
  std::error_code ec;
  if (fs::exists(dir / "partition", ec)) dir = dir.parent_path();
  std::string name = dir.filename().string();
  if (fs::exists(dir / "loop", ec)) return loop(dir, name, level);
  if (!fs::is_empty(dir / "slaves", ec) && !ec) return members(dir / "slaves", name, level);
  std::optional<std::string> rotational = readLine(dir / "queue" / "rotational");
  if (rotational == "0") return {true, "non-rotational " + name};
  if (rotational == "1") return {false, "rotational " + name, flagSaysLittle(dir, name), name};
  return storageNotKnown("sysfs does not say whether " + name + " is rotational");
}

// A loop device reads its backing file: the answer is that file's.
storageAnswer walker::loop(const fs::path& dir, const std::string& name, int level) {
  std::optional<std::string> backing = readLine(dir / "loop" / "backing_file");
  if (!backing || backing->empty()) return storageNotKnown(name + " has no backing file");
  const std::string deleted = " (deleted)";
  if (backing->ends_with(deleted)) backing->resize(backing->size() - deleted.size());
  std::optional<deviceNumber> fileSystem = view_.fileSystemOf ? view_.fileSystemOf(*backing) : std::nullopt;
  if (!fileSystem) return storageNotKnown("the backing file of " + name + " does not answer");
  storageAnswer a = file(*fileSystem, level + 1);
  a.why = name + " over " + a.why;
  if (a.measure) a.where = name + " over " + a.where;
  return a;
}

// Every member must be free of a seek penalty; the first that is not says
// why. What a member says of itself is not what an array or a mapping of
// members does: a rotational member is measured.
storageAnswer walker::members(const fs::path& slaves, const std::string& name, int level) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(slaves, ec)) found.push_back(e.path());
  if (ec || found.empty()) return storageNotKnown("the members of " + name + " do not answer");
  std::sort(found.begin(), found.end());
  std::vector<std::string> whys;
  for (const fs::path& member : found) {
    fs::path dir = fs::canonical(member, ec);
    storageAnswer a = ec ? storageNotKnown("member " + member.filename().string() + " of " + name + " does not answer")
                         : blockDir(dir, level + 1);
    if (!a.seekFree) return {false, a.why + " (member of " + name + ")", true, name};
    whys.push_back(a.why);
  }
  return {true, name + " over " + joinStrings(whys, ", ")};
}

storageAnswer walker::file(deviceNumber fileSystem, int level) {
  std::optional<mountEntry> m = findMount(view_.mountinfo, fileSystem);
  if (!m) return storageNotKnown("no mounted file system has device " + numberText(fileSystem));
  if (kMemoryFileSystems.count(m->type)) return {true, "memory file system " + m->type};
  if (kNetworkFileSystems.count(m->type)) return {false, "network file system " + m->type, true, m->type};
  if (m->type.starts_with("fuse")) return {false, "FUSE file system " + m->type, true, m->type};
  if (fileSystem.major != 0) return device(fileSystem, level);
  return mountSource(*m, level);
}

// File systems such as btrfs give their files a device number of their
// own; the device they lie on is the one the mount table names.
storageAnswer walker::mountSource(const mountEntry& m, int level) {
  std::optional<deviceNumber> d;
  if (m.source.starts_with("/") && view_.deviceOf) d = view_.deviceOf(m.source);
  if (!d) return storageNotKnown("file system " + m.type + " lies on no block device");
  return device(*d, level + 1);
}

// The devices a file system rests on, gathered from its device down.
class beneath {
 public:
  explicit beneath(const sysfsView& view) : view_(view) {}
  void fileSystem(deviceNumber d, int level) {
    if (level > kMostLevels) return;
    if (d.major != 0) return device(d, level);
    std::optional<mountEntry> m = findMount(view_.mountinfo, d);
    if (!m || !m->source.starts_with("/") || !view_.deviceOf) return;
    if (std::optional<deviceNumber> under = view_.deviceOf(m->source)) device(*under, level + 1);
  }
  std::vector<std::string> found;

 private:
  void device(deviceNumber d, int level) {
    std::error_code ec;
    fs::path dir = fs::canonical(fs::path(view_.sysfsRoot) / "dev" / "block" / numberText(d), ec);
    if (!ec) blockDir(dir, level);
  }
  void blockDir(fs::path dir, int level) {
    if (level > kMostLevels) return;
    std::error_code ec;
    add(dir.filename().string());
    if (fs::exists(dir / "partition", ec)) {
      dir = dir.parent_path();
      add(dir.filename().string());
    }
    if (fs::exists(dir / "loop", ec)) return loop(dir, level);
    std::vector<fs::path> members;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "slaves", ec)) members.push_back(e.path());
    std::sort(members.begin(), members.end());
    for (const fs::path& m : members) {
      fs::path member = fs::canonical(m, ec);
      if (!ec) blockDir(member, level + 1);
    }
  }
  void loop(const fs::path& dir, int level) {
    std::optional<std::string> backing = readLine(dir / "loop" / "backing_file");
    if (!backing || backing->empty() || !view_.fileSystemOf) return;
    const std::string deleted = " (deleted)";
    if (backing->ends_with(deleted)) backing->resize(backing->size() - deleted.size());
    if (std::optional<deviceNumber> d = view_.fileSystemOf(*backing)) fileSystem(*d, level + 1);
  }
  void add(const std::string& name) {
    if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
  }

  const sysfsView& view_;
};

}  // namespace

std::vector<std::string> devicesBeneath(const sysfsView& view, deviceNumber fileSystem) {
  beneath walk(view);
  walk.fileSystem(fileSystem, 0);
  return walk.found;
}

std::string blockDeviceName(const sysfsView& view, deviceNumber device) {
  std::error_code ec;
  fs::path dir = fs::canonical(fs::path(view.sysfsRoot) / "dev" / "block" / numberText(device), ec);
  return ec ? std::string() : dir.filename().string();
}

storageAnswer blockDeviceStorage(const sysfsView& view, deviceNumber device) {
  return walker(view).device(device, 0);
}

storageAnswer fileStorage(const sysfsView& view, deviceNumber fileSystem) {
  return walker(view).file(fileSystem, 0);
}
