#include "commands/image_check.h"

#include <algorithm>
#include <memory>

#include "base/file_system.h"
#include "base/first_error.h"
#include "base/strings.h"
#include "base/tasks.h"
#include "commands/compare.h"
#include "commands/hash_file_reader.h"
#include "engine/hash_ranges.h"
#include "engine/hash_registry.h"
#include "media/ewf_image.h"
#include "media/split_set.h"
#include "results/csv_reader.h"
#include "results/segment_line.h"

namespace {

// The comparer writes its diff lines here: the read-back keeps the
// differing ranges, not a file.
class droppedOutput : public outputFile {
 public:
  Error Close() override { return std::nullopt; }
  const std::string& Name() const override { return name_; }
  writeResult Write(std::span<const uint8_t> bytes) override {
    return writeResult{static_cast<int64_t>(bytes.size()), std::nullopt};
  }
  Error Sync() override { return std::nullopt; }
  Error Truncate(int64_t) override { return std::nullopt; }

 private:
  std::string name_ = "image check";
};

std::unique_ptr<inputFile> openImage(const std::vector<std::string>& files, imageFormat format, Error* err) {
  if (files.empty()) {
    *err = "the image has no files to read back";
    return nullptr;
  }
  if (format == imageFormat::ewf) return openEwfImage(files.front(), err);
  std::vector<std::unique_ptr<inputFile>> parts;
  for (const std::string& name : files) {
    parts.push_back(platform::openRead(name, err));
    if (*err) return nullptr;
  }
  return joinParts(std::move(parts), err);
}

// The first line's digest length picks the algorithm, as in verify.
Error algorithmOf(inputFile& hashes, hashContainer* hc) {
  csvReader reader(hashes);
  segmentLine first = readSegmentLine(reader);
  if (first.eof) return "file with segment hashes is invalid";
  if (first.err) return first.err;
  if (Error err = getHashContainerByHash(first.hash, hc)) return err;
  return hashes.Seek(0, seekFrom::start).err;
}

}  // namespace

Error checkImage(const std::vector<std::string>& files, imageFormat format, const std::string& hashFile,
                 int64_t size, int jobs, imageCheck* check) {
  Error err;
  std::unique_ptr<inputFile> image = openImage(files, format, &err);
  if (err) return "read back the image: " + *err;
  int64_t held = 0;
  if (Error e = fileSize(*image, &held)) return "read back the image: " + *e;
  if (held != size) {
    return formatString("read back the image: it holds %lld bytes where the source has %lld",
                        static_cast<long long>(held), static_cast<long long>(size));
  }
  std::unique_ptr<inputFile> hashes = platform::openRead(hashFile, &err);
  if (err) return err;
  hashContainer hc;
  if (Error e = algorithmOf(*hashes, &hc)) return e;
  firstError errs;
  taskGroup tasks;
  // As in verify: parallel workers need the listed segments read ahead.
  size_t ahead = std::max<size_t>(kLineQueue, static_cast<size_t>(2 * rangesAhead(jobs, {hc})));
  auto [ranges, listed] = readHashesFromFile(tasks, errs, *hashes, size, ahead);
  // What the image cannot give back differs from the source: it is read
  // as zeros and its segment counted. Its size was checked above; as in
  // verify, a last range that lists the whole of a part sector is read up
  // to the image's last byte.
  chanPtr<segment> hashed =
      hashRanges(tasks, errs, *image, jobs, {hc}, ranges, nullptr, kAnySize, badSectorPolicy::zero)[0];
  droppedOutput diffs;
  judgedFunc judged = [check](const segment& expected, const segment* computed) {
    check->segments++;
    if (!computed) return;
    bool unreadable = !computed->unreadable.empty();
    if (unreadable || computed->hash != expected.hash) {
      check->differing.push_back({{expected.start, expected.length}, unreadable});
    }
  };
  compareResult r = verifySegments(diffs, hashed, listed, errs, judged);
  tasks.wait();
  image->Close();
  hashes->Close();
  if (Error e = errs.error()) return "read back the image: " + *e;
  if (r.errors > 0) return formatString("read back the image: %lld lines of %s are unusable",
                                        static_cast<long long>(r.errors), hashFile.c_str());
  return std::nullopt;
}
