#include "imaging/resumed_image.h"

#include <algorithm>

#include "base/strings.h"
#include "imaging/split_writer.h"
#include "outputs/output_set.h"

resumedImage::resumedImage(std::vector<std::string> names, int64_t partSize, int64_t mediaSize)
    : names_(std::move(names)), partSize_(std::max<int64_t>(partSize, 1)), mediaSize_(mediaSize) {}

Error resumedImage::takeOver(imageFiles& files) {
  for (const std::string& name : names_) {
    Error err;
    std::unique_ptr<inputFile> content;
    part p;
    p.file = files.TakeOver(name, &content, &err);
    if (err) return err;
    p.there = p.file != nullptr;
    p.workingName = partialName(name);
    if (content) {
      if (Error sized = fileSize(*content, &p.size)) return sized;
    }
    parts_.push_back(std::move(p));
  }
  return std::nullopt;
}

std::vector<std::optional<fileId>> resumedImage::ids(const imageFiles& files) const {
  std::vector<std::optional<fileId>> ids;
  for (size_t i = 0; i < parts_.size(); i++) {
    if (parts_[i].there) {
      ids.push_back(files.Id(names_[i]));
    } else {
      ids.push_back(std::nullopt);
    }
  }
  return ids;
}

Error resumedImage::holds(int64_t bytes) const {
  for (size_t i = 0; i < parts_.size(); i++) {
    int64_t start = static_cast<int64_t>(i) * partSize_;
    int64_t needed = std::min(bytes, std::min(start + partSize_, mediaSize_)) - start;
    if (needed <= 0) return std::nullopt;
    const part& p = parts_[i];
    if (!p.there) {
      return formatString("cannot resume: %s is missing: it holds bytes of the image that the kept hash lines cover",
                          p.workingName.c_str());
    }
    if (p.size < needed) {
      return formatString("cannot resume: %s holds %lld bytes of the image, fewer than the %lld the kept hash lines "
                          "cover: it was cut since it was written",
                          p.workingName.c_str(), static_cast<long long>(p.size), static_cast<long long>(needed));
    }
  }
  return std::nullopt;
}

std::unique_ptr<imageWriter> resumedImage::writer(imageFiles& files, Error* err) {
  *err = std::nullopt;
  std::vector<std::unique_ptr<outputFile>> opened;
  for (size_t i = 0; i < parts_.size(); i++) {
    if (!parts_[i].there) parts_[i].file = files.Create(names_[i], err);
    if (*err) return nullptr;
    parts_[i].there = true;
    opened.push_back(std::move(parts_[i].file));
  }
  return splitWriterOver(names_, std::move(opened), partSize_, mediaSize_, files);
}
