/*
 * Turns the text of a job count into a checked number; refused text leaves the earlier count in
 * place.
 */
#include "cli/jobs.h"

#include "base/strings.h"

Error jobsValue::Set(const std::string& text) {
  int value = 0;
  // At most three characters keep value far from overflow: "007" gives 7, "1000" is refused.
  bool digits = !text.empty() && text.size() <= 3;
  for (size_t i = 0; digits && i < text.size(); ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    value = value * 10 + (text[i] - '0');
  }
  if (!digits || value > kMaxJobs) {
    return formatString("invalid jobs %s: a whole number from 0 to %d is expected", text.c_str(),
                        kMaxJobs);
  }
  jobs_ = value;
  return std::nullopt;
}
