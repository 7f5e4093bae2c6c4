// How far libewf lets chunk compression run on several threads: writes
// SOURCE as the EWF image BASE.E01 with fast compression, either through
// libewf_handle_write_buffer on one thread ("serial"), or with the chunks of
// each batch prepared (compressed, checksummed) by libewf_handle_prepare_
// write_chunk on THREADS threads at once and then written in order by
// libewf_handle_write_chunk on one. No digest on either side. A probe for
// the design of a parallel EWF writer, not a part of the program.
// Usage: ewf_parallel_chunks SOURCE BASE serial|THREADS
#include <libewf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kChunk = 64 * 512;
constexpr size_t kBatch = 512;  // chunks read, then prepared, then written

struct chunk {
  std::vector<uint8_t> raw = std::vector<uint8_t>(kChunk + 4);
  std::vector<uint8_t> packed = std::vector<uint8_t>(2 * kChunk);
  size_t size = 0;
  size_t packedSize = 0;
  ssize_t prepared = 0;
  int8_t compressed = 0;
  uint32_t checksum = 0;
  int8_t writeChecksum = 0;
};

int fail(const char* what, libewf_error_t* error) {
  std::fprintf(stderr, "%s failed\n", what);
  if (error) libewf_error_backtrace_fprint(error, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE BASE serial|THREADS\n", argv[0]);
    return 2;
  }
  FILE* in = std::fopen(argv[1], "rb");
  if (!in) return 1;
  std::fseek(in, 0, SEEK_END);
  long long size = std::ftell(in);
  std::fseek(in, 0, SEEK_SET);
  bool serial = std::strcmp(argv[3], "serial") == 0;
  int threads = serial ? 1 : std::atoi(argv[3]);

  libewf_handle_t* handle = nullptr;
  libewf_error_t* error = nullptr;
  char* names[] = {argv[2]};
  if (libewf_handle_initialize(&handle, &error) != 1 ||
      libewf_handle_open(handle, names, 1, LIBEWF_OPEN_WRITE, &error) != 1 ||
      libewf_handle_set_format(handle, LIBEWF_FORMAT_ENCASE6, &error) != 1 ||
      libewf_handle_set_media_size(handle, static_cast<size64_t>(size), &error) != 1 ||
      libewf_handle_set_compression_values(handle, LIBEWF_COMPRESSION_FAST, 0, &error) != 1) {
    return fail("set up", error);
  }
  std::vector<chunk> batch(kBatch);
  for (;;) {
    size_t got = 0;
    while (got < kBatch) {
      batch[got].size = std::fread(batch[got].raw.data(), 1, kChunk, in);
      if (batch[got].size == 0) break;
      got++;
    }
    if (got == 0) break;
    if (serial) {
      for (size_t i = 0; i < got; i++) {
        if (libewf_handle_write_buffer(handle, batch[i].raw.data(), batch[i].size, &error) !=
            static_cast<ssize_t>(batch[i].size)) {
          return fail("write_buffer", error);
        }
      }
      continue;
    }
    std::vector<std::thread> pool;
    std::vector<int> bad(threads, 0);
    for (int t = 0; t < threads; t++) {
      pool.emplace_back([&, t] {
        for (size_t i = static_cast<size_t>(t); i < got; i += static_cast<size_t>(threads)) {
          chunk& c = batch[i];
          c.packedSize = c.packed.size();
          c.prepared = libewf_handle_prepare_write_chunk(handle, c.raw.data(), c.size, c.packed.data(), &c.packedSize,
                                                         &c.compressed, &c.checksum, &c.writeChecksum, nullptr);
          if (c.prepared < 0) bad[t] = 1;
        }
      });
    }
    for (std::thread& t : pool) t.join();
    for (int b : bad) {
      if (b) return fail("prepare_write_chunk", nullptr);
    }
    for (size_t i = 0; i < got; i++) {
      chunk& c = batch[i];
      const uint8_t* data = c.compressed ? c.packed.data() : c.raw.data();
      size_t n = c.compressed ? c.packedSize : static_cast<size_t>(c.prepared);
      if (libewf_handle_write_chunk(handle, data, n, c.size, c.compressed, c.raw.data() + c.size, c.checksum,
                                    c.writeChecksum, &error) < 0) {
        return fail("write_chunk", error);
      }
    }
  }
  std::fclose(in);
  if (libewf_handle_write_finalize(handle, &error) < 0 || libewf_handle_close(handle, &error) != 0) {
    return fail("finalize", error);
  }
  libewf_handle_free(&handle, nullptr);
  return 0;
}
