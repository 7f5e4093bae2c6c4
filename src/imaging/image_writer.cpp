#include "imaging/image_writer.h"

#include "imaging/ewf_writer.h"
#include "imaging/image_names.h"
#include "imaging/raw_writer.h"
#include "imaging/split_writer.h"
#include "imaging/write_behind.h"

// Each value goes into three header sections (one of them in UTF-16) and
// an XML one, with its tag.
int64_t headerBytes(const imageHeader& h) {
  size_t text = h.caseNumber.size() + h.evidenceNumber.size() + h.examiner.size() + h.description.size() +
                h.notes.size() + h.software.size();
  return static_cast<int64_t>(6 * text);
}

namespace {

// What the writer's own thread may have queued: a few of the workers'
// blocks each.
constexpr int64_t kWriteBehindBytes = 8 * 1024 * 1024;

std::unique_ptr<imageWriter> openRawOrSplit(const std::string& target, const imageTarget& chosen,
                                            const imageParams& params, imageFiles& files, Error* err) {
  if (chosen.format == imageFormat::raw) return openRawWriter(target, params.mediaSize, files, err);
  std::vector<std::string> names;
  *err = imageNames(target, chosen, params.mediaSize, 0, &names);
  if (*err) return nullptr;
  return openSplitWriter(names, chosen.split, params.mediaSize, files, err);
}

}  // namespace

std::unique_ptr<imageWriter> openImageWriter(const std::string& target, const imageTarget& chosen,
                                             const imageParams& params, imageFiles& files, Error* err) {
  if (chosen.format == imageFormat::ewf) return openEwfWriter(target, chosen, params, files, err);
  std::unique_ptr<imageWriter> writer = openRawOrSplit(target, chosen, params, files, err);
  if (!writer || !params.writeBehind) return writer;
  return writeBehind(std::move(writer), kWriteBehindBytes);
}
