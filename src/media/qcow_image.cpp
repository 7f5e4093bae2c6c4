#include "media/qcow_image.h"

#include <algorithm>
#include <vector>

#include "base/file_system.h"
#include "base/strings.h"
#include "media/container_signature.h"
#include "media/libyal_names.h"
#include "media/parent_paths.h"
#include "media/pooled_image.h"

namespace {

constexpr int64_t kSmallestCluster = 512;

std::string takeError(libqcow_error_t*& error) {
  if (!error) return "unknown error";
  std::vector<char> text(65536);
  int n = libqcow_error_backtrace_sprint(error, text.data(), text.size());
  libqcow_error_free(&error);
  return errorCause(n > 0 ? text.data() : "");
}

Error refuseEncrypted(libqcow_file_t* f) {
  uint32_t method = LIBQCOW_ENCRYPTION_METHOD_NONE;
  libqcow_error_t* error = nullptr;
  if (libqcow_file_get_encryption_method(f, &method, &error) != 1) return takeError(error);
  if (method == LIBQCOW_ENCRYPTION_METHOD_NONE) return std::nullopt;
  const char* name = method == LIBQCOW_ENCRYPTION_METHOD_LUKS ? "LUKS" : "AES-CBC";
  return std::string("it is encrypted (") + name + "), and quarnel takes no key to read it";
}

// The backing file that f names, as the child's folder resolves it.
std::string backingFileOf(libqcow_file_t* f, const std::string& path) {
  size_t size = 0;
  if (libqcow_file_get_utf8_backing_filename_size(f, &size, nullptr) != 1 || size == 0) return {};
  std::vector<uint8_t> name(size + 1, 0);
  if (libqcow_file_get_utf8_backing_filename(f, name.data(), size, nullptr) != 1) return {};
  std::string recorded(reinterpret_cast<const char*>(name.data()));
  return recorded.empty() ? recorded : parentPath(path, recorded);
}

// An image and its backing files, each open, each the parent of the one
// before: a read of the first falls through to the others where it holds
// no cluster.
class qcowChain : public imageHandle {
 public:
  ~qcowChain() override {
    for (libqcow_file_t*& f : files_) {
      libqcow_file_close(f, nullptr);
      libqcow_file_free(&f, nullptr);
    }
  }
  Error open(const std::string& path);
  Error readAt(int64_t offset, std::span<uint8_t> buffer, int64_t* got) override {
    libqcow_error_t* error = nullptr;
    // libqcow reads a request that starts in a cluster the image lacks
    // wholly from its backing file, also the clusters after it that the
    // image holds: over a backing file, no read crosses a cluster of the
    // smallest size the format allows.
    size_t size = buffer.size();
    if (files_.size() > 1) size = std::min<size_t>(size, kSmallestCluster - static_cast<size_t>(offset % kSmallestCluster));
    ssize_t n = libqcow_file_read_buffer_at_offset(files_.front(), buffer.data(), size, offset, &error);
    if (n < 0) return takeError(error);
    *got = n;
    return std::nullopt;
  }
  libqcow_file_t* top() const { return files_.front(); }
  const std::vector<std::string>& names() const { return names_; }

 private:
  Error openOne(const std::string& path);

  std::vector<libqcow_file_t*> files_;
  std::vector<std::string> names_;
};

Error qcowChain::openOne(const std::string& path) {
  libqcow_error_t* error = nullptr;
  libqcow_file_t* f = nullptr;
  if (libqcow_file_initialize(&f, &error) != 1) return takeError(error);
  files_.push_back(f);
  if (qcowOpen(f, path, &error) != 1) return takeError(error);
  if (Error e = refuseEncrypted(f)) return e;
  if (files_.size() > 1 && libqcow_file_set_parent_file(files_[files_.size() - 2], f, &error) != 1) {
    return takeError(error);
  }
  names_.push_back(path);
  return std::nullopt;
}

Error qcowChain::open(const std::string& path) {
  if (Error e = openOne(path)) return e;
  for (std::string parent = backingFileOf(top(), path); !parent.empty();
       parent = backingFileOf(files_.back(), parent)) {
    if (names_.size() > static_cast<size_t>(kMaxParentDepth)) return "its chain of backing files does not end";
    std::string why = "its backing file " + parent;
    if (platform::statPath(parent).err) return why + " cannot be found";
    if (containerFormatOf(parent) != containerFormat::qcow) {
      return why + " is not a QCOW image, and quarnel reads only QCOW backing files";
    }
    if (Error e = openOne(parent)) return why + " cannot be read: " + *e;
  }
  return std::nullopt;
}

std::string describe(libqcow_file_t* f, const std::vector<std::string>& names) {
  uint32_t version = 0;
  libqcow_file_get_format_version(f, &version, nullptr);
  std::string text = version >= 2 ? formatString("QCOW2 image (version %u), %s", version, names.front().c_str())
                                  : formatString("QCOW image (version %u), %s", version, names.front().c_str());
  for (size_t i = 1; i < names.size(); i++) text += (i == 1 ? ", on backing file " : ", on ") + names[i];
  return text;
}

}  // namespace

std::unique_ptr<inputFile> openQcowImage(const std::string& path, Error* err) {
  auto first = std::make_unique<qcowChain>();
  Error e = first->open(path);
  size64_t size = 0;
  libqcow_error_t* error = nullptr;
  if (!e && libqcow_file_get_media_size(first->top(), &size, &error) != 1) e = takeError(error);
  if (e) {
    *err = "cannot read " + path + " as a disk: " + *e;
    return nullptr;
  }
  imageFacts facts{static_cast<int64_t>(size), describe(first->top(), first->names()), first->names()};
  handleOpener more = [path](Error* openErr) -> std::unique_ptr<imageHandle> {
    auto h = std::make_unique<qcowChain>();
    if (Error e = h->open(path)) {
      *openErr = e;
      return nullptr;
    }
    return h;
  };
  return makePooledImage(path, std::move(facts), std::move(first), std::move(more));
}
