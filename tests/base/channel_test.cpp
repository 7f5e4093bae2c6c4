#include "base/channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <vector>

#include "base/tasks.h"

namespace {

// A value that notes when a thread other than its sender moves it, as
// receive() does when it takes the value out of the channel.
struct marked {
  std::atomic<bool>* taken;
  std::thread::id sender = std::this_thread::get_id();
  marked(std::atomic<bool>* t) : taken(t) {}
  // sender travels with the value, so moves made on the sending thread do not count as taking.
  marked(marked&& o) noexcept : taken(o.taken), sender(o.sender) {
    if (std::this_thread::get_id() != sender) *taken = true;
  }
};

TEST(Channel, SendCompletesOnlyWhenReceiverTakesTheValue) {
  auto ch = makeChannel<marked>();
  std::atomic<bool> taken{false};
  bool takenWhenSendReturned = false;
  std::thread sender([&] {
    ch->send(marked(&taken));
    takenWhenSendReturned = taken.load();
  });
  EXPECT_TRUE(ch->receive().has_value());
  sender.join();
  EXPECT_TRUE(takenWhenSendReturned) << "send returned before the receiver took the value";
}

TEST(Channel, ReceiverDrainsInOrderThenSeesClose) {
  auto ch = makeChannel<int>();
  std::thread sender([&] {
    for (int i = 0; i < 100; i++) ch->send(i);
    ch->close();
  });
  std::vector<int> got;
  while (auto v = ch->receive()) got.push_back(*v);
  sender.join();
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; i++) EXPECT_EQ(got[i], i);
  EXPECT_EQ(ch->receive(), std::nullopt) << "a drained closed channel stays closed";
}

TEST(Channel, CloseBeforeAnyValueEndsReceiverAtOnce) {
  auto ch = makeChannel<int>();
  ch->close();
  EXPECT_EQ(ch->receive(), std::nullopt);
}

TEST(Channel, ValueSentBeforeCloseIsStillDelivered) {
  auto ch = makeChannel<std::string>(1);
  ch->send("last");
  ch->close();
  EXPECT_EQ(ch->receive(), "last");
  EXPECT_EQ(ch->receive(), std::nullopt);
}

TEST(Channel, BufferedSenderRunsAheadUpToTheCapacity) {
  auto ch = makeChannel<int>(4);
  for (int i = 0; i < 4; i++) ch->send(i);  // nobody receives: must not block
  std::thread sender([&] {
    ch->send(4);  // waits for room
    ch->close();
  });
  std::vector<int> got;
  while (auto v = ch->receive()) got.push_back(*v);
  sender.join();
  EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(Channel, TryReceiveTakesOnlyWhatIsHeldNow) {
  auto ch = makeChannel<int>(2);
  EXPECT_EQ(ch->tryReceive(), std::nullopt) << "an empty channel must not wait";
  ch->send(7);
  EXPECT_EQ(ch->tryReceive(), 7);
  EXPECT_EQ(ch->tryReceive(), std::nullopt);
  ch->send(8);
  ch->close();
  EXPECT_EQ(ch->tryReceive(), 8) << "a closed channel still gives what it holds";
  EXPECT_EQ(ch->receive(), std::nullopt);
}

// The tasks are held until the waiter is known to be waiting.
TEST(WaitGroup, WaitReturnsWhenEveryTaskIsDone) {
  waitGroup wg;
  std::atomic<int> finished{0};
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  wg.add(3);
  taskGroup tasks;
  for (int i = 0; i < 3; i++) {
    tasks.start([&, released] {
      released.wait();
      finished++;
      wg.done();
    });
  }
  std::future<void> waited = std::async(std::launch::async, [&] { wg.wait(); });
  EXPECT_EQ(waited.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "no task is done yet";
  go.set_value();
  waited.get();
  EXPECT_EQ(finished.load(), 3);
}

}  // namespace
