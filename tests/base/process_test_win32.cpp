#include "base/process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/interruption.h"

namespace {

// Ctrl-C and Ctrl-Break, and also closing the console window, logging off
// and shutting down, only request an interruption, so that the run ends by
// itself as interrupted, with its log record; other events are not ours.
TEST(ConsoleEvents, EveryStopEventRequestsAnInterruption) {
  for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    SCOPED_TRACE(event);
    clearInterruptionForTesting();
    EXPECT_TRUE(platform::consoleEventForTesting(event, 0));
    EXPECT_TRUE(interruptionRequested());
  }
  clearInterruptionForTesting();
  EXPECT_FALSE(platform::consoleEventForTesting(99, 0));
  EXPECT_FALSE(interruptionRequested());
}

}  // namespace
