#include "results/whole_lines_output.h"

#include <gtest/gtest.h>

#include "results/csv_writer.h"
#include "testing/fake_output.h"

namespace {

// Lines written and marked one by one, as the diff file is written; the
// write fails at every byte of the third line in turn.
TEST(WholeLinesOutput, AFailedWriteCutsBackToTheLastWholeLine) {
  const std::string first = "0,4095\r\n";
  const std::string second = "\"Error in line 2: ab,5,4\"\r\n";
  const std::string third = "8192,12287\r\n";
  for (size_t at = 0; at < third.size(); at++) {
    fakeOutput file("Diffs-h.csv");
    file.failAt(static_cast<int64_t>(first.size() + second.size() + at), "write Diffs-h.csv: File too large");
    wholeLinesOutput out(file);
    csvWriter writer(out);
    for (const std::vector<std::string>& line :
         {std::vector<std::string>{"0", "4095"}, std::vector<std::string>{"Error in line 2: ab,5,4"}}) {
      EXPECT_FALSE(writer.write(line));
      writer.flush();
      EXPECT_FALSE(writer.error());
      out.lineEnded();
    }
    EXPECT_FALSE(writer.write({"8192", "12287"}));
    writer.flush();
    EXPECT_EQ(writer.error(), "write Diffs-h.csv: File too large") << at;
    EXPECT_EQ(file.data(), first + second) << "cut back after " << at << " bytes of the third line";
  }
}

// A line longer than the writer's buffer reaches the file in several
// writes: a failure in a later one cuts off the earlier parts too.
TEST(WholeLinesOutput, ALongLineIsCutOffWhole) {
  fakeOutput file("Diffs-h.csv");
  file.failAt(csvWriter::kBufferSize + 100, "write Diffs-h.csv: No space left on device");
  wholeLinesOutput out(file);
  csvWriter writer(out);
  EXPECT_FALSE(writer.write({"1", "2"}));
  writer.flush();
  out.lineEnded();
  writer.write({std::string(2 * csvWriter::kBufferSize, 'x')});
  writer.flush();
  EXPECT_TRUE(writer.error());
  EXPECT_EQ(file.data(), "1,2\r\n");
}

}  // namespace
