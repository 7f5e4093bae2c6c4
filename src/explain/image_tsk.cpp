#include "explain/image_tsk.h"

#include <span>

extern "C" void tsk_deinit_lock(tsk_lock_t* lock);  // exported, declared in an internal header

// The library hands its own struct back to the callbacks; it comes first so
// that a pointer to it is a pointer to the whole.
struct tskImage::callbackInfo {
  TSK_IMG_INFO img;
  inputFile* input;
};

namespace {

ssize_t readImage(TSK_IMG_INFO* img, TSK_OFF_T offset, char* buf, size_t len) {
  inputFile* input = reinterpret_cast<tskImage::callbackInfo*>(img)->input;
  readResult r = input->ReadAt(offset, std::span<uint8_t>(reinterpret_cast<uint8_t*>(buf), len));
  if (r.err) {
    tsk_error_reset();
    tsk_error_set_errno(TSK_ERR_IMG_READ);
    tsk_error_set_errstr("%s", r.err->c_str());
    return -1;
  }
  return static_cast<ssize_t>(r.n);
}

// The memory is the tskImage's; only the lock is the library's.
void closeImage(TSK_IMG_INFO* img) { tsk_deinit_lock(&img->cache_lock); }

void describeImage(TSK_IMG_INFO*, FILE*) {}

}  // namespace

tskImage::tskImage(inputFile& input, int64_t size) : info_(std::make_unique<callbackInfo>()) {
  info_->input = &input;
  tsk_img_open_external(&info_->img, size, 512, readImage, closeImage, describeImage);
}

tskImage::~tskImage() { tsk_img_close(&info_->img); }

TSK_IMG_INFO* tskImage::info() { return &info_->img; }

std::string takeTskError() {
  const char* text = tsk_error_get();
  std::string s = text ? text : "unknown error";
  tsk_error_reset();
  return s;
}
