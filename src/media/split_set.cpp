#include "media/split_set.h"

#include <algorithm>

#include "base/file_system.h"
#include "base/strings.h"
#include "media/split_names.h"

namespace {

// Names after a missing part that are looked at: a set with any of them
// has a gap.
constexpr int kNamesAfterGap = 8;

struct part {
  std::unique_ptr<inputFile> file;
  int64_t start = 0;  // offset of its first byte in the set
  int64_t size = 0;   // its size when the set was opened
  int64_t position = 0;  // where its own Read stands
};

class splitSet : public inputFile {
 public:
  explicit splitSet(std::vector<part> parts) : parts_(std::move(parts)) {}

  const std::string& Name() const override { return parts_.front().file->Name(); }
  Error Close() override;
  readResult Read(std::span<uint8_t> buffer) override;
  readResult ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
  seekResult Seek(int64_t offset, seekFrom whence) override;
  statResult Stat() override;
  std::string Describe() override {
    return formatString("split raw image of %zu part%s, %s to %s", parts_.size(), parts_.size() == 1 ? "" : "s",
                        Name().c_str(), parts_.back().file->Name().c_str());
  }
  std::vector<std::string> SourceFiles() override {
    std::vector<std::string> names;
    for (const part& p : parts_) names.push_back(p.file->Name());
    return names;
  }

 private:
  size_t partAt(int64_t offset) const;
  int64_t room(size_t i, int64_t offset, size_t wanted) const;
  readResult readPart(size_t i, int64_t offset, std::span<uint8_t> into, bool positioned);
  readResult readSet(int64_t offset, std::span<uint8_t> buffer, bool positioned);
  readResult partFailed(size_t i, int64_t delivered, const readResult& r) const;
  int64_t end() const { return parts_.back().start + parts_.back().size; }

  std::vector<part> parts_;
  int64_t position_ = 0;
};

Error splitSet::Close() {
  Error first;
  for (part& p : parts_) {
    Error err = p.file->Close();
    if (!first) first = err;
  }
  return first;
}

// The part that holds offset; past the end, the last part (it may have grown).
size_t splitSet::partAt(int64_t offset) const {
  auto after = std::upper_bound(parts_.begin(), parts_.end(), offset,
                                [](int64_t at, const part& p) { return at < p.start; });
  return static_cast<size_t>(after - parts_.begin()) - 1;
}

// Bytes of the buffer that part i may fill from offset: the last part reads
// on to its end, whatever it has become.
int64_t splitSet::room(size_t i, int64_t offset, size_t wanted) const {
  if (i + 1 == parts_.size()) return static_cast<int64_t>(wanted);
  return std::min(static_cast<int64_t>(wanted), parts_[i].start + parts_[i].size - offset);
}

readResult splitSet::readPart(size_t i, int64_t offset, std::span<uint8_t> into, bool positioned) {
  part& p = parts_[i];
  int64_t local = offset - p.start;
  if (positioned) return p.file->ReadAt(local, into);
  if (p.position != local) {
    seekResult s = p.file->Seek(local, seekFrom::start);
    if (s.err) return readResult{0, false, s.err};
    p.position = local;
  }
  readResult r = p.file->Read(into);
  p.position += r.n;
  return r;
}

// A part's failure is the set's, named after the set with the part in its
// reason; a bad sector of a part stays unreadable, at the set's offset.
readResult splitSet::partFailed(size_t i, int64_t delivered, const readResult& r) const {
  std::string prefix = "read " + parts_[i].file->Name() + ": ";
  std::string reason = r.err->compare(0, prefix.size(), prefix) == 0 ? r.err->substr(prefix.size()) : *r.err;
  readResult failed{delivered, false, "read " + Name() + ": part " + parts_[i].file->Name() + ": " + reason};
  failed.unreadable = r.unreadable;
  return failed;
}

// Reads part after part until the buffer is full. A part other than the
// last that ends before the size it had at the start is a failure: its
// bytes are missing from the middle of the image.
readResult splitSet::readSet(int64_t offset, std::span<uint8_t> buffer, bool positioned) {
  readResult total;
  while (static_cast<size_t>(total.n) < buffer.size()) {
    int64_t at = offset + total.n;
    size_t i = partAt(at);
    std::span<uint8_t> into = buffer.subspan(static_cast<size_t>(total.n));
    into = into.first(static_cast<size_t>(room(i, at, into.size())));
    readResult r = readPart(i, at, into, positioned);
    total.n += r.n;
    if (r.err) return partFailed(i, total.n, r);
    bool last = i + 1 == parts_.size();
    if (last && (r.eof || r.n < static_cast<int64_t>(into.size()))) return readResult{total.n, r.eof || positioned, {}};
    if (!last && r.n < static_cast<int64_t>(into.size()) && (r.eof || positioned)) {
      return readResult{total.n, false,
                        formatString("read %s: part %s ended at byte %lld, before its size at the start",
                                     Name().c_str(), parts_[i].file->Name().c_str(),
                                     static_cast<long long>(at - parts_[i].start + r.n))};
    }
  }
  return total;
}

readResult splitSet::Read(std::span<uint8_t> buffer) {
  readResult r = readSet(position_, buffer, false);
  position_ += r.n;
  return r;
}

readResult splitSet::ReadAt(int64_t offset, std::span<uint8_t> buffer) { return readSet(offset, buffer, true); }

seekResult splitSet::Seek(int64_t offset, seekFrom whence) {
  int64_t base = whence == seekFrom::start ? 0 : whence == seekFrom::current ? position_ : end();
  if (base + offset < 0) return seekResult{0, "seek " + Name() + ": Invalid argument"};
  position_ = base + offset;
  return seekResult{position_, {}};
}

// The sum of what the parts say now, so that a part that changed size
// shows as a changed image.
statResult splitSet::Stat() {
  statResult total;
  for (size_t i = 0; i < parts_.size(); i++) {
    statResult st = parts_[i].file->Stat();
    if (st.err) return st;
    if (i == 0) total.status.id = st.status.id;
    total.status.size += st.status.size;
  }
  return total;
}

Error openPart(const std::string& name, std::vector<std::unique_ptr<inputFile>>& parts) {
  Error err;
  std::unique_ptr<inputFile> f = platform::openInput(name, &err);
  if (!err) parts.push_back(std::move(f));
  return err;
}

// The part after at, of the names that may follow it the one that exists;
// none at the end of the set. Two that both exist leave the order unknown.
Error findNext(const std::string& setName, const splitPartName& at, std::optional<splitPartName>* next) {
  next->reset();
  for (const splitPartName& name : splitPartsAfter(at)) {
    if (platform::statPath(name.path()).err) continue;
    if (*next) {
      return formatString("split image %s is ambiguous: both %s and %s follow %s", setName.c_str(),
                          (*next)->path().c_str(), name.path().c_str(), at.path().c_str());
    }
    *next = name;
  }
  return std::nullopt;
}

// The names that may follow any of names.
std::vector<splitPartName> namesAfter(const std::vector<splitPartName>& names) {
  std::vector<splitPartName> after;
  for (const splitPartName& name : names) {
    for (const splitPartName& next : splitPartsAfter(name)) after.push_back(next);
  }
  return after;
}

// After the last part found, none of the next few names may exist, in any
// of the sequences the set may go on in.
Error refuseGap(const std::string& setName, const splitPartName& last) {
  for (const splitPartName& missing : splitPartsAfter(last)) {
    std::vector<splitPartName> names{missing};
    for (int i = 0; i < kNamesAfterGap; i++) {
      names = namesAfter(names);
      for (const splitPartName& name : names) {
        if (platform::statPath(name.path()).err) continue;
        return formatString("split image %s has a gap: part %s is missing, but %s exists", setName.c_str(),
                            missing.path().c_str(), name.path().c_str());
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<inputFile> joinParts(std::vector<std::unique_ptr<inputFile>> parts, Error* err) {
  std::vector<part> joined;
  std::string setName = parts.front()->Name();
  int64_t start = 0;
  for (std::unique_ptr<inputFile>& f : parts) {
    statResult st = f->Stat();
    if (st.err) *err = st.err;
    else if (st.status.isDir) *err = "part " + f->Name() + " of split image " + setName + " is a directory";
    else if (st.status.size == 0) *err = "part " + f->Name() + " of split image " + setName + " is empty";
    if (*err) return nullptr;
    joined.push_back(part{std::move(f), start, st.status.size, 0});
    start += st.status.size;
  }
  return std::make_unique<splitSet>(std::move(joined));
}

std::unique_ptr<inputFile> openSplitSet(std::unique_ptr<inputFile> first, const splitPartName& firstName,
                                        Error* err) {
  std::string setName = first->Name();
  std::vector<std::unique_ptr<inputFile>> parts;
  parts.push_back(std::move(first));
  splitPartName at = firstName;
  for (;;) {
    std::optional<splitPartName> next;
    *err = findNext(setName, at, &next);
    if (*err || !next) break;
    *err = openPart(next->path(), parts);
    if (*err) break;
    at = *next;
  }
  if (!*err) *err = refuseGap(setName, at);
  if (*err) {
    for (std::unique_ptr<inputFile>& f : parts) f->Close();
    return nullptr;
  }
  return joinParts(std::move(parts), err);
}
