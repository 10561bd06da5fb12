/*
 * Runs whole conversions on an in-memory file system and checks the exit code, the console text
 * and the files left behind. Tests go through Converted, except the one on the swap file, which
 * calls RunConversion itself to look at the memory object afterwards. Failures are set up
 * beforehand, as a full disk or a folder in the file's place in MemoryFileSystem, or as a failing
 * read, close or removal in the FailingFileSystem around it.
 */
#include "run/conversion.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "help/rtf_document.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "support/conversion_run.h"
#include "support/failing_file_system.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

// More than kWanted, so runs with this default make no swap file.
constexpr std::int32_t kPlenty = 64 * 1024 * 1024;
// The free memory a run wants; what is missing, in whole units of 1024 bytes, is made up by the
// swap file.
constexpr std::int32_t kWanted = 6291456;

using Result = testing::ConversionOutput;

Result Converted(FileSystem& fs, std::vector<std::string> args = {},
                 std::int32_t free_bytes = kPlenty) {
  return testing::Convert(fs, {.args = std::move(args), .free_bytes = free_bytes});
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    // The search goes on one character after each hit, so overlapping hits count too.
    ++n;
  }
  return n;
}

// The console output from the count line to the end.
std::string Tail(const std::string& console, std::string_view from) {
  std::size_t at = console.find(from);
  // An absent `from` gives an empty text, so the comparison fails with a readable message, where
  // substr would throw.
  return at == std::string::npos ? std::string() : console.substr(at);
}

TEST(ConversionTest, EmptyFolderGivesTheBuiltInTopicsOnly) {
  MemoryFileSystem fs;
  Result r = Converted(fs);
  EXPECT_EQ(r.code, 0) << r.console;

  // The banner between two empty lines comes first.
  ASSERT_TRUE(r.console.starts_with("\nWrenbic ")) << r.console;
  // The search starts at 1 to pass the newline before the banner; the two characters found are the
  // end of the banner and the empty line.
  EXPECT_EQ(r.console.substr(r.console.find('\n', 1), 2), "\n\n");
  EXPECT_EQ(Tail(r.console, "265 topics processed."), "265 topics processed.\n");

  ASSERT_TRUE(fs.Exists("intwin.rtf"));
  const std::string& rtf = fs.Contents("intwin.rtf");
  EXPECT_TRUE(rtf.starts_with(kDocumentHeader));
  EXPECT_TRUE(rtf.ends_with("\r\n}"));
  // 266 topics: the about topic besides the 265 named ones.
  EXPECT_EQ(Count(rtf, "\\page"), 265u);
  EXPECT_EQ(Count(rtf, "#{\\footnote"), 266u);
  EXPECT_NE(rtf.find("${\\footnote{$} wrenbic.example.org}"), std::string::npos);
  EXPECT_NE(rtf.find("${\\footnote{$}  INTERRUPT LIST INDEX }"), std::string::npos);

  // The scratch file is gone after a good run, while the log is created even when nothing is
  // logged.
  EXPECT_FALSE(fs.Exists("topics.swp"));
  ASSERT_TRUE(fs.Exists("incomplt.log"));
  EXPECT_EQ(fs.Contents("incomplt.log"), "");
}

TEST(ConversionTest, TwoRunsInOneProcessGiveTheSameDocument) {
  MemoryFileSystem first, second;
  first.Add("int_keys.txt", "Ports\r\n");
  second.Add("int_keys.txt", "Ports\r\n");
  ASSERT_EQ(Converted(first).code, 0);
  ASSERT_EQ(Converted(second).code, 0);
  EXPECT_EQ(first.Contents("intwin.rtf"), second.Contents("intwin.rtf"));
  // The keyword and a category topic both want the name Ports, so one of them gets a suffix. Names
  // remembered from the first run would change the second document.
  EXPECT_NE(first.Contents("intwin.rtf").find("${\\footnote{$} Ports_01}"), std::string::npos);
}

TEST(ConversionTest, UsageSwitchPrintsUsageAndCreatesNoFile) {
  const std::string usage =
      "Converts Tellmark's Interrupt List into Rich Text Format (.RTF)\n"
      "to compile it further into windows help file (.HLP) with HC31.EXE.\n"
      "\n"
      "Usage: Wrenbic <enter>\n";
  // A switch is "-", "/" or "\" followed by h, H or ?. Letters after it do not matter, nor does
  // its place among the arguments, and two switches print the text once.
  std::vector<std::vector<std::string>> asks = {
      {"-h"}, {"/?"}, {"\\H"}, {"-help"}, {"x", "-x", "/h"}, {"/H", "-h"}};
  for (const auto& args : asks) {
    SCOPED_TRACE(args.back());
    MemoryFileSystem fs;
    // With 1000 free bytes a conversion would report a swap file. That none is reported shows that
    // the usage text ends the run before memory is looked at.
    Result r = Converted(fs, args, 1000);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.console.starts_with("\nWrenbic "));
    EXPECT_TRUE(r.console.ends_with("\n\n" + usage)) << r.console;
    EXPECT_EQ(Count(r.console, "Usage:"), 1u);
    EXPECT_EQ(r.console.find("swap file"), std::string::npos);
    EXPECT_TRUE(fs.files.empty());
  }

  // These are no switches: another letter, a missing lead character, a lead character alone, or
  // both in the wrong order. The conversion runs as usual.
  std::vector<std::vector<std::string>> runs = {{"-x"}, {"?"}, {"-"}, {"x"}, {"h-"}};
  for (const auto& args : runs) {
    SCOPED_TRACE(args.back());
    MemoryFileSystem fs;
    Result r = Converted(fs, args);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.console.find("Usage:"), std::string::npos);
    EXPECT_TRUE(fs.Exists("intwin.rtf"));
  }
}

TEST(ConversionTest, SwapFileMakesUpForTheMemoryThePlatformLacks) {
  // The shortfall is rounded down to a multiple of 1024: 1500 bytes give 1024 and 1000 give 0.
  // With nothing free the swap file takes all of kWanted, and with more free than wanted there is
  // none.
  struct Case {
    std::int32_t free_bytes;
    std::int32_t swap;
  } cases[] = {
      {kWanted - 1500, 1024}, {kWanted - 1000, 0}, {kWanted - 1024, 1024}, {kWanted, 0},
      {kPlenty, 0},           {0, kWanted},        {INT32_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_bytes);
    MemoryFileSystem fs;
    StringConsole console;
    FixedMemoryInfo memory(c.free_bytes);
    Platform platform{fs, console, memory};
    EXPECT_EQ(RunConversion({}, platform), 0);
    EXPECT_EQ(memory.swap_size, c.swap);
    if (c.swap > 0) {
      EXPECT_EQ(memory.swap_name, "wrenbic.swp");
      EXPECT_NE(console.text().find("\nswap file size - " + std::to_string(c.swap) + "\n"),
                std::string::npos);
      EXPECT_EQ(memory.close_mode, 1);
    } else {
      EXPECT_EQ(console.text().find("swap file"), std::string::npos);
      // Without a swap file there is nothing to close, and the mode keeps its 0.
      EXPECT_EQ(memory.close_mode, 0);
    }
  }
}

TEST(ConversionTest, DocumentThatCannotBeWrittenEndsTheRunWithItsError) {
  struct Case {
    const char* what;
    bool full;  // else intwin.rtf is a folder and cannot be created
    int error;
  } cases[] = {{"disk full", true, ENOSPC}, {"not creatable", false, EISDIR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    if (c.full) {
      // The file can be created and takes its first 1000 bytes before writes fail.
      fs.full_after["intwin.rtf"] = 1000;
    } else {
      fs.folders.push_back("intwin.rtf");
    }
    Result r = Converted(fs);
    // The exit code is the number of the error that stopped the writing.
    EXPECT_EQ(r.code, c.error);
    // The run went to its end; the failure is the last line.
    EXPECT_EQ(Tail(r.console, "265 topics processed."),
              "265 topics processed.\nintwin.rtf could not be written - " +
                  std::string(std::strerror(c.error)) + "\n");
    EXPECT_FALSE(fs.Exists("topics.swp"));
  }
}

TEST(ConversionTest, LogThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  MemoryFileSystem fs;
  fs.folders.push_back("incomplt.log");
  Result r = Converted(fs);
  EXPECT_EQ(r.code, 0);
  // The log is optional: its failure is reported once and leaves the exit code at 0.
  EXPECT_EQ(Count(r.console, "incomplt.log cannot be created"), 1u) << r.console;
  EXPECT_NE(r.console.find("265 topics processed.\n"), std::string::npos);
}

TEST(ConversionTest, FatalFailuresEndTheRunWithRuntimeErrorAndTheErrorNumber) {
  struct Case {
    const char* what;
    const char* file;
    const char* message;
  } cases[] = {
      {"read", "int_keys.txt", "Runtime error 005 at reading int_keys.txt.\n"},
      {"close", "int_bold.txt", "Runtime error 005 at closing int_bold.txt.\n"},
      {"remove", "topics.swp", "Runtime error 005 at deleting topics.swp.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryFileSystem memory;
    // Both lists exist in every case, so the run gets as far as the file whose failure is tested.
    memory.Add("int_keys.txt", "key\r\n");
    memory.Add("int_bold.txt", "bold\r\n");
    testing::FailingFileSystem fs(memory);
    // A std::string, so that == below compares the text and not pointers. The chosen set then
    // takes the file's name.
    std::string what = c.what;
    (what == "read"    ? fs.fail_read
     : what == "close" ? fs.fail_close
                       : fs.fail_remove)
        .insert(c.file);
    Result r = Converted(fs);
    EXPECT_EQ(r.code, EIO);
    EXPECT_TRUE(r.console.ends_with(c.message)) << r.console;
  }
}

// A run that stops early removes the scratch file after its report; the document and the log
// stay as far as they got. A scratch file that cannot be removed changes nothing.
TEST(ConversionTest, RunThatStopsEarlyLeavesNoScratchFile) {
  struct Case {
    const char* what;
    int code;
    std::string last_line;
  } cases[] = {
      {"swapping error", 1, "Swapping error 2\n"},
      {"fatal read", EIO, "Runtime error 005 at reading int_keys.txt.\n"},
      {"fatal read, scratch file not removable", EIO,
       "Runtime error 005 at reading int_keys.txt.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    MemoryFileSystem memory;
    memory.Add("int_keys.txt", "key\r\n");
    testing::FailingFileSystem fs(memory);
    if (what == "swapping error") {
      // The scratch file takes 100 bytes and then no more, which ends the run with code 1 and not
      // with an error number.
      memory.full_after["topics.swp"] = 100;
    } else {
      fs.fail_read.insert("int_keys.txt");
    }
    // Taken from the row's wording, so a changed description changes what the case does.
    const bool removable = what.find("not removable") == std::string::npos;
    if (!removable) fs.fail_remove.insert("topics.swp");

    Result r = Converted(fs);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.console.ends_with(c.last_line)) << r.console;
    // The report appears once, also when removing the scratch file fails after it.
    EXPECT_EQ(Count(r.console, c.last_line), 1u) << r.console;
    EXPECT_EQ(memory.Exists("topics.swp"), !removable);
    EXPECT_TRUE(memory.Exists("intwin.rtf"));
    EXPECT_TRUE(memory.Exists("incomplt.log"));
  }
}

TEST(ConversionTest, UsageTextRemovesNothing) {
  MemoryFileSystem fs;
  // The usage text ends the run before it has a scratch file of its own, so the clean-up must
  // leave a file of that name alone.
  fs.Add("topics.swp", "an older scratch file");
  Result r = Converted(fs, {"-?"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(fs.Contents("topics.swp"), "an older scratch file");
}

}  // namespace
}  // namespace wrenbic
