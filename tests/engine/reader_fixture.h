// The segment reader's test fixture: a fake input read to the end through
// the reader, with the chunks it sent and the progress it reported, shared
// by the tests of its blocks and of its failures.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "engine/reader.h"
#include "testing/fake_input.h"
#include "testing/ranges.h"

constexpr int64_t kBuf = 8;

struct receivedChunk {
  std::vector<uint8_t> bytes;
  bool isLast = false;
  int64_t base = 0;
  const uint8_t* where = nullptr;  // which buffer the view points into
};

// What a chunk must hold: bytes [start, start + length) of the input.
struct expectedChunk {
  int64_t start;
  int64_t length;
  bool isLast;
  int64_t base;
};

inline receivedChunk copyOf(const segmentChunk& c) {
  return {std::vector<uint8_t>(c.data.begin(), c.data.end()), c.isLast, c.baseSegmentStart,
          c.data.data()};
}

// Runs fn on a thread of its own. False if it has not finished within the
// limit: a deadlock then fails the test instead of hanging it.
inline bool finishesWithin(std::chrono::seconds limit, std::function<void()> fn) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([fn = std::move(fn), done] {
    fn();
    done->set_value();
  }).detach();
  return finished.wait_for(limit) == std::future_status::ready;
}

class progressLog {
 public:
  progressFunc callback() {
    return [this](int64_t n) {
      std::lock_guard<std::mutex> lock(mu_);
      counts_.push_back(n);
    };
  }
  std::vector<int64_t> counts() {
    std::lock_guard<std::mutex> lock(mu_);
    return counts_;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mu_);
    counts_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<int64_t> counts_;
};

class SegmentReader : public ::testing::Test {
 protected:
  // Reads to the end; the run's error is left in error.
  std::vector<receivedChunk> readAll(fakeInput& file, const std::vector<readRange>& ranges,
                                     int64_t bufSize = kBuf, int64_t inputSize = kAnySize) {
    firstError errs;
    taskGroup tasks;
    auto out = readFile(tasks, errs, file, bufSize, 1, rangesOf(tasks, ranges), progress.callback(), inputSize);
    EXPECT_EQ(out.size(), 1u);
    std::vector<receivedChunk> got = drain(*out[0]);
    tasks.wait();
    error = errs.error();
    return got;
  }

  std::vector<receivedChunk> drain(channel<segmentChunk>& ch) {
    std::vector<receivedChunk> got;
    while (std::optional<segmentChunk> c = ch.receive()) {
      std::vector<int64_t> counts = progress.counts();
      // The read's progress was reported before its chunk was sent.
      if (counts.size() > got.size()) {
        EXPECT_EQ(counts[got.size()], int64_t(c->data.size()));
      } else {
        ADD_FAILURE() << "chunk " << got.size() << " was sent before its progress report";
      }
      got.push_back(copyOf(*c));
    }
    return got;
  }

  void expectChunks(const std::vector<receivedChunk>& got,
                    const std::vector<expectedChunk>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      SCOPED_TRACE("chunk " + std::to_string(i));
      EXPECT_EQ(got[i].bytes, fakeInput::patternBytes(want[i].start, want[i].length));
      EXPECT_EQ(got[i].isLast, want[i].isLast);
      EXPECT_EQ(got[i].base, want[i].base);
    }
    EXPECT_EQ(progress.counts().size(), want.size()) << "one progress call per chunk";
  }

  progressLog progress;
  Error error;
};
