// An EWF image written through libewf: segment files NAME.E01, NAME.E02,
// ... of the split size (libewf's default without one), chunks compressed
// as chosen, the header values, the whole image's MD5 and SHA-1 and the
// sectors that could not be read kept in the container. libewf makes the
// segment files itself, by name: it writes them into a folder of this
// writer's own, created exclusively under the target's partial name
// (NAME.E01.partial), and each is published from there.
#pragma once

#include <memory>
#include <string>

#include "imaging/image_writer.h"

std::unique_ptr<imageWriter> openEwfWriter(const std::string& target, const imageTarget& chosen,
                                           const imageParams& params, imageFiles& files, Error* err);
