// Requests to stop the run from outside: Ctrl-C, SIGINT and SIGTERM (the
// console control events on Windows). The platform's handler only counts
// the request (platform::catchInterruption); the pipelines see it at their
// next block and end the run as with an error whose text is kInterrupted.
#pragma once

inline constexpr const char* kInterrupted = "interrupted";

// Counts one request; returns the count so far. Safe in a signal handler.
int requestInterruption();
bool interruptionRequested();

// Tests only: forgets the requests made so far.
void clearInterruptionForTesting();
