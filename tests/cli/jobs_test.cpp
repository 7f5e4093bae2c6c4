#include "cli/jobs.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TEST(JobsValue, AcceptsWholeNumbersFromZeroToTheLimit) {
  const std::pair<const char*, int> good[] = {{"0", 0}, {"1", 1}, {"7", 7}, {"016", 16}, {"256", 256}};
  for (const auto& [text, jobs] : good) {
    SCOPED_TRACE(text);
    jobsValue v;
    EXPECT_EQ(v.Set(text), std::nullopt);
    EXPECT_EQ(v.jobs(), jobs);
  }
}

TEST(JobsValue, AutoIsTheDefaultAndTakesAnyLetterCase) {
  jobsValue v;
  EXPECT_EQ(v.jobs(), kAutoJobs);
  EXPECT_EQ(v.String(), "auto");
  ASSERT_EQ(v.Set("4"), std::nullopt);
  for (const char* text : {"auto", "AUTO", "Auto"}) {
    EXPECT_EQ(v.Set(text), std::nullopt) << text;
    EXPECT_EQ(v.jobs(), kAutoJobs) << text;
  }
}

TEST(JobsValue, RefusesAnythingElseAndKeepsItsValue) {
  for (const char* text : {"", "autox", "aut", "257", "999", "1000", "-1", "+2", " 2", "2 ", "1.5", "0x2", "two",
                           "99999999999999", "x9999999999999"}) {
    SCOPED_TRACE(text);
    jobsValue v;
    EXPECT_EQ(v.Set(text), "invalid jobs " + std::string(text) +
                               ": auto or a whole number from 0 to 256 is expected");
    EXPECT_EQ(v.jobs(), kAutoJobs);
  }
}

struct choiceCase {
  const char* title;
  int requested;
  bool whole;
  storageAnswer storage;
  int cores;
  int jobs;
  const char* log;
  bool asked;
};

TEST(ChooseJobs, AutoAsksTheStorageAndNumbersAreTakenAsGiven) {
  const storageAnswer nvme{true, "non-rotational nvme0n1"};
  const storageAnswer disk{false, "rotational sda"};
  const storageAnswer unknown = storageNotKnown("no sysfs entry for block device 8:16");
  const storageAnswer virtio{false, "rotational vda", true, "vda"};
  const choiceCase cases[] = {
      {"auto on a virtual disk: measured", kAutoJobs, false, virtio, 8, kMeasuredJobs,
       "up to 8 (auto: rotational vda, to be measured)", true},
      {"auto on a virtual disk, one core: nothing to measure", kAutoJobs, false, virtio, 1, 1,
       "1 (auto: rotational vda)", true},
      {"auto on a virtual disk with --whole", kAutoJobs, true, virtio, 8, 1,
       "1 (auto: --whole reads the image once, in order)", false},
      {"auto on NVMe", kAutoJobs, false, nvme, 2, 2, "2 (auto: non-rotational nvme0n1)", true},
      {"auto on NVMe, eight cores", kAutoJobs, false, nvme, 8, 8, "8 (auto: non-rotational nvme0n1)", true},
      {"auto on a spinning disk", kAutoJobs, false, disk, 8, 1, "1 (auto: rotational sda)", true},
      {"auto when unsure: measured", kAutoJobs, false, unknown, 8, kMeasuredJobs,
       "up to 8 (auto: storage not known: no sysfs entry for block device 8:16, to be measured)", true},
      {"auto when unsure, one core", kAutoJobs, false, unknown, 1, 1,
       "1 (auto: storage not known: no sysfs entry for block device 8:16)", true},
      {"auto with --whole", kAutoJobs, true, nvme, 8, 1, "1 (auto: --whole reads the image once, in order)", false},
      {"one job", 1, false, nvme, 8, 1, "1 (--jobs 1)", false},
      {"five jobs on a spinning disk", 5, false, disk, 2, 5, "5 (--jobs 5)", false},
      {"one per core, as the workers take it", 0, false, disk, 4, 0, "4 (--jobs 0: one per core)", false},
  };
  for (const choiceCase& c : cases) {
    SCOPED_TRACE(c.title);
    bool asked = false;
    jobsChoice got = chooseJobs(c.requested, c.whole, [&] {
      asked = true;
      return c.storage;
    }, c.cores);
    EXPECT_EQ(got.jobs, c.jobs);
    EXPECT_EQ(got.logText(), c.log);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(got.automatic, c.requested == kAutoJobs);
    if (got.jobs == kMeasuredJobs) {
      EXPECT_EQ(got.measuredAt, c.storage.where);
      EXPECT_EQ(got.storageWhy, c.storage.why);
    }
  }
}

struct filesCase {
  const char* title;
  std::vector<std::string> files;
  storageAnswer want;
};

// An image read from several files is free of seek penalties only when
// every file's storage is.
TEST(StorageOfFiles, EveryFileMustLieOnStorageWithoutASeekPenalty) {
  const std::map<std::string, storageAnswer> answers = {
      {"/ssd/ev.E01", {true, "non-rotational sdb"}},
      {"/ssd/ev.E02", {true, "non-rotational sdb"}},
      {"/shm/ev.E03", {true, "memory file system tmpfs"}},
      {"/hdd/ev.E04", {false, "rotational sda"}},
      {"/net/ev.E05", storageNotKnown("network file system nfs4")},
      {"/vm/ev.E06", {false, "rotational vda", true, "vda"}},
      {"/vm/ev.E07", {false, "loop0 over rotational vdb", true, "loop0 over vdb"}},
  };
  const filesCase cases[] = {
      {"one file", {"/ssd/ev.E01"}, {true, "non-rotational sdb"}},
      {"two on one drive", {"/ssd/ev.E01", "/ssd/ev.E02"}, {true, "non-rotational sdb"}},
      {"two kinds without a penalty", {"/ssd/ev.E01", "/shm/ev.E03"},
       {true, "non-rotational sdb, memory file system tmpfs"}},
      {"one on a spinning disk", {"/ssd/ev.E01", "/hdd/ev.E04", "/net/ev.E05"}, {false, "rotational sda"}},
      {"one the system says nothing of", {"/net/ev.E05", "/ssd/ev.E01"},
       storageNotKnown("network file system nfs4")},
      {"none", {}, storageNotKnown("no file to ask")},
      {"a spinning disk told as such wins over one to measure", {"/vm/ev.E06", "/hdd/ev.E04"},
       {false, "rotational sda"}},
      {"to measure: the first such file's", {"/ssd/ev.E01", "/vm/ev.E07", "/vm/ev.E06"},
       {false, "loop0 over rotational vdb", true, "loop0 over vdb"}},
  };
  for (const filesCase& c : cases) {
    SCOPED_TRACE(c.title);
    storageAnswer got = storageOfFiles(c.files, [&](const std::string& path) { return answers.at(path); });
    EXPECT_EQ(got.seekFree, c.want.seekFree);
    EXPECT_EQ(got.why, c.want.why);
    EXPECT_EQ(got.measure, c.want.measure);
    EXPECT_EQ(got.where, c.want.where);
  }
}

struct cachedCase {
  const char* title;
  storageAnswer told;
  bool wholeCached;
  storageAnswer want;
  bool asked;
};

// A file the page cache holds whole is read from memory, whatever the
// storage under it says; the cache is not asked where the storage has no
// seek penalty anyway.
TEST(CachedStorage, AFileWholeInThePageCacheIsReadFromMemory) {
  const storageAnswer virtio{false, "rotational vda", true, "vda"};
  const storageAnswer disk{false, "rotational sda"};
  const storageAnswer nvme{true, "non-rotational nvme0n1"};
  const cachedCase cases[] = {
      {"a virtual disk's file, cached", virtio, true, {true, "in the page cache, over rotational vda"}, true},
      {"a virtual disk's file, not all cached: measured", virtio, false, virtio, true},
      {"a spinning disk's file, cached", disk, true, {true, "in the page cache, over rotational sda"}, true},
      {"a spinning disk's file, not all cached", disk, false, disk, true},
      {"no seek penalty: the storage's answer", nvme, true, nvme, false},
  };
  for (const cachedCase& c : cases) {
    SCOPED_TRACE(c.title);
    bool asked = false;
    storageAnswer got = cachedStorage(c.told, [&] {
      asked = true;
      return c.wholeCached;
    });
    EXPECT_EQ(got.seekFree, c.want.seekFree);
    EXPECT_EQ(got.why, c.want.why);
    EXPECT_EQ(got.measure, c.want.measure);
    EXPECT_EQ(got.where, c.want.where);
    EXPECT_EQ(asked, c.asked);
  }
}

}  // namespace
