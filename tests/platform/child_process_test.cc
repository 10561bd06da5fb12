#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace wrenbic {
namespace {

TEST(ChildProcessTest, RunsAProgramWithItsArgumentsAndReadsItsOutput) {
  SystemProgramRunner runner;
  EXPECT_TRUE(runner.Find("sh"));
  EXPECT_FALSE(runner.Find("wrenbic-no-such-program"));
  ChildResult result;
  int error = 0;
  // The arguments reach the program as they are, spaces and quotes too; both of its output
  // streams are read, in the folder given.
  ASSERT_TRUE(runner.Run({"sh", "-c", "echo \"$1\"; pwd; echo err >&2; exit 3", "sh", "a b \"c\""},
                         "/", &result, &error));
  EXPECT_EQ(result.output, "a b \"c\"\n/\nerr\n");
  EXPECT_EQ(result.exit_code, 3);
  ASSERT_TRUE(runner.Run({"sh", "-c", "kill -9 $$"}, "", &result, &error));
  EXPECT_EQ(result.exit_code, 128 + 9);
  EXPECT_FALSE(runner.Run({"wrenbic-no-such-program"}, "", &result, &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
}  // namespace wrenbic
