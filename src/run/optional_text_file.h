#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/line_reader.h"
#include "text/text255.h"

namespace wrenbic {

// One of the run's own optional input files (interrup.1st, int_keys.txt, int_bold.txt): a file
// that may be absent, but whose read or close failure, once it is open, ends the run with the
// system's error number ("Runtime error NNN at reading int_keys.txt.").
class OptionalTextFile {
 public:
  // Opens `name`, or the file whose name equals it ignoring letter case. A file that cannot
  // be opened is not an error: opened() is then false and nothing else happens.
  OptionalTextFile(FileSystem& fs, std::string name);

  bool opened() const { return reader_.has_value(); }
  // Reads the next line into *line; false at the end of the file. A read error is fatal.
  bool ReadLine(Text255* line);
  // Closes the file (nothing when it was not opened). A failure is fatal.
  void Close();

 private:
  std::string name_;
  std::optional<LineReader> reader_;
};

}  // namespace wrenbic
