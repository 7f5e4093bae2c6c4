// The image writers alone, for timing against the imaging tools: reads
// SOURCE in blocks and writes it to TARGET through the writer that TARGET's
// name chooses; for an EWF image it computes and stores the MD5 too, as
// ewfacquire does.
// Usage: quarnel_image_write SOURCE TARGET [SPLIT_BYTES] [none|fast|best] [COMPRESSORS]
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "imaging/image_names.h"
#include "imaging/image_writer.h"
#include "imaging/output_set_files.h"

namespace {

int fail(const Error& err) {
  std::fprintf(stderr, "%s\n", err ? err->c_str() : "failed");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE TARGET [SPLIT_BYTES] [none|fast|best] [COMPRESSORS]\n", argv[0]);
    return 2;
  }
  std::string target = argv[2];
  int64_t split = argc > 3 ? std::strtoll(argv[3], nullptr, 10) : 0;
  std::optional<imageCompression> compression;
  if (argc > 4) {
    imageCompression c;
    if (Error err = parseCompression(argv[4], &c)) return fail(err);
    compression = c;
  }
  Error err;
  std::unique_ptr<inputFile> source = platform::openInput(argv[1], &err);
  if (err) return fail(err);
  imageParams params;
  if ((err = fileSize(*source, &params.mediaSize))) return fail(err);
  if (argc > 5) params.compressors = std::atoi(argv[5]);
  imageTarget chosen;
  if ((err = chooseTarget(target, split, compression, &chosen))) return fail(err);

  outputSet set;
  outputSetFiles files(set);
  std::vector<std::string> names;
  if ((err = imageNames(target, chosen, params.mediaSize, headerBytes(params.header), &names))) return fail(err);
  files.plan(names);
  if ((err = set.check())) return fail(err);
  std::unique_ptr<imageWriter> writer = openImageWriter(target, chosen, params, files, &err);
  if (err) return fail(err);

  EVP_MD_CTX* md5 = EVP_MD_CTX_new();
  EVP_DigestInit_ex(md5, EVP_md5(), nullptr);
  std::vector<uint8_t> buffer(1 << 20);
  int64_t at = 0;
  for (;;) {
    readResult r = source->Read(buffer);
    if (r.err) return fail(r.err);
    if (chosen.format == imageFormat::ewf) EVP_DigestUpdate(md5, buffer.data(), static_cast<size_t>(r.n));
    if ((err = writer->WriteAt(at, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(r.n))))) {
      return fail(err);
    }
    at += r.n;
    if (r.eof || r.n == 0) break;
  }
  std::vector<uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EVP_DigestFinal_ex(md5, digest.data(), &size);
  EVP_MD_CTX_free(md5);
  digest.resize(size);
  if ((err = writer->StoreDigests({{"md5", digest}}))) return fail(err);
  if ((err = writer->Finish())) return fail(err);
  if ((err = set.publish())) return fail(err);
  return 0;
}
