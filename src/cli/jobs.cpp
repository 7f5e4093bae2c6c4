#include "cli/jobs.h"

#include <algorithm>
#include "base/cores.h"
#include "base/strings.h"

Error jobsValue::Set(const std::string& text) {
  if (lowerCase(text) == "auto") {
    jobs_ = kAutoJobs;
    return std::nullopt;
  }
  int value = 0;
  bool digits = !text.empty() && text.size() <= 3;
  for (size_t i = 0; digits && i < text.size(); ++i) {
    digits = text[i] >= '0' && text[i] <= '9';
    value = value * 10 + (text[i] - '0');
  }
  if (!digits || value > kMaxJobs) {
    return formatString("invalid jobs %s: auto or a whole number from 0 to %d is expected", text.c_str(),
                        kMaxJobs);
  }
  jobs_ = value;
  return std::nullopt;
}

jobsChoice chooseJobs(int requested, bool whole, const std::function<storageAnswer()>& storage, int cores) {
  if (requested == 0) return {0, cores, "--jobs 0: one per core", false, "", ""};
  if (requested != kAutoJobs) return {requested, requested, "--jobs " + std::to_string(requested), false, "", ""};
  if (whole) return {1, 1, "auto: --whole reads the image once, in order", true, "", ""};
  storageAnswer answer = storage();
  if (!answer.seekFree && answer.measure && cores > 1) {
    return {kMeasuredJobs, cores, "auto: " + answer.why + ", to be measured", true, answer.where, answer.why};
  }
  int jobs = answer.seekFree ? cores : 1;
  return {jobs, jobs, "auto: " + answer.why, true, "", ""};
}

storageAnswer storageOfFiles(const std::vector<std::string>& paths,
                             const std::function<storageAnswer(const std::string&)>& ask) {
  std::vector<std::string> whys;
  std::optional<storageAnswer> toMeasure;
  for (const std::string& path : paths) {
    storageAnswer answer = ask(path);
    if (!answer.seekFree && !answer.measure) return answer;
    if (!answer.seekFree) {
      if (!toMeasure) toMeasure = answer;
      continue;
    }
    if (std::find(whys.begin(), whys.end(), answer.why) == whys.end()) whys.push_back(answer.why);
  }
  if (toMeasure) return *toMeasure;
  if (whys.empty()) return storageNotKnown("no file to ask");
  return {true, joinStrings(whys, ", ")};
}

storageAnswer cachedStorage(const storageAnswer& told, const std::function<bool()>& wholeCached) {
  if (told.seekFree || !wholeCached()) return told;
  return {true, "in the page cache, over " + told.why};
}

int coreCount() { return platform::usableCores(); }
