#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace wrenbic {

// The bytes of the scratch file read last, with the file position they start at. Records are
// read back mostly in the order they were written, so one read brings the record wanted and
// the bytes after it, and a later record found among them costs no further read.
class ReadWindow {
 public:
  // How much one read brings in, at least.
  static constexpr std::size_t kReadAhead = 16 * 1024;

  // The `length` bytes at `pos` when the window holds them all; else false.
  bool Find(std::int64_t pos, std::size_t length, std::string_view* bytes) const {
    if (pos_ < 0 || pos < pos_ ||
        pos + static_cast<std::int64_t>(length) > pos_ + static_cast<std::int64_t>(size_)) {
      return false;
    }
    *bytes = std::string_view(bytes_.get() + (pos - pos_), length);
    return true;
  }
  // Empties the window for a new read of a record of `length` bytes and gives the place to
  // read to, room() bytes. A room grown for one uncommonly long record is given back at the
  // next read.
  char* Start(std::size_t length) {
    pos_ = -1;
    size_ = 0;
    const std::size_t room = std::max(length, kReadAhead);
    if (room != room_) {
      bytes_ = std::make_unique_for_overwrite<char[]>(room);
      room_ = room;
    }
    return bytes_.get();
  }
  std::size_t room() const { return room_; }
  // The window holds the `size` bytes read from `pos` on.
  void Keep(std::int64_t pos, std::size_t size) {
    pos_ = pos;
    size_ = size;
  }
  // Empties the window and gives its room back.
  void Forget() {
    pos_ = -1;
    size_ = 0;
    bytes_.reset();
    room_ = 0;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t room_ = 0;
  std::size_t size_ = 0;
  std::int64_t pos_ = -1;  // file position of the first byte; -1: none
};

}  // namespace wrenbic
