#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace wrenbic {

// Where the records of a log go when a journal is written out (the incomplete-pattern log).
class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Whole records, each with its line end.
  virtual void WriteRecords(std::string_view records) = 0;
};

// A RecordWriter that drops every record: for work that writes none.
class NoRecords : public RecordWriter {
 public:
  void WriteRecords(std::string_view) override {}
};

// What a piece of work done ahead of the run's order wrote, kept to be written out when the
// run gets there: console text, log records and, when the work stopped the run, that stop,
// in the order they came. Positions in the journal (Mark) let a reader write it out up to
// the point where something else happened in between, such as a topic registered.
class Journal : public Console {
 public:
  // A point in the journal: how much console text and how many log bytes came before it.
  // The two outputs are apart, so their order among each other does not matter.
  struct Mark {
    std::size_t console = 0;
    std::size_t log = 0;
  };

  // Console text.
  void Write(std::string_view text) override { console_.append(text); }
  bool Flush() override { return true; }
  // Whole log records, each with its line end.
  void Log(std::string_view records) { log_.append(records); }
  // The work stopped here with `stop` (what it threw); nothing is written after it. The
  // first stop counts.
  void Stop(std::exception_ptr stop);

  Mark Now() const { return {console_.size(), log_.size()}; }
  bool stopped() const { return stop_ != nullptr; }
  bool empty() const { return console_.empty() && log_.empty() && !stop_; }
  const std::string& console_text() const { return console_; }
  const std::string& log_text() const { return log_; }

  // Writes out what came between `from` and `to` to `console` and `log`.
  void WriteOut(Mark from, Mark to, Console& console, RecordWriter& log) const;
  // Writes out everything from `from` on, then throws the stop, if there is one.
  void WriteOutRest(Mark from, Console& console, RecordWriter& log) const;
  void WriteOutAll(Console& console, RecordWriter& log) const;

  void Clear();

 private:
  std::string console_;
  std::string log_;
  std::exception_ptr stop_;
};

}  // namespace wrenbic
