#include "testing/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

scratchDir::scratchDir(const std::string& base) {
  std::mt19937_64 rng(std::random_device{}());
  fs::path parent = base.empty() ? fs::temp_directory_path() : fs::path(base);
  for (int attempt = 0; attempt < 100; attempt++) {
    fs::path p = parent / ("quarnel-test-" + std::to_string(rng() % 1000000000));
    // create_directory returns false when the directory already exists, so a name collision leads
    // to another random name; other errors, such as a missing parent, throw at once.
    if (fs::create_directory(p)) {
      path_ = p.string();
      return;
    }
  }
  throw std::runtime_error("no fresh scratch directory");
}

std::string sparseFileBase() {
  std::error_code ec;
  // With the error code, a failed lookup yields false instead of an exception, and the empty
  // result selects the temporary directory.
  return fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
}

scratchDir::~scratchDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string scratchDir::absolute(const std::string& name) const { return (fs::path(path_) / name).string(); }

std::string scratchDir::write(const std::string& name, const std::string& content) const {
  fs::path p = fs::path(path_) / name;
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the content is written out before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return absolute(name);
}

std::string scratchDir::read(const std::string& name) const {
  // In one piece: the sanitizer trees read images of MiB many times.
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

bool scratchDir::exists(const std::string& name) const {
  // symlink_status does not follow links, so a dangling link still exists here, whereas isDir
  // follows them.
  return fs::exists(fs::symlink_status(fs::path(path_) / name));
}

bool scratchDir::isDir(const std::string& name) const { return fs::is_directory(fs::path(path_) / name); }

void scratchDir::makeDir(const std::string& name) const { fs::create_directories(fs::path(path_) / name); }

void scratchDir::symlink(const std::string& target, const std::string& name) const {
  fs::create_symlink(target, fs::path(path_) / name);
}

void scratchDir::resize(const std::string& name, int64_t size) const {
  fs::path p = fs::path(path_) / name;
  // resize_file needs an existing file; an existing one is not reopened, as that would truncate
  // it.
  if (!fs::exists(p)) std::ofstream(p, std::ios::binary).flush();
  fs::resize_file(p, static_cast<uintmax_t>(size));
}

void scratchDir::patch(const std::string& name, int64_t offset, const std::string& bytes) const {
  // Opening for both in and out keeps the existing content and fails if the file is missing. The
  // later seek and write then do nothing, and the check below reports it.
  std::fstream f(fs::path(path_) / name, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("patch failed: " + name);
}

std::vector<std::string> scratchDir::entries() const {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(path_)) {
    names.push_back(fs::relative(e.path(), path_).string());
  }
  // Directory iteration order is unspecified, so sorting makes results comparable.
  std::sort(names.begin(), names.end());
  return names;
}
