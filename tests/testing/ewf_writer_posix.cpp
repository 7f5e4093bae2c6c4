#include "testing/ewf_writer.h"

#include <libewf.h>

namespace {

std::string failed(const char* what, libewf_error_t* error) {
  char text[2048] = {};
  if (error) {
    libewf_error_backtrace_sprint(error, text, sizeof text);
    libewf_error_free(&error);
  }
  return std::string(what) + ": " + text;
}

std::string writeWith(libewf_handle_t* h, const ewfWrite& w) {
  libewf_error_t* error = nullptr;
  std::string target = w.target;
  char* names[] = {target.data()};
  if (libewf_handle_open(h, names, 1, LIBEWF_OPEN_WRITE, &error) != 1) return failed("open", error);
  if (libewf_handle_set_format(h, LIBEWF_FORMAT_ENCASE6, &error) != 1) return failed("format", error);
  if (libewf_handle_set_media_size(h, w.bytes.size(), &error) != 1) return failed("media size", error);
  if (libewf_handle_set_maximum_segment_size(h, static_cast<size64_t>(w.segmentSize), &error) != 1) {
    return failed("segment size", error);
  }
  if (libewf_handle_set_segment_file_set_identifier(h, w.setIdentifier.data(), w.setIdentifier.size(), &error) !=
      1) {
    return failed("set identifier", error);
  }
  if (libewf_handle_write_buffer(h, w.bytes.data(), w.bytes.size(), &error) != static_cast<ssize_t>(w.bytes.size())) {
    return failed("write", error);
  }
  std::vector<uint8_t> md5 = w.storedMd5;
  if (libewf_handle_set_md5_hash(h, md5.data(), md5.size(), &error) != 1) return failed("md5", error);
  if (libewf_handle_write_finalize(h, &error) < 0) return failed("finalize", error);
  if (libewf_handle_close(h, &error) != 0) return failed("close", error);
  return "";
}

}  // namespace

std::string writeEwf(const ewfWrite& w) {
  libewf_handle_t* h = nullptr;
  libewf_error_t* error = nullptr;
  if (libewf_handle_initialize(&h, &error) != 1) return failed("initialize", error);
  std::string err = writeWith(h, w);
  libewf_handle_free(&h, nullptr);
  return err;
}
