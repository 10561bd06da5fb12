/*
 * Checks IncompleteLog against an in-memory file system: lines reach the file whole and in order,
 * and a log that is closed, unopened or without a file takes lines without harm. Failures are set
 * up in the MemoryFileSystem before the log is constructed, since construction is what opens the
 * file, and the outcome is read back from the file contents or from Close.
 */
#include "xref/incomplete_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

TEST(IncompleteLog, CreatingEmptiesTheFileAndEachLineEndsWithLf) {
  MemoryFileSystem fs;
  fs.Add("incomplt.log", "records of an earlier run\n");
  IncompleteLog log(fs, "incomplt.log");
  EXPECT_TRUE(log.opened());
  EXPECT_EQ(fs.Contents("incomplt.log"), "");
  log.WriteLine("first");
  log.WriteLine("");
  log.WriteLine("third");
  int error = 0;
  EXPECT_TRUE(log.Close(&error));
  EXPECT_FALSE(log.opened());
  EXPECT_EQ(fs.Contents("incomplt.log"), "first\n\nthird\n");
  log.WriteLine("after closing");  // goes nowhere
  EXPECT_EQ(fs.Contents("incomplt.log"), "first\n\nthird\n");
}

TEST(IncompleteLog, ManyLinesArriveWholeAndInOrder) {
  MemoryFileSystem fs;
  std::string expected;
  {
    IncompleteLog log(fs, "incomplt.log");
    for (int i = 0; i < 5000; ++i) {
      std::string line = "INT 21/AH=" + std::to_string(i);
      log.WriteLine(line);
      expected += line + "\n";
    }
  }  // dropping the log writes what is left
  EXPECT_EQ(fs.Contents("incomplt.log"), expected);
}

TEST(IncompleteLog, AFolderOfThatNameLeavesItUnopened) {
  MemoryFileSystem fs;
  fs.folders.push_back("incomplt.log");
  IncompleteLog log(fs, "incomplt.log");
  EXPECT_FALSE(log.opened());
  EXPECT_EQ(log.open_error(), EISDIR);
  log.WriteLine("lost on purpose");
  int error = 0;
  // Close succeeds although a line was lost: a log that never opened has no write to fail, so only
  // opened() and open_error() tell of it.
  EXPECT_TRUE(log.Close(&error));
  EXPECT_FALSE(fs.Exists("incomplt.log"));
}

TEST(IncompleteLog, AFullDiskIsReportedAtClose) {
  MemoryFileSystem fs;
  fs.full_after["incomplt.log"] = 4;
  IncompleteLog log(fs, "incomplt.log");
  log.WriteLine("longer than four bytes");
  int error = 0;
  // The 22 characters pass the limit of 4 bytes, and the test learns of it only here, as it gets
  // no result from WriteLine.
  EXPECT_FALSE(log.Close(&error));
  EXPECT_EQ(error, ENOSPC);
}

TEST(IncompleteLog, DefaultLogWritesNowhere) {
  IncompleteLog log;
  EXPECT_FALSE(log.opened());
  log.WriteLine("x");
  int error = 0;
  EXPECT_TRUE(log.Close(&error));
}

}  // namespace
}  // namespace wrenbic
