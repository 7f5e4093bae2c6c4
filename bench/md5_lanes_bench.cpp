// Throughput of the multi-lane MD5 kernels against the library digest over
// the same bytes: one 2 MiB stream per lane (16 of them for the library),
// fed 256 KiB per lane and call, as a segment hasher feeds its buffers.
// The machine is shared: compare medians of --benchmark_repetitions=N.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/hash_registry.h"
#include "engine/md5_lanes.h"

namespace {

constexpr size_t kStreamSize = 2 << 20;
constexpr size_t kChunkSize = 256 << 10;

const std::vector<uint8_t>& streams() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937_64 random(5);
    std::vector<uint8_t> b(md5Lanes::kMaxLanes * kStreamSize);
    for (uint8_t& x : b) x = static_cast<uint8_t>(random());
    return b;
  }();
  return bytes;
}

std::span<const uint8_t> streamOf(int lane) {
  return std::span(streams()).subspan(lane * kStreamSize, kStreamSize);
}

void BM_LibraryMd5(benchmark::State& state) {
  std::unique_ptr<digestEngine> md5 = newDigestEngine(digestAlgorithm::md5);
  for (auto _ : state) {
    for (int lane = 0; lane < md5Lanes::kMaxLanes; lane++) {
      md5->reset();
      for (size_t at = 0; at < kStreamSize; at += kChunkSize)
        (void)md5->write(streamOf(lane).subspan(at, kChunkSize));
      std::vector<uint8_t> digest;
      benchmark::DoNotOptimize(md5->sum(&digest));
      benchmark::DoNotOptimize(digest);
    }
  }
  state.SetBytesProcessed(state.iterations() * md5Lanes::kMaxLanes * kStreamSize);
}

void BM_Md5Lanes(benchmark::State& state, md5Kernel kernel) {
  if (!md5KernelAvailable(kernel)) return state.SkipWithError("this CPU lacks the kernel");
  md5Lanes md5(kernel);
  std::vector<std::span<const uint8_t>> chunks(md5.lanes());
  for (auto _ : state) {
    for (size_t at = 0; at < kStreamSize; at += kChunkSize) {
      for (int lane = 0; lane < md5.lanes(); lane++) chunks[lane] = streamOf(lane).subspan(at, kChunkSize);
      (void)md5.update(chunks);
    }
    md5Digest digest;
    for (int lane = 0; lane < md5.lanes(); lane++) benchmark::DoNotOptimize(md5.finish(lane, &digest));
  }
  state.SetBytesProcessed(state.iterations() * md5.lanes() * kStreamSize);
}

BENCHMARK(BM_LibraryMd5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Md5Lanes, avx2, md5Kernel::avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Md5Lanes, avx512, md5Kernel::avx512)->Unit(benchmark::kMillisecond);

}  // namespace
