// The progress line as text: counters, bar, percentage and time element,
// fitted to a width. Pure functions of their arguments, so that what the
// console shows can be checked without a console or a clock.
#pragma once

#include <cstdint>
#include <string>

// Widest line drawn, whatever the console's width.
constexpr int kMaxLineWidth = 120;

// The width to draw at from the console's columns: one column less (the
// cursor must not wrap), at most kMaxLineWidth; 0 when there is no console.
int lineWidth(int consoleColumns);

// A byte count as "1024 B", "1.00 KB", ... "3.00 TB" (powers of 1024).
std::string byteForm(int64_t count);

// Whole seconds as "0s", "59s", "1m0s", "1h1m1s", "-12s".
std::string durationForm(int64_t seconds);

// The estimate of time left: beyond 24 hours, whole days come first
// ("1d1h1m1s"); up to 24 hours it is the duration form.
std::string timeLeftForm(int64_t seconds);

// Seconds left at the pace so far: elapsedNs spent on processed bytes, of
// total. processed must be above 0. Negative once processed exceeds total.
int64_t timeLeftSeconds(int64_t elapsedNs, int64_t processed, int64_t total);

// The line for count of total at width W (0: no bar, no padding).
// timeElement is the text after the percentage, empty for none. At a width
// too narrow for counters, percentage and time the line is cut to W: the
// time goes first, then the percentage, then the counters' end.
std::string progressLine(int64_t count, int64_t total, int width,
                         const std::string& timeElement);

// A rate as "85.30 MB/s" (byteForm per second) of bytes over elapsedNs;
// empty before the first byte or when no time has passed.
std::string rateForm(int64_t bytes, int64_t elapsedNs);

// acquire's line: the bytes read and the bytes written to the image side
// by side, each with its rate over elapsedNs. With a total (the source's
// size) the bar and the percentage of the bytes read follow, as in
// progressLine; with none (a total below 0: standard input, whose size is
// known at its end) neither, and timeElement is the time so far. At a
// width too narrow the time goes first, then the percentage, then the
// counters' end.
std::string acquireLine(int64_t read, int64_t written, int64_t total, int64_t elapsedNs, int width,
                        const std::string& timeElement);
