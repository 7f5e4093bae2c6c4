#include "image_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/file_system.h"
#include "imaging/image_names.h"
#include "imaging/output_set_files.h"
#include "media/media.h"
#include "testing/fake_input.h"

std::string sourceBytes(int64_t size) {
  std::vector<uint8_t> v = fakeInput::patternBytes(0, size);
  for (int64_t i = size / 3; i < 2 * size / 3; i++) v[static_cast<size_t>(i)] = 0;
  return std::string(v.begin(), v.end());
}

std::vector<int64_t> pieceOffsets(int64_t size, int64_t piece, writeOrder order) {
  std::vector<int64_t> offsets;
  for (int64_t at = 0; at < size; at += piece) offsets.push_back(at);
  if (order == writeOrder::backward) std::reverse(offsets.begin(), offsets.end());
  if (order == writeOrder::evensThenOdds) {
    std::stable_partition(offsets.begin(), offsets.end(), [piece](int64_t at) { return (at / piece) % 2 == 0; });
  }
  return offsets;
}

Error writeSource(imageWriter& writer, const std::string& source, int64_t piece, writeOrder order) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(source.data());
  int64_t size = static_cast<int64_t>(source.size());
  for (int64_t at : pieceOffsets(size, piece, order)) {
    size_t n = static_cast<size_t>(std::min(piece, size - at));
    if (Error err = writer.WriteAt(at, std::span<const uint8_t>(bytes + at, n))) return err;
  }
  return std::nullopt;
}

writtenImage writeImage(const std::string& target, const imageTarget& chosen, const imageParams& params,
                        const std::string& source, int64_t piece, writeOrder order) {
  writtenImage w;
  outputSet set;
  outputSetFiles files(set);
  std::vector<std::string> names;
  if ((w.err = imageNames(target, chosen, params.mediaSize, headerBytes(params.header), &names))) return w;
  files.plan(names);
  if ((w.err = set.check())) return w;
  std::unique_ptr<imageWriter> writer = openImageWriter(target, chosen, params, files, &w.err);
  if (w.err) return w;
  if ((w.err = writeSource(*writer, source, piece, order))) return w;
  if ((w.err = writer->Finish())) return w;
  w.files = writer->Files();
  w.err = set.publish();
  return w;
}

std::string readDisk(const std::string& path, Error* err) {
  std::unique_ptr<inputFile> f = platform::openInput(path, err);
  if (*err) return "";
  f = openMedia(std::move(f), err);
  if (*err) return "";
  std::string out;
  std::vector<uint8_t> buf(1 << 20);
  for (;;) {
    readResult r = f->Read(buf);
    if (r.err) {
      *err = r.err;
      return out;
    }
    out.append(buf.begin(), buf.begin() + r.n);
    if (r.eof || r.n == 0) return out;
  }
}
