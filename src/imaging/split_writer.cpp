#include "imaging/split_writer.h"

#include <algorithm>

#include "base/strings.h"
#include "imaging/image_names.h"

namespace {

class splitWriter : public imageWriter {
 public:
  splitWriter(std::vector<std::string> names, std::vector<std::unique_ptr<outputFile>> parts, int64_t partSize,
              int64_t mediaSize, imageFiles& files)
      : names_(std::move(names)), parts_(std::move(parts)), partSize_(partSize), mediaSize_(mediaSize),
        files_(files) {}

  Error WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    int64_t end = offset + static_cast<int64_t>(bytes.size());
    if (mediaSize_ == kImageSizeUnknown && offset >= 0) {
      if (Error err = growTo(end)) return err;
    } else if (offset < 0 || end > mediaSize_) {
      return formatString("write %s: bytes %lld to %lld lie outside the image of %lld bytes", names_[0].c_str(),
                          static_cast<long long>(offset), static_cast<long long>(end),
                          static_cast<long long>(mediaSize_));
    }
    while (!bytes.empty()) {
      size_t part = static_cast<size_t>(offset / partSize_);
      int64_t within = offset - static_cast<int64_t>(part) * partSize_;
      size_t n = static_cast<size_t>(std::min<int64_t>(partSize_ - within, static_cast<int64_t>(bytes.size())));
      writeResult r = parts_[part]->WriteAt(within, bytes.first(n));
      if (r.err) return r.err;
      offset += static_cast<int64_t>(n);
      bytes = bytes.subspan(n);
    }
    return std::nullopt;
  }

  Error RecordUnreadable(int64_t, int64_t) override { return std::nullopt; }
  Error StoreDigests(const std::vector<storedDigest>&) override { return std::nullopt; }

  // Each part gets its full size even where no byte was written at its
  // end (a sparse tail), then goes to the device.
  Error Finish() override {
    int64_t mediaSize = mediaSize_ == kImageSizeUnknown ? end_ : mediaSize_;
    for (size_t i = 0; i < parts_.size(); i++) {
      int64_t size = std::min(partSize_, mediaSize - static_cast<int64_t>(i) * partSize_);
      if (Error err = parts_[i]->Truncate(size)) return err;
      if (Error err = parts_[i]->Sync()) return err;
      if (Error err = parts_[i]->Close()) return err;
    }
    return std::nullopt;
  }

  std::vector<std::string> Files() const override { return names_; }
  std::vector<std::string> WorkingFiles() const override {
    std::vector<std::string> names;
    for (const std::unique_ptr<outputFile>& part : parts_) names.push_back(part->Name());
    return names;
  }

 private:
  // An image whose size is known only at its end (written in order, from
  // one thread): each part is created when the first byte for it comes, so
  // the set ends with the part that holds the last byte.
  Error growTo(int64_t end) {
    end_ = std::max(end_, end);
    int64_t needed = end_ == 0 ? 1 : (end_ - 1) / partSize_ + 1;
    while (static_cast<int64_t>(parts_.size()) < needed) {
      std::vector<std::string> names;
      if (Error err = splitPartNames(names_.front(), static_cast<int64_t>(parts_.size()) + 1, &names)) return err;
      Error err;
      parts_.push_back(files_.Create(names.back(), &err));
      if (err) {
        parts_.pop_back();
        return err;
      }
      names_.push_back(names.back());
    }
    return std::nullopt;
  }

  std::vector<std::string> names_;
  std::vector<std::unique_ptr<outputFile>> parts_;
  int64_t partSize_;
  int64_t mediaSize_;
  imageFiles& files_;
  int64_t end_ = 0;  // with an unknown size: the end of the bytes written
};

}  // namespace

std::unique_ptr<imageWriter> openSplitWriter(const std::vector<std::string>& names, int64_t partSize,
                                             int64_t mediaSize, imageFiles& files, Error* err) {
  std::vector<std::unique_ptr<outputFile>> parts;
  for (const std::string& name : names) {
    parts.push_back(files.Create(name, err));
    if (*err) return nullptr;
  }
  *err = std::nullopt;
  return splitWriterOver(names, std::move(parts), partSize, mediaSize, files);
}

std::unique_ptr<imageWriter> splitWriterOver(const std::vector<std::string>& names,
                                             std::vector<std::unique_ptr<outputFile>> parts, int64_t partSize,
                                             int64_t mediaSize, imageFiles& files) {
  return std::make_unique<splitWriter>(names, std::move(parts), partSize, mediaSize, files);
}
