#include "outputs/output_set.h"

#include "base/file_system.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "outputs/publication.h"

namespace {

const char* const kPartialSuffix = ".partial";

// The final element as typed, for the device-name rule.
std::string finalElement(const std::string& path) {
  size_t at = path.size();
  while (at > 0 && path[at - 1] != '/' && !(path[at - 1] == '\\' && platform::backslashSeparates())) --at;
  return platform::withoutDrive(path.substr(at));
}

// Such a name opens the device in every folder: what is written vanishes.
Error refuseDevice(const std::string& path) {
  std::string device = platform::reservedDeviceName(finalElement(path));
  if (device.empty()) return std::nullopt;
  return formatString("output file %s is the device %s on Windows, not a file; choose another name.",
                      path.c_str(), device.c_str());
}

std::string isInput(const std::string& noun, const std::string& path, const std::string& what) {
  return formatString("%s %s is the %s file itself, refusing to overwrite it.", noun.c_str(), path.c_str(),
                      what.c_str());
}

std::string isOutput(const std::string& noun, const std::string& path, const std::string& other) {
  return formatString("%s %s is also %s, refusing to overwrite it.", noun.c_str(), path.c_str(), other.c_str());
}

std::string logIsAlso(const std::string& log, const std::string& other) {
  return formatString("log file %s is also %s, refusing to append to it.", log.c_str(), other.c_str());
}

struct keyed {
  std::string path;
  // The file part is compared with the identities of opened inputs, the whole key with the key of
  // another name.
  platform::nameKey key;
};

Error keyedName(const std::string& path, keyed* k) {
  k->path = path;
  return platform::keyOfName(path, &k->key);
}

// A name in a folder that does not exist fails with the text of opening it.
Error keyedOrUnwritable(const std::string& path, keyed* k) {
  Error err = keyedName(path, k);
  if (!err) return err;
  // Reached only when the key failed; if the probe finds nothing wrong, the key's own error is
  // returned, so the failure is never lost.
  Error open = platform::probeWritable(path);
  return open ? open : err;
}

}  // namespace

std::string partialName(const std::string& name) { return name + kPartialSuffix; }

void outputSet::addInput(const std::string& what, const std::string& path, fileId opened) {
  inputs_.push_back({what, path, opened});
}

size_t outputSet::add(const std::string& noun, const std::string& name) {
  outputs_.push_back({noun, name, nullptr, false, ""});
  return outputs_.size() - 1;
}

Error outputSet::addChecked(const std::string& noun, const std::string& name, size_t* output) {
  size_t added = add(noun, name);
  if (Error err = checkOutput(added)) {
    outputs_.pop_back();
    return err;
  }
  *output = added;
  return std::nullopt;
}

size_t outputSet::addRecord(const std::string& noun, const std::string& name) {
  outputs_.push_back({noun, name, nullptr, false, "", true});
  return outputs_.size() - 1;
}

std::string outputSet::workingName(const output& out) { return out.record ? out.name : partialName(out.name); }

std::vector<std::string> outputSet::namesOf(const output& out) {
  if (out.record) return {out.name};
  return {partialName(out.name), out.name};
}

void outputSet::addLog(const std::string& path) { log_ = path; }

Error outputSet::check() const {
  if (Error err = checkOutputs()) return err;
  return checkLog();
}

Error outputSet::checkOutputs() const {
  for (size_t i = 0; i < outputs_.size(); i++) {
    if (Error err = checkOutput(i)) return err;
  }
  return std::nullopt;
}

// The partial name first: it is the one written while the inputs are read.
Error outputSet::checkOutput(size_t i) const {
  const output& out = outputs_[i];
  for (const std::string& path : namesOf(out)) {
    if (Error err = refuseDevice(path)) return err;
  }
  for (const std::string& path : namesOf(out)) {
    keyed mine;
    if (Error err = keyedName(path, &mine)) {
      Error open = platform::probeWritable(out.name, true);
      return open ? open : err;
    }
    for (const input& in : inputs_) {
      if (mine.key.file.sameAs(in.id)) return isInput(out.noun, path, in.what);
    }
    for (size_t j = 0; j < i; j++) {
      for (const std::string& other : namesOf(outputs_[j])) {
        keyed theirs;
        if (keyedName(other, &theirs) || !platform::sameKey(mine.key, theirs.key)) continue;
        // Both partial names clash because the names given do: those are
        // the names the user knows.
        if (path != out.name && other != outputs_[j].name) return isOutput(out.noun, out.name, outputs_[j].name);
        return isOutput(out.noun, path, other);
      }
    }
  }
  // Last: an input is held open by this run, so on Windows the probe of a
  // name that is an input would fail with a sharing violation, not the
  // clash that explains it.
  return platform::probeWritable(out.name, true);
}

Error outputSet::checkLog() const {
  if (log_.empty()) return std::nullopt;
  if (Error err = refuseDevice(log_)) return err;
  keyed log;
  if (Error err = keyedOrUnwritable(log_, &log)) return err;
  for (const input& in : inputs_) {
    keyed theirs;
    if (log.key.file.sameAs(in.id) || (!keyedName(in.path, &theirs) && platform::sameKey(log.key, theirs.key))) {
      return logIsAlso(log_, in.path);
    }
  }
  for (const output& out : outputs_) {
    for (const std::string& other : namesOf(out)) {
      keyed theirs;
      if (!keyedName(other, &theirs) && platform::sameKey(log.key, theirs.key)) return logIsAlso(log_, other);
    }
  }
  return platform::probeWritable(log_);
}

std::unique_ptr<outputFile> outputSet::create(size_t i, Error* err) {
  output& out = outputs_[i];
  out.held = platform::createHeld(workingName(out), err);
  std::unique_ptr<outputFile> writer = out.held ? out.held->Writer(err) : nullptr;
  if (*err) removeCreated();
  return writer;
}

std::unique_ptr<outputFile> outputSet::takeOver(size_t i, std::unique_ptr<inputFile>* content, Error* err) {
  output& out = outputs_[i];
  out.held = platform::takeOverHeld(workingName(out), content, err);
  out.takenOver = out.held != nullptr;
  std::unique_ptr<outputFile> writer = out.held ? out.held->Writer(err) : nullptr;
  if (*err) removeCreated();
  return writer;
}

void outputSet::adopt(size_t i, const std::string& madeAt) { outputs_[i].madeAt = madeAt; }

fileId outputSet::heldId(size_t i) const { return outputs_[i].held ? outputs_[i].held->Id() : fileId{}; }

// Only files this run created and holds are removed; a file taken over
// holds an earlier run's lines and stays.
void outputSet::removeCreated() {
  for (output& out : outputs_) {
    if (!out.held) continue;
    if (!out.takenOver) platform::removeName(out.held->Name());
    out.held.reset();
  }
}

platform::openedCheck outputSet::logCheck() const {
  // The callback captures this and reads the lists when it is called, so the set must outlive it,
  // and outputs created after logCheck() are seen too.
  return [this](const fileId& id) -> Error {
    for (const input& in : inputs_) {
      if (id.sameAs(in.id)) return logIsAlso(log_, in.path);
    }
    for (const output& out : outputs_) {
      if (out.held && id.sameAs(out.held->Id())) return logIsAlso(log_, out.held->Name());
      platform::nameKey now;
      if (!platform::keyOfName(out.name, &now) && id.sameAs(now.file)) return logIsAlso(log_, out.name);
    }
    return std::nullopt;
  };
}

// The partial files stay held through the renames: no other run can take
// a name over between the last write and the publication. The records go
// last: until every file has its name, the run can still be resumed.
Error outputSet::publish() {
  std::vector<publication> files;
  for (const output& out : outputs_) {
    if (out.held && !out.record) files.push_back({out.held->Name(), out.name});
    if (!out.madeAt.empty()) files.push_back({out.madeAt, out.name});
  }
  Error err = publishAll(files);
  if (err) return err;
  for (output& out : outputs_) {
    std::string name = out.held && out.record ? out.held->Name() : std::string();
    out.held.reset();
    out.madeAt.clear();
    if (!name.empty()) platform::removeName(name);
  }
  return std::nullopt;
}
