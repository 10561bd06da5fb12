#include "platform/journal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace wrenbic {
namespace {

class Records : public RecordWriter {
 public:
  void WriteRecords(std::string_view records) override { text.append(records); }
  std::string text;
};

// A journal written out in parts gives what was written into it, console and log apart, the
// stop only at its end.
TEST(Journal, WritesOutInPartsAndThrowsTheStopAtTheEnd) {
  Journal journal;
  journal.Write("one ");
  journal.Log("record 1\n");
  const Journal::Mark middle = journal.Now();
  journal.Write("two");
  journal.Log("record 2\n");
  journal.Stop(std::make_exception_ptr(std::runtime_error("stop")));
  journal.Stop(std::make_exception_ptr(std::logic_error("later")));  // the first one counts
  EXPECT_TRUE(journal.stopped());

  StringConsole console;
  Records log;
  journal.WriteOut(Journal::Mark{}, middle, console, log);
  EXPECT_EQ(console.text(), "one ");
  EXPECT_EQ(log.text, "record 1\n");
  EXPECT_THROW(journal.WriteOutRest(middle, console, log), std::runtime_error);
  EXPECT_EQ(console.text(), "one two");
  EXPECT_EQ(log.text, "record 1\nrecord 2\n");

  journal.Clear();
  EXPECT_TRUE(journal.empty());
  journal.WriteOutAll(console, log);  // nothing, and no stop
  EXPECT_EQ(console.text(), "one two");
}

}  // namespace
}  // namespace wrenbic
