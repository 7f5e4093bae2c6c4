// The build-info header as CMake writes it: a semantic version and a
// revision that names one commit exactly.
#include "base/build_info.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(BuildInfo, NamesProgramVersionAndRevision) {
  EXPECT_STREQ(kProgramName, "quarnel");
  EXPECT_TRUE(std::regex_match(kProgramVersion, std::regex("(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)")))
      << kProgramVersion;
  EXPECT_TRUE(std::regex_match(kSourceRevision, std::regex("[0-9a-f]{40}(-dirty)?|unknown"))) << kSourceRevision;
}
