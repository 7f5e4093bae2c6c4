/*
 * Checks relayAhead from both ends: a sender thread feeds a channel, the test thread drains the
 * channel that relayAhead returns, and the values are compared by count and, in the first test, by
 * order. Each receive loop ends at the empty optional that follows close(), so a sender that never
 * closed would leave the test waiting.
 */
#include "base/relay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

TEST(Relay, PassesEveryValueInOrderThenTheClose) {
  for (size_t capacity : {1, 3, 100}) {
    SCOPED_TRACE(capacity);
    chanPtr<int> in = makeChannel<int>();
    std::thread sender([&] {
      for (int i = 0; i < 50; i++) in->send(i);
      in->close();
    });
    taskGroup tasks;
    chanPtr<int> out = relayAhead(tasks, in, capacity);
    std::vector<int> got;
    while (std::optional<int> v = out->receive()) got.push_back(*v);
    sender.join();
    ASSERT_EQ(got.size(), 50u);
    for (int i = 0; i < 50; i++) EXPECT_EQ(got[i], i);
  }
}

TEST(Relay, LetsTheSenderRunAheadOfTheReceiverUpToItsCapacity) {
  // Nobody receives yet: five sends into a relay of four must still
  // complete (a time limit turns a blocked sender into a failure).
  chanPtr<int> in = makeChannel<int>();
  taskGroup tasks;
  chanPtr<int> out = relayAhead(tasks, in, 4);
  std::promise<void> fiveSent;
  std::future<void> ahead = fiveSent.get_future();
  std::thread sender([&] {
    for (int i = 0; i < 20; i++) {
      in->send(i);
      // Runs once, after the fifth send has returned; a second set_value on the same promise would
      // throw.
      if (i == 4) fiveSent.set_value();
    }
    in->close();
  });
  EXPECT_EQ(ahead.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  std::vector<int> got;
  while (std::optional<int> v = out->receive()) got.push_back(*v);
  sender.join();
  EXPECT_EQ(got.size(), 20u);
}

}  // namespace
