#include "cli/jobs.h"

#include "base/strings.h"

Error jobsValue::Set(const std::string& text) {
  int value = 0;
  bool digits = !text.empty() && text.size() <= 3;
  for (char c : text) {
    digits = digits && c >= '0' && c <= '9';
    value = value * 10 + (c - '0');
  }
  if (!digits || value > kMaxJobs) {
    return formatString("invalid jobs %s: a whole number from 0 to %d is expected", text.c_str(),
                        kMaxJobs);
  }
  jobs_ = value;
  return std::nullopt;
}
