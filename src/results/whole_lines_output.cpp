/*
 * Forwards each write while counting accepted bytes, so that a failure can cut back to whole_.
 */
#include "results/whole_lines_output.h"

writeResult wholeLinesOutput::Write(std::span<const uint8_t> bytes) {
  writeResult r = out_.Write(bytes);
  written_ += r.n;
  if (!r.err) return r;
  if (Error cut = out_.Truncate(whole_)) {
    *r.err += "; " + *cut;
  } else {
    written_ = whole_;
  }
  return r;
}
