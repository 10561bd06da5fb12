/*
 * Checks how the text of WRENBIC_THREADS becomes a number of worker threads, first in the parser
 * alone, then in the choice between setting and default, and last in whole conversions of the
 * sample list. The parser gives a number or nothing, and nothing makes the chooser keep its
 * default and write one line to the console. The conversion test takes a run without a setting as
 * its baseline and asks the parser which settings should add that line, so it depends on the
 * parser's own test for what counts as valid.
 */
#include "run/thread_setting.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/conversion_run.h"
#include "support/list_folder.h"
#include "support/memory_file_system.h"

namespace wrenbic {
namespace {

// The limit applies to the value and not to the number of digits: 64 behind a long run of zeros is
// accepted, while 65 is refused. Signs, blanks and trailing characters are refused, not skipped.
TEST(ParseThreadSetting, TakesADecimalNumberFromZeroTo64) {
  struct Case {
    const char* text;
    std::optional<std::size_t> threads;
  };
  const Case cases[] = {
      {"0", 0},
      {"4", 4},
      {"004", 4},
      {"64", 64},
      {"000000000000000000000000000064", 64},
      {"", std::nullopt},
      {"65", std::nullopt},
      {"100", std::nullopt},
      {"-1", std::nullopt},
      {"+4", std::nullopt},
      {"4x", std::nullopt},
      {"x4", std::nullopt},
      {" 4", std::nullopt},
      {"4 ", std::nullopt},
      {"4\n", std::nullopt},
      {"0x10", std::nullopt},
      {"4.0", std::nullopt},
      {"18446744073709551616", std::nullopt},  // 2^64: must not wrap around to 0
      {"18446744073709551620", std::nullopt},  // ... nor to 4
      {"99999999999999999999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseThreadSetting(c.text), c.threads);
  }
}

TEST(ChooseWorkerThreads, ReportsARefusedSettingInOneLineAndKeepsTheDefault) {
  struct Case {
    std::optional<std::string> setting;
    std::size_t threads;
    const char* line;  // "" when none
  };
  // The default passed in is 7, a number that no setting here spells, so a result of 7 shows that
  // the default was kept. An unset variable is silent, but an empty one is reported. In the
  // reported text each control byte becomes one "?", and a long setting is cut and ends in dots.
  const Case cases[] = {
      {std::nullopt, 7, ""},
      {"0", 0, ""},
      {"12", 12, ""},
      {"", 7, "WRENBIC_THREADS \"\" is not a number from 0 to 64 - ignored\n"},
      {"4x", 7, "WRENBIC_THREADS \"4x\" is not a number from 0 to 64 - ignored\n"},
      {"65", 7, "WRENBIC_THREADS \"65\" is not a number from 0 to 64 - ignored\n"},
      // Line ends and other control bytes would break the line.
      {"4\r\n\x1b[2J", 7, "WRENBIC_THREADS \"4???[2J\" is not a number from 0 to 64 - ignored\n"},
      {std::string(1000, '9'), 7,
       "WRENBIC_THREADS \"999999999999999999999999...\" is not a number from 0 to 64 - "
       "ignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    StringConsole console;
    EXPECT_EQ(ChooseWorkerThreads(c.setting, 7, console), c.threads);
    EXPECT_EQ(console.text(), c.line);
  }
}

using RunOutput = testing::ConversionOutput;

RunOutput ConvertSample(std::optional<std::string> setting) {
  // Each call loads a new file system, so no run finds the output of an earlier one. EXPECT is
  // used because ASSERT needs a function that returns void.
  MemoryFileSystem fs;
  EXPECT_TRUE(testing::LoadFolder(testing::SourceDir() / "samples" / "list", fs));
  return testing::Convert(fs, {.threads_setting = setting});
}

// A good setting changes nothing the run writes; a bad one adds its line after the banner.
TEST(ThreadSettingRunTest, OnlyARefusedSettingShowsInTheOutput) {
  const RunOutput unset = ConvertSample(std::nullopt);
  ASSERT_EQ(unset.code, 0);
  ASSERT_FALSE(unset.document.empty());
  // Finds the blank line that ends the banner, starting behind the newline that opens the console,
  // and steps over both its characters. In "\nAB\n\nC" the match is at 3 and the result is 5, the
  // position of "C".
  const std::size_t after_banner = unset.console.find("\n\n", 1) + 2;
  ASSERT_TRUE(unset.console.starts_with("\nWrenbic "));

  for (const char* setting : {"0", "1", "5", "64", "-2", "many"}) {
    SCOPED_TRACE(setting);
    const RunOutput r = ConvertSample(setting);
    std::string console = unset.console;
    if (!ParseThreadSetting(setting)) {
      console.insert(after_banner, std::string("WRENBIC_THREADS \"") + setting +
                                       "\" is not a number from 0 to 64 - ignored\n");
    }
    EXPECT_EQ(r.code, unset.code);
    EXPECT_EQ(r.console, console);
    // Compared inside EXPECT_TRUE so that a difference does not print two whole documents, as
    // EXPECT_EQ would.
    EXPECT_TRUE(r.document == unset.document);
    EXPECT_TRUE(r.log == unset.log);
  }
}

}  // namespace
}  // namespace wrenbic
