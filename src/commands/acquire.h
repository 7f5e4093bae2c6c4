// The acquire command: calc's one read of the source, whose chunks are also
// written to a disk image (raw, split or EWF, chosen by the target's name);
// once the image and the hash files are on the device, the image is read
// back and each listed segment set against the source's.
#pragma once

#include <memory>
#include <string>

#include "imaging/image_writer.h"
#include "imaging/output_set_files.h"
#include "run/image_step.h"

struct acquireTarget {
  std::string name;   // as typed: the first file of the image
  imageTarget chosen;
  imageParams params;
  std::shared_ptr<imageFiles> files;  // the run's set, the image's names planned in it
  bool verify = true;                 // read the image back once written
  int readBackJobs = 0;               // jobs of the read-back; 0: as the source was read
};

// The step calc runs with: open creates the image's files, copy writes the
// chunks read, finish completes the image and proves it. With --resume a
// raw or split image's files are taken over instead (imaging/resumed_image.h)
// and written from the first byte the kept hash lines do not cover.
std::shared_ptr<imageStep> acquireStep(acquireTarget target);

// The verdict lines of a read-back (image_check.h) of the image shown as
// name.
std::string imageVerdict(const std::string& name, int64_t differing, const std::vector<sectorRun>& unreadable);
