// Reference digests for tests: one-shot digests from the platform's crypto
// library (OpenSSL on Linux, libgcrypt on Windows), computed apart from the
// program's incremental digest engines, so that a test compares the engines
// with a source of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Digest of bytes under md5, sha1, sha224, sha256, sha384 or sha512; throws
// std::runtime_error for any other name.
std::vector<uint8_t> referenceDigest(const std::string& algorithm, std::span<const uint8_t> bytes);

// Digest of count zero bytes, without holding them all in memory.
std::vector<uint8_t> referenceDigestOfZeros(const std::string& algorithm, int64_t count);
