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

// Standard output through a large buffer. On a terminal, progress lines are pushed out as
// they come so the user sees them; into a pipe or file, output is flushed only when the
// buffer fills and at the end.
class StdoutConsole : public Console {
 public:
  StdoutConsole();
  ~StdoutConsole() override;
  void Write(std::string_view text) override;
  bool Flush() override;
  bool IsTerminal() const { return terminal_; }
  int error() const override { return error_; }

  static constexpr std::size_t kBufferSize = 64 * 1024;

 private:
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
