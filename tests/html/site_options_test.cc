/*
 * Feeds a table of argument lists to the command-line parser and compares the options it fills in,
 * or just its refusal, then checks the help flag apart, since the table has no column for it.
 */
#include "html/site_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrenbic {
namespace {

TEST(SiteOptionsTest, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    std::string input, output;
    bool chm;
    bool docset = false;
  };
  // Without -o the output name follows the mode: intwin-html, or intwin.docset with --docset.
  // After "--" a leading dash is plain text, so -odd.rtf is the input, not -o with "dd.rtf".
  const std::vector<Case> cases = {
      {{}, true, "intwin.rtf", "intwin-html", false},
      {{"-o", "site", "--chm", "list/intwin.rtf"}, true, "list/intwin.rtf", "site", true},
      {{"--output=out", "x.rtf"}, true, "x.rtf", "out", false},
      {{"--", "-odd.rtf"}, true, "-odd.rtf", "intwin-html", false},
      {{"--docset"}, true, "intwin.rtf", "intwin.docset", false, true},
      {{"--docset", "-o", "x.docset", "l.rtf"}, true, "l.rtf", "x.docset", false, true},
      {{"--docset", "--chm"}, false, "", "", false},
      {{"-o"}, false, "", "", false},
      {{"-o", ""}, false, "", "", false},
      {{"--chmx"}, false, "", "", false},
      {{"a.rtf", "b.rtf"}, false, "", "", false},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so no flag carries over from the row before.
    SiteOptions options;
    std::string error;
    const bool ok = ParseSiteOptions(c.args, &options, &error);
    ASSERT_EQ(ok, c.ok) << ::testing::PrintToString(c.args) << " " << error;
    if (!ok) {
      // The options of a refused row are not compared; its empty strings only fill the columns.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(options.input, c.input);
    EXPECT_EQ(options.output, c.output);
    EXPECT_EQ(options.chm, c.chm);
    EXPECT_EQ(options.docset, c.docset);
  }
  SiteOptions options;
  std::string error;
  ASSERT_TRUE(ParseSiteOptions({"-h"}, &options, &error));
  EXPECT_TRUE(options.help);
}

}  // namespace
}  // namespace wrenbic
