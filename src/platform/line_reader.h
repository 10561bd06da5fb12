#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "text/text255.h"

namespace wrenbic {

// Reads a text file line by line. A line ends at CR, at CR LF, or at a LF alone; Ctrl-Z
// (0x1A) ends the file like its physical end. A line longer than 255 characters yields its
// first 255 and the rest of that line is skipped. The bytes 0x02, 0x03 and 0x04 (the in-line
// marks of stored lines) are read as spaces. A read error ends the file; error() tells.
class LineReader {
 public:
  // A file that can be mapped (InputFile::Map) is read where it lies, and the memory of what
  // was read is given back in large steps; any other file is read in pieces of `buffer_size`
  // bytes (tests use tiny buffers to put line ends across the pieces). A null file reads as
  // an empty one.
  static constexpr std::size_t kBufferSize = 64 * 1024;
  explicit LineReader(std::unique_ptr<InputFile> file, std::size_t buffer_size = kBufferSize);
  // Reads the next line into *line; false at the end of the file (or after a read error).
  bool ReadLine(Text255* line);
  // The same without a copy: *line shows the line until the next call reads or closes. The
  // kViewSlack bytes behind the line can be read too (what they hold means nothing), so a
  // caller may look at the line sixteen bytes at a time.
  bool ReadLine(std::string_view* line);
  static constexpr std::size_t kViewSlack = 16;
  // True when no further line can be read (end of file, Ctrl-Z or read error). Looks ahead.
  bool AtEnd();
  // The system error number of a failed read, 0 when none.
  int error() const { return error_; }
  // Closes the file; false with *error set when closing failed.
  bool Close(int* error);

 private:
  bool LineAtHand() const;
  bool Fill();
  // The line ends at buffer position i (a CR, a LF or Ctrl-Z).
  void EndLineAt(std::size_t i);
  std::unique_ptr<InputFile> file_;
  std::size_t piece_size_;
  std::string buffer_;          // a piece of the file, then kViewSlack bytes
  const char* data_ = nullptr;  // the bytes read: buffer_, or the mapped file
  bool mapped_ = false;
  std::size_t dropped_ = 0;  // the mapped bytes given back so far
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool after_cr_ = false;  // the last line ended at a CR: a LF right after it belongs to it
  int error_ = 0;
  // A line put together from pieces or with its marks replaced, then kViewSlack bytes.
  char text_[Text255::kMax + kViewSlack] = {};
};

}  // namespace wrenbic
