// What acquire adds to calc's one read: the image written from the same
// chunks as the digests, completed and read back once the hash files are
// on the device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/channel.h"
#include "base/error.h"
#include "base/first_error.h"
#include "base/tasks.h"
#include "engine/chunk_copy.h"
#include "engine/segment.h"
#include "engine/whole_digest.h"

// What the run knows once its hash files are synced and closed.
struct imageEnd {
  std::vector<std::string> hashNames;   // the algorithms, in order
  std::vector<std::string> hashFiles;   // the hash files under their partial names
  std::vector<sectorRun> unreadable;    // the sectors written as zeros
  std::vector<wholeDigest> wholes;      // the whole source's digests
  int jobs = 1;                         // as the source was read: the read-back reads so too
  int64_t sourceSize = 0;               // the bytes read from the source
};

// How the image came out: its files and the read-back's verdict.
struct imageOutcome {
  std::vector<std::string> files;  // the image's files, as published
  bool checked = false;            // read back against the hash files
  int64_t differing = 0;           // segments of the image that differ from the source
  std::string summary;             // the lines for the summary, without a final newline
  std::string logText;             // the verdict in one line, for the case log and the reports
};

struct imageStep {
  // Creates the image's files, before anything is read.
  std::function<Error()> open;
  // Writes bytes of the read to the image at their offset: in order with
  // one job, else from the workers at once.
  byteSink write;
  // Completes the image (unreadable sectors, stored digests, every file
  // on the device) and, unless told not to, reads it back.
  std::function<Error(const imageEnd& end, imageOutcome* outcome)> finish;

  // A resumed acquisition, instead of open: takes over the image's files
  // that the interrupted run left, changing none of them.
  std::function<Error()> takeOver;
  // The identity of each file of the image once opened or taken over, for
  // the seals to record (none: an image a resumed run cannot go on with).
  std::function<std::vector<std::string>()> identities;
  // The names of those files as they are until published, in that order.
  std::function<std::vector<std::string>()> workingNames;
  // After takeOver: the files hold the image's first bytes bytes.
  std::function<Error(int64_t bytes)> holds;
  // After takeOver, once the run knows where it goes on: the image is
  // written over the files taken over (missing ones created), except its
  // first kept bytes, which the kept hash lines cover and which stay as
  // they are.
  std::function<Error(int64_t kept)> resumeFrom;
};
