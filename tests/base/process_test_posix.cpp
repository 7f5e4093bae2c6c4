// Interruption requests go to the thread that waits for the tasks: every
// task thread blocks SIGINT and SIGTERM, its starter does not.
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include "base/tasks.h"

namespace {

bool blocks(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

TEST(Process, TaskThreadsLeaveInterruptionToTheirStarter) {
  bool inTask[2] = {false, false};
  bool inNested[2] = {false, false};
  {
    taskGroup tasks;
    tasks.start([&] {
      inTask[0] = blocks(SIGINT);
      inTask[1] = blocks(SIGTERM);
      taskGroup nested;
      nested.start([&] {
        inNested[0] = blocks(SIGINT);
        inNested[1] = blocks(SIGTERM);
      });
    });
  }
  EXPECT_TRUE(inTask[0] && inTask[1]);
  EXPECT_TRUE(inNested[0] && inNested[1]);
  EXPECT_FALSE(blocks(SIGINT) || blocks(SIGTERM)) << "the starter still takes them";
}

}  // namespace
