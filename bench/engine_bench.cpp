// Throughput of the segment reader with one and two segment hashers against
// a plain loop that reads 2 MiB blocks and updates one EVP digest in the same
// thread, over a 1 GiB file in the page cache (made once under /tmp).
// Run with --benchmark_repetitions=N: the machine is shared, so compare
// medians rather than single runs.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "base/fatal.h"
#include "base/file_system.h"
#include "engine/hash_registry.h"
#include "engine/hasher.h"
#include "engine/reader.h"

namespace {

constexpr int64_t kFileSize = int64_t(1) << 30;
const std::string kFilePath = "/tmp/quarnel-engine-bench-1g.img";

std::unique_ptr<inputFile> openInput() {
  Error err;
  std::unique_ptr<inputFile> file = platform::openRead(kFilePath, &err);
  checkErr(err);
  return file;
}

void writeBenchFile() {
  Error err;
  std::unique_ptr<outputFile> out = platform::create(kFilePath, &err);
  checkErr(err);
  std::vector<uint8_t> block(static_cast<size_t>(kReadBlockSize));
  uint64_t x = 0x9E3779B97F4A7C15ull;
  for (int64_t written = 0; written < kFileSize; written += kReadBlockSize) {
    for (uint8_t& b : block) b = static_cast<uint8_t>((x = x * 6364136223846793005ull + 1) >> 56);
    checkErr(out->Write(block).err);
  }
  checkErr(out->Close());
}

// Makes the file once and reads it through, so every run finds it cached.
void prepareBenchFile() {
  static bool ready = false;
  if (ready) return;
  statResult st = platform::statPath(kFilePath);
  if (st.err || st.status.size != kFileSize) writeBenchFile();
  std::unique_ptr<inputFile> file = openInput();
  std::vector<uint8_t> block(static_cast<size_t>(kReadBlockSize));
  while (file->Read(block).n > 0) {
  }
  ready = true;
}

const EVP_MD* evpByName(const std::string& name) {
  return EVP_get_digestbyname(name == "sha1" ? "SHA1" : name.c_str());
}

// Read and update in one thread: the reference the pipeline is held to.
void BM_PlainLoop(benchmark::State& state, std::string name) {
  prepareBenchFile();
  std::vector<uint8_t> block(static_cast<size_t>(kReadBlockSize));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    std::unique_ptr<inputFile> file = openInput();
    EVP_DigestInit_ex(ctx, evpByName(name), nullptr);
    for (readResult r = file->Read(block); r.n > 0; r = file->Read(block)) {
      EVP_DigestUpdate(ctx, block.data(), static_cast<size_t>(r.n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    EVP_DigestFinal_ex(ctx, digest, nullptr);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(ctx);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

std::vector<segment> drain(chanPtr<segment> ch) {
  std::vector<segment> got;
  while (std::optional<segment> s = ch->receive()) got.push_back(std::move(*s));
  return got;
}

// readFile and one calculateHash per name over the file as one segment, as
// calc runs them, with a progress callback that counts like the display's.
void runPipeline(const std::vector<std::string>& names) {
  std::unique_ptr<inputFile> file = openInput();
  std::vector<hashContainer> containers;
  if (getHashContainersByNames(names, &containers)) std::abort();  // the names are the bench's own
  std::atomic<int64_t> done{0};
  chanPtr<readRange> ranges = makeChannel<readRange>();
  firstError errs;
  taskGroup tasks;
  auto chunks = readFile(tasks, errs, *file, kReadBlockSize, static_cast<int>(names.size()), ranges,
                         [&done](int64_t n) { done.fetch_add(n, std::memory_order_relaxed); });
  std::vector<chanPtr<segment>> outs;
  for (size_t i = 0; i < containers.size(); i++) outs.push_back(calculateHash(tasks, errs, containers[i], chunks[i]));
  std::thread producer([ranges] {
    ranges->send({0, kFileSize});
    ranges->close();
  });
  std::vector<std::thread> others;
  for (size_t i = 1; i < outs.size(); i++) others.emplace_back([out = outs[i]] { drain(out); });
  benchmark::DoNotOptimize(drain(outs[0]));
  for (std::thread& t : others) t.join();
  producer.join();
  tasks.wait();
  if (done.load() != kFileSize) fatal("the pipeline did not read the whole file");
}

void BM_Pipeline(benchmark::State& state, std::vector<std::string> names) {
  prepareBenchFile();
  for (auto _ : state) runPipeline(names);
  state.SetBytesProcessed(state.iterations() * kFileSize);
}

#define QUARNEL_BENCH_OPTIONS ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0)

BENCHMARK_CAPTURE(BM_PlainLoop, md5, std::string("md5")) QUARNEL_BENCH_OPTIONS;
BENCHMARK_CAPTURE(BM_PlainLoop, sha1, std::string("sha1")) QUARNEL_BENCH_OPTIONS;
BENCHMARK_CAPTURE(BM_PlainLoop, sha256, std::string("sha256")) QUARNEL_BENCH_OPTIONS;
BENCHMARK_CAPTURE(BM_Pipeline, md5, std::vector<std::string>{"md5"}) QUARNEL_BENCH_OPTIONS;
BENCHMARK_CAPTURE(BM_Pipeline, sha1, std::vector<std::string>{"sha1"}) QUARNEL_BENCH_OPTIONS;
BENCHMARK_CAPTURE(BM_Pipeline, sha256, std::vector<std::string>{"sha256"}) QUARNEL_BENCH_OPTIONS;
BENCHMARK_CAPTURE(BM_Pipeline, md5_sha1, std::vector<std::string>{"md5", "sha1"})
QUARNEL_BENCH_OPTIONS;

}  // namespace
