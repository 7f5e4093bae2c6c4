// Writing a disk image: one interface, one adapter per format (one raw
// file, a split raw set, an EWF image through libewf), chosen by the
// target's name (target_format.h), as --media reads each of them back.
//
//     imageTarget chosen;                    // chooseTarget(...)
//     auto writer = openImageWriter(target, chosen, params, files, &err);
//     writer->WriteAt(offset, bytes) ...     // the source's bytes
//     writer->RecordUnreadable(...), writer->StoreDigests(...)
//     writer->Finish();                      // then the run publishes
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "imaging/image_files.h"
#include "imaging/target_format.h"

// The case values an EWF image keeps in its header; empty ones are left
// out. Raw images have no place for them.
struct imageHeader {
  std::string caseNumber;
  std::string evidenceNumber;
  std::string examiner;
  std::string description;
  std::string notes;
  std::string software;  // the acquiring program and its version
};

// The size of an image of standard input, known only once the last byte
// has been written: it is then as long as the bytes written in order.
constexpr int64_t kImageSizeUnknown = -1;

struct imageParams {
  int64_t mediaSize = 0;  // or kImageSizeUnknown
  int64_t bytesPerSector = 512;
  // The source is a disk (a device, not a file): an EWF image says it holds
  // a fixed physical disk, else a removable one, not physical.
  bool physical = false;
  imageHeader header;
  // Threads that compress an EWF image's chunks side by side, written in
  // order on the writing thread; with one, each chunk is compressed as it
  // is written. Other formats have nothing to compress. At most
  // kMostCompressors.
  int compressors = 1;
  // Raw and split images: the bytes come from several threads at once, and
  // one thread of the writer's own writes them (write_behind.h).
  bool writeBehind = false;
};

// The most threads that compress an EWF image's chunks: more compress no
// faster than the one writer writes and the one read digests, and each
// holds zlib's state and its chunks' memory (the writer's peak stays
// within about 40 MiB).
constexpr int kMostCompressors = 16;

// The room that header values can take in an EWF segment file.
int64_t headerBytes(const imageHeader& header);

class imageWriter {
 public:
  virtual ~imageWriter() = default;
  // Writes bytes of the image at offset. Raw and split images take them in
  // any order, from several threads at once (not overlapping); an EWF
  // image takes them in order, from one thread. A failure names the file.
  virtual Error WriteAt(int64_t offset, std::span<const uint8_t> bytes) = 0;
  // Sectors of the source that could not be read (the bytes written in
  // their place stand for them): an EWF image keeps them as its
  // acquisition errors; a raw image has no place for them.
  virtual Error RecordUnreadable(int64_t firstSector, int64_t sectors) = 0;
  // The whole image's digests ("md5", "sha1"), which an EWF image stores;
  // others are not kept.
  virtual Error StoreDigests(const std::vector<storedDigest>& digests) = 0;
  // Completes every file and puts it on the device; the files keep their
  // partial names until the run's set publishes them.
  virtual Error Finish() = 0;
  // The names of all the files the image is made of, in order, as they are
  // called once published: those made so far, all of them after Finish.
  virtual std::vector<std::string> Files() const = 0;
  // Where those files are until the set publishes them, in the same order:
  // after Finish, the names to read the image back from.
  virtual std::vector<std::string> WorkingFiles() const = 0;
};

// The writer of the image at target in the chosen format, its files
// created through files. Nothing is written on a failure.
std::unique_ptr<imageWriter> openImageWriter(const std::string& target, const imageTarget& chosen,
                                             const imageParams& params, imageFiles& files, Error* err);
