#include "media/vhdi_image.h"

#include <vector>

#include "base/file_system.h"
#include "base/strings.h"
#include "media/container_signature.h"
#include "media/libyal_names.h"
#include "media/parent_paths.h"
#include "media/pooled_image.h"

namespace {

std::string takeError(libvhdi_error_t*& error) {
  if (!error) return "unknown error";
  std::vector<char> text(65536);
  int n = libvhdi_error_backtrace_sprint(error, text.data(), text.size());
  libvhdi_error_free(&error);
  return errorCause(n > 0 ? text.data() : "");
}

// libvhdi reads a dynamic or differencing VHD (not a VHDX) a sector at a
// time, looking each sector up in its block's list of sector ranges.
bool readsBySector(libvhdi_file_t* f) {
  int fileType = 0;
  uint32_t diskType = 0;
  libvhdi_file_get_file_type(f, &fileType, nullptr);
  libvhdi_file_get_disk_type(f, &diskType, nullptr);
  return fileType == LIBVHDI_FILE_TYPE_VHD && diskType != LIBVHDI_DISK_TYPE_FIXED;
}

bool isDifferencing(libvhdi_file_t* f) {
  uint32_t type = 0;
  return libvhdi_file_get_disk_type(f, &type, nullptr) == 1 && type == LIBVHDI_DISK_TYPE_DIFFERENTIAL;
}

// A differencing VHD, whose sector bitmaps libvhdi misreads; false for a VHDX.
bool misreadDifferencing(libvhdi_file_t* f) {
  int fileType = 0;
  libvhdi_file_get_file_type(f, &fileType, nullptr);
  return fileType == LIBVHDI_FILE_TYPE_VHD && isDifferencing(f);
}

// The parent that a differencing disk names, as the child's folder
// resolves it; empty when the child names none.
std::string parentOf(libvhdi_file_t* f, const std::string& path) {
  size_t size = 0;
  if (libvhdi_file_get_utf8_parent_filename_size(f, &size, nullptr) != 1 || size == 0) return {};
  std::vector<uint8_t> name(size + 1, 0);
  if (libvhdi_file_get_utf8_parent_filename(f, name.data(), size, nullptr) != 1) return {};
  std::string recorded(reinterpret_cast<const char*>(name.data()));
  return recorded.empty() ? recorded : parentPath(path, recorded);
}

// A disk and its parents, each open, each the parent of the one before.
class vhdiChain : public imageHandle {
 public:
  ~vhdiChain() override {
    for (libvhdi_file_t*& f : files_) {
      libvhdi_file_close(f, nullptr);
      libvhdi_file_free(&f, nullptr);
    }
  }
  Error open(const std::string& path);
  Error readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) override {
    libvhdi_error_t* error = nullptr;
    ssize_t n = libvhdi_file_read_buffer_at_offset(files_.front(), buffer.data(), buffer.size(), offset, &error);
    if (n < 0) return takeError(error);
    *got = n;
    return std::nullopt;
  }
  libvhdi_file_t* top() const { return files_.front(); }
  const std::vector<std::string>& names() const { return names_; }

 private:
  Error openOne(const std::string& path);

  std::vector<libvhdi_file_t*> files_;
  std::vector<std::string> names_;
};

Error vhdiChain::openOne(const std::string& path) {
  libvhdi_error_t* error = nullptr;
  libvhdi_file_t* f = nullptr;
  if (libvhdi_file_initialize(&f, &error) != 1) return takeError(error);
  files_.push_back(f);
  if (vhdiOpen(f, path, &error) != 1) return takeError(error);
  if (files_.size() > 1 && libvhdi_file_set_parent_file(files_[files_.size() - 2], f, &error) != 1) {
    return takeError(error);
  }
  names_.push_back(path);
  return std::nullopt;
}

Error vhdiChain::open(const std::string& path) {
  if (Error e = openOne(path)) return e;
  while (isDifferencing(files_.back())) {
    if (misreadDifferencing(files_.back())) {
      std::string which = names_.size() == 1 ? "it" : "its parent " + names_.back();
      return which + " is a differencing VHD, whose sector bitmaps libvhdi does not read right (a sector left to "
                     "its parent could read from the child)";
    }
    std::string parent = parentOf(files_.back(), names_.back());
    if (parent.empty()) return "it is a differencing disk that names no parent";
    if (names_.size() > static_cast<size_t>(kMaxParentDepth)) return "its chain of parents does not end";
    std::string why = "its parent " + parent;
    if (platform::statPath(parent).err) return why + " cannot be found";
    containerFormat format = containerFormatOf(parent);
    bool known = format == containerFormat::vhd || format == containerFormat::vhdx;
    if (!known) return why + " is not a VHD or VHDX image";
    if (Error e = openOne(parent)) return why + " cannot be read: " + *e;
  }
  return std::nullopt;
}

const char* diskTypeName(libvhdi_file_t* f) {
  uint32_t type = 0;
  libvhdi_file_get_disk_type(f, &type, nullptr);
  switch (type) {
    case LIBVHDI_DISK_TYPE_FIXED: return "fixed";
    case LIBVHDI_DISK_TYPE_DYNAMIC: return "dynamic";
    case LIBVHDI_DISK_TYPE_DIFFERENTIAL: return "differencing";
  }
  return "unknown type";
}

std::string describe(libvhdi_file_t* f, const std::vector<std::string>& names) {
  int fileType = 0;
  uint32_t bytesPerSector = 0;
  libvhdi_file_get_file_type(f, &fileType, nullptr);
  libvhdi_file_get_bytes_per_sector(f, &bytesPerSector, nullptr);
  std::string text = formatString("%s image (%s), %s", fileType == LIBVHDI_FILE_TYPE_VHDX ? "VHDX" : "VHD",
                                  diskTypeName(f), names.front().c_str());
  for (size_t i = 1; i < names.size(); i++) text += (i == 1 ? ", on parent " : ", on ") + names[i];
  return text + formatString(", %u bytes per sector", bytesPerSector);
}

}  // namespace

std::unique_ptr<inputFile> openVhdiImage(const std::string& path, Error* err) {
  auto first = std::make_unique<vhdiChain>();
  Error e = first->open(path);
  size64_t size = 0;
  libvhdi_error_t* error = nullptr;
  if (!e && libvhdi_file_get_media_size(first->top(), &size, &error) != 1) e = takeError(error);
  if (e) {
    *err = "cannot read " + path + " as a disk: " + *e;
    return nullptr;
  }
  imageFacts facts{static_cast<int64_t>(size), describe(first->top(), first->names()), first->names(),
                   readsBySector(first->top())};
  handleOpener more = [path](Error* openErr) -> std::unique_ptr<imageHandle> {
    auto h = std::make_unique<vhdiChain>();
    if (Error e = h->open(path)) {
      *openErr = e;
      return nullptr;
    }
    return h;
  };
  return makePooledImage(path, std::move(facts), std::move(first), std::move(more));
}
