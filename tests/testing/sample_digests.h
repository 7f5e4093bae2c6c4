// Expected results for tests: one-shot digests of byte ranges
// from the platform's crypto library (testing/reference_digest.h),
// independent of the program's incremental engines, and the lines a segment
// hash file must hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Deterministic pseudo-random bytes.
std::string sampleBytes(size_t size, uint32_t seed = 1);

// Lowercase hex of a digest, apart from the program's own hex encoder.
std::string toHex(const std::vector<uint8_t>& digest);

// Lowercase hex digest of data under md5, sha1, ... sha512.
std::string hexDigest(const std::string& algorithm, const std::string& data);

// Lowercase hex digest of count zero bytes.
std::string hexDigestOfZeros(const std::string& algorithm, int64_t count);

// The expected segment hash file of data cut into segmentSize segments.
std::string expectedHashFile(const std::string& algorithm, const std::string& data,
                             int64_t segmentSize);
