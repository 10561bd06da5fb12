#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace wrenbic {

// The run's console: everything goes to standard output. Lines end with this platform's LF;
// progress lines end with a carriage return only, so the next one overwrites them.
class Console {
 public:
  virtual ~Console() = default;
  // Writes the bytes as they are.
  virtual void Write(std::string_view text) = 0;
  // Makes everything written so far visible (and reports whether that worked). Once a write
  // has failed, output was lost and every later Flush reports false; errno then holds error().
  virtual bool Flush() = 0;
  // The system error number of the first failed write, 0 when none.
  virtual int error() const { return 0; }

  void Line(std::string_view text) {
    Write(text);
    Write("\n");
  }
  void Progress(std::string_view text) {
    Write(text);
    Write("\r");
  }
};

// Standard output through a large buffer. On a terminal, a line or progress line is pushed
// out when it ends and at least 50 ms have passed since the last push, so the user sees the
// run move without a system call for each of its tens of thousands of lines; whatever is
// still held goes out at the next due line end, when the buffer fills, and at Flush (the run
// flushes at its end). Into a pipe or file, output is written only when the buffer fills and
// at Flush.
class StdoutConsole : public Console {
 public:
  using Clock = std::chrono::steady_clock::time_point (*)();
  // The steady clock's time.
  static std::chrono::steady_clock::time_point SteadyNow();
  // `now` tells the time for the pushes on a terminal (tests give a clock of their own).
  explicit StdoutConsole(Clock now = &SteadyNow);
  ~StdoutConsole() override;
  void Write(std::string_view text) override;
  bool Flush() override;
  bool IsTerminal() const { return terminal_; }
  int error() const override { return error_; }

  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::chrono::milliseconds kPushInterval{50};

 private:
  Clock now_;
  bool terminal_;
  std::string buffer_;
  bool failed_ = false;
  int error_ = 0;
  std::chrono::steady_clock::time_point last_flush_;
};

// Collects everything in a string, for tests and the fuzz target.
class StringConsole : public Console {
 public:
  void Write(std::string_view text) override { text_.append(text); }
  bool Flush() override { return true; }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace wrenbic
