#include "progress/progress.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/console.h"
#include "progress/progress_line.h"

namespace {

const char kPercentageMessage[] =
    "Progress percentage is different from 100 due to overlapping or lack of segments in "
    "hashes file (different data size was expected to be processed).\n";

constexpr int64_t kNanosPerSecond = 1000000000;

// One display per command run. The count is the only value shared between
// the reader's task (adding), the redraw task and the finishing task.
class progressDisplay {
 public:
  // A resumed acquisition's image holds the bytes done before it began.
  progressDisplay(int64_t total, progressEnv env, int64_t done, bool acquire = false)
      : total_(total), done_(done), acquire_(acquire), env_(std::move(env)), count_(done), written_(done) {}
  ~progressDisplay() { stopRedraw(); }

  // Cheap: one atomic add after the first call.
  void progress(int64_t n) {
    if (!started_) start();
    count_.fetch_add(n, std::memory_order_relaxed);
  }

  void written(int64_t n) { written_.fetch_add(n, std::memory_order_relaxed); }

  void finish(const std::string& finishStr);

 private:
  void start();
  void drawRunning(int64_t count);
  void draw(int64_t count, const std::string& timeElement);
  void redrawLoop();
  void stopRedraw();
  int64_t elapsedSeconds();

  const int64_t total_;
  const int64_t done_;  // processed before the run began
  const bool acquire_;  // the line of read and written bytes
  const progressEnv env_;
  std::atomic<int64_t> count_;
  std::atomic<int64_t> written_;
  bool started_ = false;  // only the progress caller touches it before finishing
  int64_t startNs_ = 0;
  int64_t lastDrawn_ = -1;  // the first draw always happens
  int64_t lastWritten_ = 0;
  std::atomic<bool> finished_{false};
  std::mutex mu_;
  std::condition_variable stopSignal_;
  bool stopped_ = false;
  std::thread redraw_;
};

// The first line shows the count before the first block is added: 0 B.
void progressDisplay::start() {
  started_ = true;
  startNs_ = env_.nowNs();
  drawRunning(count_.load());
  redraw_ = std::thread([this] { redrawLoop(); });
}

// The bytes processed since the start are the count less what was done
// before it.
void progressDisplay::drawRunning(int64_t count) {
  lastDrawn_ = count;
  if (count <= done_) return draw(count, "");
  int64_t elapsedNs = env_.nowNs() - startNs_;
  if (total_ == kUnknownTotal) return draw(count, durationForm(elapsedNs / kNanosPerSecond));
  draw(count, timeLeftForm(timeLeftSeconds(elapsedNs, count - done_, total_ - done_)));
}

void progressDisplay::draw(int64_t count, const std::string& timeElement) {
  int width = lineWidth(env_.consoleColumns());
  if (!acquire_) return env_.write("\r" + progressLine(count, total_, width, timeElement));
  int64_t elapsedNs = started_ ? env_.nowNs() - startNs_ : 0;
  // A block may be written before the reader counts it read: no more is
  // shown written than read, so the first line shows 0 B of both.
  int64_t written = std::min(written_.load(), count);
  env_.write("\r" + acquireLine(count, written, total_, elapsedNs, width, timeElement));
}

// Draws under the lock, so that stopping waits for a draw in progress.
void progressDisplay::redrawLoop() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stopSignal_.wait_for(lock, env_.redrawPeriod, [this] { return stopped_; })) {
    int64_t count = count_.load();
    int64_t written = written_.load();
    if (count != lastDrawn_ || written != lastWritten_) {
      lastWritten_ = written;
      drawRunning(count);
    }
  }
}

void progressDisplay::stopRedraw() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
  }
  stopSignal_.notify_all();
  if (redraw_.joinable()) redraw_.join();
}

// A display that never started has no start time: its elapsed time is 0s,
// since no byte was ever read.
int64_t progressDisplay::elapsedSeconds() {
  if (!started_) return 0;
  return (env_.nowNs() - startNs_) / kNanosPerSecond;
}

// The redraw task is stopped first, so the final line is the last one drawn.
void progressDisplay::finish(const std::string& finishStr) {
  if (finished_.exchange(true)) return;
  int64_t count = count_.load();
  bool differs = total_ != kUnknownTotal && count != total_;
  std::string text = differs ? kPercentageMessage + finishStr : finishStr;
  stopRedraw();
  draw(count, durationForm(elapsedSeconds()));
  env_.write("\n");
  env_.write(text + "\n");
}

int64_t steadyNowNs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

}  // namespace

progressCallbacks createProgressWith(int64_t total, progressEnv env, int64_t done) {
  auto display = std::make_shared<progressDisplay>(total, std::move(env), done);
  return {[display](int64_t n) { display->progress(n); },
          [display](const std::string& finishStr) { display->finish(finishStr); }};
}

progressCallbacks createProgress(int64_t total, int64_t done) {
  return createProgressWith(total, {platform::consoleWidth, steadyNowNs, platform::writeStdout}, done);
}

progressCallbacks createSummaryOnly(int64_t total, std::function<void(const std::string& text)> write,
                                    int64_t done) {
  auto count = std::make_shared<std::atomic<int64_t>>(done);
  return {[count](int64_t n) { count->fetch_add(n, std::memory_order_relaxed); },
          [count, total, write = std::move(write)](const std::string& finishStr) {
            bool differs = total != kUnknownTotal && count->load() != total;
            write((differs ? kPercentageMessage + finishStr : finishStr) + "\n");
          }};
}

progressCallbacks getProgress(bool showProgress, int64_t total, int64_t done, bool quiet) {
  if (!showProgress) return {[](int64_t) {}, [](const std::string&) {}};
  if (quiet) return createSummaryOnly(total, platform::writeStdout, done);
  return createProgress(total, done);
}

progressCallbacks createAcquireProgressWith(int64_t total, progressEnv env, int64_t done) {
  auto display = std::make_shared<progressDisplay>(total, std::move(env), done, true);
  return {[display](int64_t n) { display->progress(n); },
          [display](const std::string& finishStr) { display->finish(finishStr); },
          [display](int64_t n) { display->written(n); }};
}

progressCallbacks getAcquireProgress(bool showProgress, int64_t total, int64_t done, bool quiet) {
  if (!showProgress || quiet) return getProgress(showProgress, total, done, quiet);
  return createAcquireProgressWith(total, {platform::consoleWidth, steadyNowNs, platform::writeStdout}, done);
}
