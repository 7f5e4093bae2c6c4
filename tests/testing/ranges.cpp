/*
 * Feeds a channel from a task that holds its own copy of the ranges, so the caller's vector may go
 * first.
 */
#include "testing/ranges.h"

chanPtr<readRange> rangesOf(taskGroup& tasks, std::vector<readRange> ranges) {
  chanPtr<readRange> ch = makeChannel<readRange>();
  tasks.start([ch, ranges] {
    for (const readRange& r : ranges) ch->send(r);
    ch->close();
  });
  return ch;
}
