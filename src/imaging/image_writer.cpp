#include "imaging/image_writer.h"

#include "imaging/ewf_writer.h"
#include "imaging/image_names.h"
#include "imaging/raw_writer.h"
#include "imaging/split_writer.h"

// Each value goes into three header sections (one of them in UTF-16) and
// an XML one, with its tag.
int64_t headerBytes(const imageHeader& h) {
  size_t text = h.caseNumber.size() + h.evidenceNumber.size() + h.examiner.size() + h.description.size() +
                h.notes.size() + h.software.size();
  return static_cast<int64_t>(6 * text);
}

std::unique_ptr<imageWriter> openImageWriter(const std::string& target, const imageTarget& chosen,
                                             const imageParams& params, imageFiles& files, Error* err) {
  switch (chosen.format) {
    case imageFormat::ewf:
      return openEwfWriter(target, chosen, params, files, err);
    case imageFormat::split: {
      std::vector<std::string> names;
      *err = imageNames(target, chosen, params.mediaSize, 0, &names);
      if (*err) return nullptr;
      return openSplitWriter(names, chosen.split, params.mediaSize, files, err);
    }
    case imageFormat::raw:
      break;
  }
  return openRawWriter(target, params.mediaSize, files, err);
}
