#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "help/read_window.h"
#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace wrenbic {

// The scratch file "topics.swp" that holds the lines and subtitle of every registered topic
// until the document writes it. Records are appended back to back in registration order:
//   2 bytes  line count n (little-endian, read as unsigned)
//   n times  1 length byte + that many bytes
//   1 length byte + bytes of the subtitle (0 when there is none)
// The stream keeps an error state: after the first failure every write is skipped and the
// size query gives -1. The failure is reported on the console once, when it happens.
class SwapStore {
 public:
  // Creates the file anew with a buffer of `buffer_size` bytes.
  SwapStore(FileSystem& fs, Console& console, std::string name, std::size_t buffer_size);
  ~SwapStore();

  // Moves the body's lines and subtitle out of memory; writes the record the first time only.
  void SwapOut(TopicBody& body);
  // Brings the lines and subtitle back; "Swapping error 2" (exit 1) when the body has no
  // record.
  void SwapIn(TopicBody& body);
  // The lines (as counted texts, back to back), their number and the subtitle of a
  // swapped-out body's record, read without bringing them into the body: valid until the
  // store is used again. "Swapping error 2" (exit 1) as for SwapIn.
  struct Stored {
    std::string_view lines;
    std::size_t count;
    std::string_view subtitle;
  };
  Stored Read(const TopicBody& body);
  // Takes a record apart: true, with `stored` set, when it holds `count` counted texts and
  // the subtitle and nothing more.
  static bool Parse(std::string_view record, std::size_t count, Stored* stored);

  // Empties the file and closes it (the run deletes it afterwards).
  void Finish();

  bool failed() const { return failed_; }
  int error() const { return error_; }
  const std::string& name() const { return name_; }

 private:
  // Enters the error state and reports "Cannot <action> <name>: <reason>" once.
  void Fail(std::string_view action, int error);
  void Put(const char* data, std::size_t n);
  bool FlushBuffer();
  // The `length` bytes at `pos`, from the bytes read last or by a new read; empty, in the
  // error state, when they cannot be read.
  std::string_view Record(std::int64_t pos, std::size_t length);
  std::int64_t Size();
  // "Swapping error 2" (exit 1) when the body has no record, the store has failed, or the
  // pending bytes cannot be written out.
  void CheckReadable(const TopicBody& body);

  Console& console_;
  std::string name_;
  std::unique_ptr<ByteFile> file_;
  std::string buffer_;  // pending writes at the end of the file
  std::size_t buffer_size_;
  std::int64_t flushed_size_ = 0;
  bool failed_ = false;
  int error_ = 0;
  bool at_end_ = true;  // the file position is at the end of the flushed bytes
  ReadWindow window_;   // the bytes read last
};

}  // namespace wrenbic
