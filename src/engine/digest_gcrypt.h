// The libgcrypt backend of digestEngine, used by the Windows build. Each
// engine owns one message-digest handle; newDigestEngine (hash_registry.h)
// hands them out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.h"
#include "engine/hash_registry.h"

struct gcry_md_handle;

class gcryptDigest final : public digestEngine {
 public:
  explicit gcryptDigest(int algo);
  ~gcryptDigest() override;
  gcryptDigest(const gcryptDigest&) = delete;
  gcryptDigest& operator=(const gcryptDigest&) = delete;

  Error write(std::span<const uint8_t> data) override;
  // Finalises a copy of the handle, so the running digest goes on.
  Error sum(std::vector<uint8_t>* digest) override;
  void reset() override;

 private:
  int algo_;
  gcry_md_handle* hd_ = nullptr;
  // Set when the library or the handle could not be set up; write reports it.
  Error failed_;
};
