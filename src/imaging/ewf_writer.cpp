#include "imaging/ewf_writer.h"

#include <libewf.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/file_sync.h"
#include "base/freed_memory.h"
#include "base/file_system.h"
#include "base/folders.h"
#include "base/output_files.h"
#include "base/path_names.h"
#include "base/strings.h"
#include "imaging/ewf_chunks.h"
#include "imaging/ewf_create.h"
#include "imaging/image_names.h"
#include "outputs/output_set.h"

namespace {

constexpr size_t kMd5Size = 16;
constexpr size_t kSha1Size = 20;

// libewf's message of an error, which it frees: the system's reason where
// a call of the system failed under it, else what the outermost call says.
std::string takeError(libewf_error_t*& error) {
  if (!error) return "unknown error";
  std::vector<char> text(4096);
  int n = libewf_error_backtrace_sprint(error, text.data(), text.size());
  libewf_error_free(&error);
  std::string all = n > 0 ? std::string(text.data()) : std::string("unknown error");
  const std::string withError = "with error: ";
  size_t at = all.find(withError);
  std::string reason;
  if (at != std::string::npos) {
    reason = all.substr(at + withError.size());
    reason = reason.substr(0, reason.find('\n'));
  } else {
    while (!all.empty() && all.back() == '\n') all.pop_back();
    size_t lastLine = all.find_last_of('\n');
    reason = lastLine == std::string::npos ? all : all.substr(lastLine + 1);
  }
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\r')) {
    reason.pop_back();
  }
  return reason;
}

int8_t levelOf(imageCompression c) {
  switch (c) {
    case imageCompression::fast:
      return LIBEWF_COMPRESSION_FAST;
    case imageCompression::best:
      return LIBEWF_COMPRESSION_BEST;
    case imageCompression::none:
      break;
  }
  return LIBEWF_COMPRESSION_NONE;
}

std::string finalElement(const std::string& path) {
  size_t at = path.find_last_of(platform::backslashSeparates() ? "/\\" : "/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string inFolder(const std::string& folder, const std::string& element) {
  return folder + (platform::backslashSeparates() ? "\\" : "/") + element;
}

class ewfWriter : public imageWriter {
 public:
  ewfWriter(std::string target, imageFiles& files, int64_t segmentsAtMost)
      : target_(std::move(target)),
        folder_(partialName(target_)),
        files_(files),
        segmentsAtMost_(segmentsAtMost) {}

  ~ewfWriter() override {
    chunks_.reset();
    if (handle_) {
      libewf_handle_close(handle_, nullptr);
      libewf_handle_free(&handle_, nullptr);
    }
    if (!folderMade_) return;
    // Unfinished: nothing of it is published. Finished: the folder is
    // empty once the set has published its files.
    if (!finished_) {
      for (int64_t n = 1; platform::nameExists(staged(n)); n++) platform::removeName(staged(n));
    }
    platform::removeFolder(folder_);
  }

  Error open(const imageTarget& chosen, const imageParams& params) {
    // libewf keeps whole sectors: the bytes of a last part sector would be
    // lost without a word.
    bytesPerSector_ = params.bytesPerSector;
    if (params.mediaSize != kImageSizeUnknown) {
      if (Error err = wholeSectors(params.mediaSize)) return err;
    }
    if (Error err = platform::makeFolder(folder_)) {
      if (!platform::nameExists(folder_)) return err;
      return formatString("%s; a folder of that name is left by a run that did not finish (or another run is "
                          "writing %s): remove it to write the image.",
                          err->c_str(), target_.c_str());
    }
    folderMade_ = true;
    libewf_error_t* error = nullptr;
    if (libewf_handle_initialize(&handle_, &error) != 1) return failed("create", error);
    if (ewfCreate(handle_, stagedBase(), &error) != 1) return failed("create", error);
    if (libewf_handle_set_format(handle_, LIBEWF_FORMAT_ENCASE6, &error) != 1 ||
        libewf_handle_set_bytes_per_sector(handle_, static_cast<uint32_t>(params.bytesPerSector), &error) != 1 ||
        // Of standard input the size is not known: libewf records it at the end.
        (params.mediaSize != kImageSizeUnknown &&
         libewf_handle_set_media_size(handle_, static_cast<size64_t>(params.mediaSize), &error) != 1) ||
        libewf_handle_set_compression_values(handle_, levelOf(chosen.compression), 0, &error) != 1 ||
        libewf_handle_set_media_type(handle_, params.physical ? LIBEWF_MEDIA_TYPE_FIXED : LIBEWF_MEDIA_TYPE_REMOVABLE,
                                     &error) != 1 ||
        libewf_handle_set_media_flags(handle_, params.physical ? LIBEWF_MEDIA_FLAG_PHYSICAL : 0, &error) != 1) {
      return failed("set up", error);
    }
    if (chosen.split > 0 &&
        libewf_handle_set_maximum_segment_size(handle_, static_cast<size64_t>(chosen.split), &error) != 1) {
      return failed("set the segment size of", error);
    }
    mediaSize_ = params.mediaSize;
    if (Error err = setHeader(params.header)) return err;
    return startCompressors(params.compressors);
  }

  Error WriteAt(int64_t offset, std::span<const uint8_t> bytes) override {
    if (offset != written_) {
      return formatString("write %s: an EWF image is written in order: bytes at %lld came where %lld was next",
                          target_.c_str(), static_cast<long long>(offset), static_cast<long long>(written_));
    }
    if (mediaSize_ != kImageSizeUnknown && offset + static_cast<int64_t>(bytes.size()) > mediaSize_) {
      return formatString("write %s: bytes past the end of the image of %lld bytes", target_.c_str(),
                          static_cast<long long>(mediaSize_));
    }
    libewf_error_t* error = nullptr;
    if (chunks_) {
      if (chunks_->Write(bytes, &error) != 1) return writeFailed(error);
    } else if (libewf_handle_write_buffer(handle_, bytes.data(), bytes.size(), &error) !=
               static_cast<ssize_t>(bytes.size())) {
      return writeFailed(error);
    }
    written_ += static_cast<int64_t>(bytes.size());
    return std::nullopt;
  }

  Error RecordUnreadable(int64_t firstSector, int64_t sectors) override {
    if (Error err = flushChunks()) return err;
    libewf_error_t* error = nullptr;
    if (libewf_handle_append_acquiry_error(handle_, static_cast<uint64_t>(firstSector),
                                           static_cast<uint64_t>(sectors), &error) != 1) {
      return failed("record the unreadable sectors in", error);
    }
    return std::nullopt;
  }

  Error StoreDigests(const std::vector<storedDigest>& digests) override {
    // The digests of the whole source come once it has ended.
    if (Error err = flushChunks(true)) return err;
    for (const storedDigest& d : digests) {
      libewf_error_t* error = nullptr;
      std::vector<uint8_t> hash = d.hash;
      int ok = 1;
      if (d.name == "md5" && hash.size() == kMd5Size) {
        ok = libewf_handle_set_md5_hash(handle_, hash.data(), hash.size(), &error);
      } else if (d.name == "sha1" && hash.size() == kSha1Size) {
        ok = libewf_handle_set_sha1_hash(handle_, hash.data(), hash.size(), &error);
      }
      if (ok != 1) return failed("store the digests in", error);
    }
    return std::nullopt;
  }

  Error Finish() override {
    libewf_error_t* error = nullptr;
    if (mediaSize_ == kImageSizeUnknown) {
      if (Error err = wholeSectors(written_)) return err;
    } else if (written_ != mediaSize_) {
      return formatString("write %s: %lld of its %lld bytes were written", target_.c_str(),
                          static_cast<long long>(written_), static_cast<long long>(mediaSize_));
    }
    if (Error err = flushChunks(true)) return err;
    if (libewf_handle_write_finalize(handle_, &error) < 0) return writeFailed(error);
    if (libewf_handle_close(handle_, &error) != 0) return writeFailed(error);
    libewf_handle_free(&handle_, nullptr);
    int64_t made = madeSoFar();
    if (made > segmentsAtMost_) {
      return formatString("write %s: libewf made %lld segment files, more than the %lld checked before reading",
                          target_.c_str(), static_cast<long long>(made), static_cast<long long>(segmentsAtMost_));
    }
    for (int64_t n = 1; n <= made; n++) {
      if (Error err = platform::syncFile(staged(n))) return err;
    }
    for (int64_t n = 1; n <= made; n++) {
      if (Error err = files_.Adopt(ewfSegmentName(target_, n), staged(n))) return err;
    }
    made_ = made;
    finished_ = true;
    return std::nullopt;
  }

  std::vector<std::string> Files() const override {
    std::vector<std::string> names;
    int64_t made = madeSoFar();
    for (int64_t n = 1; n <= made; n++) names.push_back(ewfSegmentName(target_, n));
    return names;
  }

  std::vector<std::string> WorkingFiles() const override {
    std::vector<std::string> names;
    int64_t made = madeSoFar();
    for (int64_t n = 1; n <= made; n++) names.push_back(staged(n));
    return names;
  }

 private:
  // libewf keeps whole sectors: the bytes of a last part sector would be
  // lost without a word.
  Error wholeSectors(int64_t size) const {
    if (bytesPerSector_ > 0 && size % bytesPerSector_ == 0) return std::nullopt;
    return formatString("cannot write EWF image %s: it holds whole sectors of %lld bytes, and the source's %lld "
                        "bytes are no whole number of them; write a raw image instead.",
                        target_.c_str(), static_cast<long long>(bytesPerSector_), static_cast<long long>(size));
  }

  std::string stagedBase() const {
    std::string element = finalElement(target_);
    return inFolder(folder_, element.substr(0, element.size() - 4));
  }
  std::string staged(int64_t number) const { return inFolder(folder_, finalElement(ewfSegmentName(target_, number))); }

  // The segment files libewf has made so far; once finished, all of them
  // (the set may have published them from the folder since).
  int64_t madeSoFar() const {
    if (finished_) return made_;
    int64_t n = 0;
    while (platform::nameExists(staged(n + 1))) n++;
    return n;
  }

  Error failed(const char* what, libewf_error_t*& error) {
    return formatString("cannot %s EWF image %s: %s", what, target_.c_str(), takeError(error).c_str());
  }

  // The file written last is the one that failed: the highest segment.
  // libewf tells of a short write without the system's reason; one byte
  // more at the file's end, which is not published now, asks the system.
  Error writeFailed(libewf_error_t*& error) {
    std::string failing = staged(std::max<int64_t>(madeSoFar(), 1));
    std::string reason = takeError(error);
    if (Error probe = platform::appendDurably(failing, std::string(1, '\0'))) {
      size_t colon = probe->find(failing + ": ");
      if (colon != std::string::npos) reason = probe->substr(colon + failing.size() + 2);
    }
    return formatString("write %s: %s", failing.c_str(), reason.c_str());
  }

  // Once every byte is given: every chunk written and the compressors
  // gone, the handle this thread's alone again (acquisition errors,
  // digests, the end). A part chunk is written only as the image's last.
  // An image whose size is known only at its end has every byte once the
  // caller says it ended (its digests, its finish).
  Error flushChunks(bool ended = false) {
    if (!chunks_) return std::nullopt;
    bool everyByte = mediaSize_ == kImageSizeUnknown ? ended : written_ == mediaSize_;
    if (!everyByte) return std::nullopt;
    libewf_error_t* error = nullptr;
    int flushed = chunks_->Flush(&error);
    chunks_.reset();
    if (flushed != 1) return writeFailed(error);
    return std::nullopt;
  }

  // Several compressors prepare the chunks; one writes them through
  // write_buffer, which prepares each itself.
  Error startCompressors(int compressors) {
    if (compressors <= 1) return std::nullopt;
    platform::keepFreedMemory();
    libewf_error_t* error = nullptr;
    size32_t chunkSize = 0;
    if (libewf_handle_get_chunk_size(handle_, &chunkSize, &error) != 1) return failed("set up", error);
    chunks_ = std::make_unique<ewfChunks>(handle_, chunkSize, std::min(compressors, kMostCompressors));
    return std::nullopt;
  }

  Error setHeader(const imageHeader& h) {
    const std::pair<const char*, const std::string*> values[] = {
        {"case_number", &h.caseNumber},
        {"evidence_number", &h.evidenceNumber},
        {"examiner_name", &h.examiner},
        {"description", &h.description},
        {"notes", &h.notes},
        {"acquiry_software_version", &h.software},
    };
    for (const auto& [key, value] : values) {
      if (value->empty()) continue;
      libewf_error_t* error = nullptr;
      std::string k = key;
      if (libewf_handle_set_utf8_header_value(handle_, reinterpret_cast<const uint8_t*>(k.data()), k.size(),
                                              reinterpret_cast<const uint8_t*>(value->data()), value->size(),
                                              &error) != 1) {
        return failed("set the header values of", error);
      }
    }
    return std::nullopt;
  }

  std::string target_;
  std::string folder_;
  imageFiles& files_;
  int64_t segmentsAtMost_;
  libewf_handle_t* handle_ = nullptr;
  bool folderMade_ = false;
  bool finished_ = false;
  int64_t made_ = 0;
  int64_t mediaSize_ = 0;
  int64_t bytesPerSector_ = 512;
  int64_t written_ = 0;
  std::unique_ptr<ewfChunks> chunks_;  // with several compressors
};

}  // namespace

std::unique_ptr<imageWriter> openEwfWriter(const std::string& target, const imageTarget& chosen,
                                           const imageParams& params, imageFiles& files, Error* err) {
  // Of an image of standard input each segment file is checked as the
  // run's set adopts it.
  int64_t most = params.mediaSize == kImageSizeUnknown
                     ? INT64_MAX
                     : ewfSegmentsAtMost(params.mediaSize, chosen.split, headerBytes(params.header));
  auto writer = std::make_unique<ewfWriter>(target, files, most);
  *err = writer->open(chosen, params);
  if (*err) return nullptr;
  return writer;
}
