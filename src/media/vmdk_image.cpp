#include "media/vmdk_image.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "base/strings.h"
#include "media/container_signature.h"
#include "media/libyal_names.h"
#include "media/parent_paths.h"
#include "media/pooled_image.h"

namespace {

std::string takeError(libvmdk_error_t*& error) {
  if (!error) return "unknown error";
  std::vector<char> text(65536);
  int n = libvmdk_error_backtrace_sprint(error, text.data(), text.size());
  libvmdk_error_free(&error);
  return errorCause(n > 0 ? text.data() : "");
}

// The parent that a child disk names, as the child's folder resolves it;
// empty for a disk without one.
std::string parentOf(libvmdk_handle_t* h, const std::string& path) {
  size_t size = 0;
  if (libvmdk_handle_get_utf8_parent_filename_size(h, &size, nullptr) != 1 || size == 0) return {};
  std::vector<uint8_t> name(size + 1, 0);
  if (libvmdk_handle_get_utf8_parent_filename(h, name.data(), size, nullptr) != 1) return {};
  std::string recorded(reinterpret_cast<const char*>(name.data()));
  return recorded.empty() ? recorded : parentPath(path, recorded);
}

// The files that the extents of the disk at path are read from.
std::vector<std::string> extentFiles(libvmdk_handle_t* h, const std::string& path) {
  std::vector<std::string> files;
  int count = 0;
  libvmdk_handle_get_number_of_extents(h, &count, nullptr);
  for (int i = 0; i < count; i++) {
    libvmdk_extent_descriptor_t* extent = nullptr;
    if (libvmdk_handle_get_extent_descriptor(h, i, &extent, nullptr) != 1) continue;
    size_t size = 0;
    if (libvmdk_extent_descriptor_get_utf8_filename_size(extent, &size, nullptr) == 1 && size > 0) {
      std::vector<uint8_t> name(size + 1, 0);
      if (libvmdk_extent_descriptor_get_utf8_filename(extent, name.data(), size, nullptr) == 1) {
        files.push_back(parentPath(path, reinterpret_cast<const char*>(name.data())));
      }
    }
    libvmdk_extent_descriptor_free(&extent, nullptr);
  }
  return files;
}

bool startsWithSparseHeader(const std::string& path) {
  Error err;
  std::unique_ptr<inputFile> f = platform::openRead(path, &err);
  std::array<uint8_t, 4> magic{};
  return f && f->ReadAt(0, magic).n == 4 && std::memcmp(magic.data(), "KDMV", 4) == 0;
}

// A sparse extent carries its descriptor, which names the extent's file:
// libvmdk opens the file of that name, not the one it was given. A copy
// renamed (or another file of the recorded name beside it) would read
// another disk's bytes, so only the extent itself is accepted.
Error refuseOtherExtent(libvmdk_handle_t* h, const std::string& path) {
  if (!startsWithSparseHeader(path)) return std::nullopt;
  for (const std::string& extent : extentFiles(h, path)) {
    if (!platform::sameFile(extent, path)) {
      return "its descriptor names its extent file " + extent +
             ", which is not this file (give the file the name it was made with)";
    }
  }
  return std::nullopt;
}

// A disk and its parents, each open with its extent files, each the
// parent of the one before: a read falls through where a child holds no
// grain.
class vmdkChain : public imageHandle {
 public:
  ~vmdkChain() override {
    for (libvmdk_handle_t*& h : handles_) {
      libvmdk_handle_close(h, nullptr);
      libvmdk_handle_free(&h, nullptr);
    }
  }
  Error open(const std::string& path);
  Error readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) override {
    libvmdk_error_t* error = nullptr;
    ssize_t n = libvmdk_handle_read_buffer_at_offset(handles_.front(), buffer.data(), buffer.size(), offset, &error);
    if (n < 0) return takeError(error);
    *got = n;
    return std::nullopt;
  }
  libvmdk_handle_t* top() const { return handles_.front(); }
  const std::vector<std::string>& names() const { return names_; }

 private:
  Error openOne(const std::string& path);
  Error linkLast();

  std::vector<libvmdk_handle_t*> handles_;
  std::vector<std::string> names_;
};

Error vmdkChain::openOne(const std::string& path) {
  libvmdk_error_t* error = nullptr;
  libvmdk_handle_t* h = nullptr;
  if (libvmdk_handle_initialize(&h, &error) != 1) return takeError(error);
  handles_.push_back(h);
  if (vmdkOpen(h, path, &error) != 1) return takeError(error);
  if (Error e = refuseOtherExtent(h, path)) return e;
  if (libvmdk_handle_open_extent_data_files(h, &error) != 1) return takeError(error);
  names_.push_back(path);
  return std::nullopt;
}

// A child records its parent's content identifier as it was when the child
// was made; libvmdk refuses a parent whose identifier changed since.
Error vmdkChain::linkLast() {
  libvmdk_error_t* error = nullptr;
  if (libvmdk_handle_set_parent_handle(handles_[handles_.size() - 2], handles_.back(), &error) != 1) {
    return takeError(error);
  }
  return std::nullopt;
}

Error vmdkChain::open(const std::string& path) {
  if (Error e = openOne(path)) return e;
  for (std::string parent = parentOf(top(), path); !parent.empty();
       parent = parentOf(handles_.back(), parent)) {
    if (names_.size() > static_cast<size_t>(kMaxParentDepth)) return "its chain of parents does not end";
    std::string why = "its parent " + parent;
    if (platform::statPath(parent).err) return why + " cannot be found";
    if (containerFormatOf(parent) != containerFormat::vmdk) {
      return why + " is not a VMDK image";
    }
    if (Error e = openOne(parent)) return why + " cannot be read: " + *e;
    if (Error e = linkLast()) return why + " is not the disk it was made on (" + *e + ")";
  }
  return std::nullopt;
}

// VMware's own names of the disk types (the descriptor's createType).
const char* diskTypeName(libvmdk_handle_t* h) {
  static const std::array<std::pair<int, const char*>, 16> kNames = {{
      {LIBVMDK_DISK_TYPE_2GB_EXTENT_FLAT, "twoGbMaxExtentFlat"},
      {LIBVMDK_DISK_TYPE_2GB_EXTENT_SPARSE, "twoGbMaxExtentSparse"},
      {LIBVMDK_DISK_TYPE_CUSTOM, "custom"},
      {LIBVMDK_DISK_TYPE_DEVICE, "fullDevice"},
      {LIBVMDK_DISK_TYPE_DEVICE_PARITIONED, "partitionedDevice"},
      {LIBVMDK_DISK_TYPE_MONOLITHIC_FLAT, "monolithicFlat"},
      {LIBVMDK_DISK_TYPE_MONOLITHIC_SPARSE, "monolithicSparse"},
      {LIBVMDK_DISK_TYPE_STREAM_OPTIMIZED, "streamOptimized"},
      {LIBVMDK_DISK_TYPE_VMFS_FLAT, "vmfs"},
      {LIBVMDK_DISK_TYPE_VMFS_FLAT_PRE_ALLOCATED, "vmfsPreallocated"},
      {LIBVMDK_DISK_TYPE_VMFS_FLAT_ZEROED, "vmfsEagerZeroedThick"},
      {LIBVMDK_DISK_TYPE_VMFS_RAW, "vmfsRaw"},
      {LIBVMDK_DISK_TYPE_VMFS_RDM, "vmfsRawDeviceMap"},
      {LIBVMDK_DISK_TYPE_VMFS_RDMP, "vmfsPassthroughRawDeviceMap"},
      {LIBVMDK_DISK_TYPE_VMFS_SPARSE, "vmfsSparse"},
      {LIBVMDK_DISK_TYPE_VMFS_SPARSE_THIN, "vmfsThin"},
  }};
  int type = LIBVMDK_DISK_TYPE_UNDEFINED;
  libvmdk_handle_get_disk_type(h, &type, nullptr);
  for (const auto& [value, name] : kNames) {
    if (value == type) return name;
  }
  return "unknown type";
}

std::string describe(libvmdk_handle_t* h, const std::vector<std::string>& names) {
  int extents = 0;
  libvmdk_handle_get_number_of_extents(h, &extents, nullptr);
  std::string text = formatString("VMDK image (%s), %d extent%s, %s", diskTypeName(h), extents,
                                  extents == 1 ? "" : "s", names.front().c_str());
  for (size_t i = 1; i < names.size(); i++) text += (i == 1 ? ", on parent " : ", on ") + names[i];
  return text;
}

// The disk's files: each descriptor and the extent files it names.
std::vector<std::string> sourceFiles(const vmdkChain& chain, libvmdk_handle_t* top) {
  std::vector<std::string> files;
  auto add = [&files](const std::string& f) {
    if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
  };
  add(chain.names().front());
  for (const std::string& f : extentFiles(top, chain.names().front())) add(f);
  for (size_t i = 1; i < chain.names().size(); i++) add(chain.names()[i]);
  return files;
}

}  // namespace

std::unique_ptr<inputFile> openVmdkImage(const std::string& path, Error* err) {
  auto first = std::make_unique<vmdkChain>();
  Error e = first->open(path);
  size64_t size = 0;
  libvmdk_error_t* error = nullptr;
  if (!e && libvmdk_handle_get_media_size(first->top(), &size, &error) != 1) e = takeError(error);
  if (e) {
    *err = "cannot read " + path + " as a disk: " + *e;
    return nullptr;
  }
  imageFacts facts{static_cast<int64_t>(size), describe(first->top(), first->names()),
                   sourceFiles(*first, first->top())};
  handleOpener more = [path](Error* openErr) -> std::unique_ptr<imageHandle> {
    auto h = std::make_unique<vmdkChain>();
    if (Error e = h->open(path)) {
      *openErr = e;
      return nullptr;
    }
    return h;
  };
  return makePooledImage(path, std::move(facts), std::move(first), std::move(more));
}
