// A fresh temporary directory for a test, removed with everything in it when
// the object goes. Names are relative to the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class scratchDir {
 public:
  // base: the directory to make it in; empty, the system's temporary one.
  explicit scratchDir(const std::string& base = "");
  ~scratchDir();
  scratchDir(const scratchDir&) = delete;
  scratchDir& operator=(const scratchDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the directory.
  std::string absolute(const std::string& name) const;

  // Writes a file, creating parent directories; returns its path.
  std::string write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  bool isDir(const std::string& name) const;
  void makeDir(const std::string& name) const;
  void symlink(const std::string& target, const std::string& name) const;
  // Sets the size of a file, creating it; new bytes are zeros, sparse where
  // the file system allows.
  void resize(const std::string& name, int64_t size) const;
  // Overwrites bytes of an existing file at offset.
  void patch(const std::string& name, int64_t offset, const std::string& bytes) const;
  // Every file and directory below the directory, relative, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// A base for scratch directories that hold large sparse files: a memory
// file system, whose holes read as zeros without a disk's cost (/dev/shm),
// where there is one; else empty, the temporary directory.
std::string sparseFileBase();
