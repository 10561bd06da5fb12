#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace wrenbic {

// The text file "incomplt.log": records of references that look cut short. Lines end with
// LF. When the file could not be created nothing is written to it.
class IncompleteLog {
 public:
  IncompleteLog() = default;  // a log that writes nowhere
  IncompleteLog(FileSystem& fs, std::string name);
  ~IncompleteLog();

  void WriteLine(std::string_view text);
  // Flushes and closes; false with *error set when that failed (or a write failed before).
  bool Close(int* error);

  bool opened() const { return file_ != nullptr; }
  int open_error() const { return open_error_; }

 private:
  std::string name_;
  std::unique_ptr<OutputFile> file_;
  std::string buffer_;
  int open_error_ = 0;
  int write_error_ = 0;
};

}  // namespace wrenbic
