// A raw or split image that an interrupted acquisition left, continued: its
// parts taken over under their partial names as they are, the identity of
// each one told, and what they hold judged against the bytes the kept hash
// lines cover, before anything is written; the writer then goes on over
// the same files (a missing part created, which only a run that keeps
// nothing meets: a seal names every part).
//
//     resumedImage image(names, partSize, mediaSize);
//     image.takeOver(files);           // changes nothing
//     image.ids(files);                // set against the seal's
//     image.holds(keptBytes);          // every part long enough
//     auto writer = image.writer(files, &err);
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "imaging/image_files.h"
#include "imaging/image_writer.h"

class resumedImage {
 public:
  // The parts named names (image_names.h), each partSize bytes but the
  // last, of an image of mediaSize bytes.
  resumedImage(std::vector<std::string> names, int64_t partSize, int64_t mediaSize);

  // Takes over every part there is; a missing one is left missing.
  Error takeOver(imageFiles& files);
  // The identity of each part, in order; none for a missing one.
  std::vector<std::optional<fileId>> ids(const imageFiles& files) const;
  // The parts hold the image's first bytes bytes: each one that those
  // reach is there, and at least as long as its share of them.
  Error holds(int64_t bytes) const;
  // The writer over the parts taken over, the missing ones created.
  std::unique_ptr<imageWriter> writer(imageFiles& files, Error* err);

 private:
  struct part {
    std::unique_ptr<outputFile> file;  // until the writer has it
    bool there = false;                // taken over, or created by writer()
    std::string workingName;           // where it is until published
    int64_t size = 0;                  // as taken over
  };

  std::vector<std::string> names_;
  int64_t partSize_;
  int64_t mediaSize_;
  std::vector<part> parts_;
};
