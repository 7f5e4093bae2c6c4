// Default output names of devices come from the device's own name, through
// the one rule that names every output.
#include "cli/output_names.h"

#include <gtest/gtest.h>

#include "base/path_names.h"
#include "testing/fake_input.h"

namespace {

std::string defaultHashFile(const std::string& input) {
  fakeInput f(input, "bytes");
  return outputFileName(defaultCalcStem(f), "md5");
}

TEST(OutputNames, DevicesNameTheirHashFiles) {
  std::vector<std::pair<std::string, std::string>> cases = {
      {"/dev/sdb", "Hashes-sdb-md5.csv"},
      {"/dev/nvme0n1p2", "Hashes-nvme0n1p2-md5.csv"},
      {"/dev/mapper/vg-root", "Hashes-vg-root-md5.csv"},
  };
  if (platform::backslashSeparates()) {
    cases.insert(cases.end(), {{"\\\\.\\PhysicalDrive0", "Hashes-PhysicalDrive0-md5.csv"},
                               {"\\\\.\\E:", "Hashes-E-md5.csv"},
                               {"//./e:", "Hashes-e-md5.csv"}});
  }
  for (const auto& [input, name] : cases) EXPECT_EQ(defaultHashFile(input), name) << input;
}

}  // namespace
