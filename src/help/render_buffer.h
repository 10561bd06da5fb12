#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace wrenbic {

// The bytes one topic renders to, held until they are written out. It is written the way
// the document is: Room(n) gives the place for at least n further bytes, and Wrote(end)
// takes the bytes from there up to `end`; the buffer grows as needed.
class RenderBuffer {
 public:
  char* Room(std::size_t n) {
    if (n > room_ - size_) Grow(n);
    return bytes_.get() + size_;
  }
  void Wrote(const char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
  void Append(std::string_view bytes);
  // Makes room for `n` bytes in all, so that rendering up to that many takes no memory.
  void Reserve(std::size_t n) {
    if (n > room_) Grow(n - size_);
  }

  std::string_view view() const { return std::string_view(bytes_.get(), size_); }
  // Empties the buffer for the next topic. A room grown beyond `keep` bytes for an
  // uncommonly large topic is given back.
  void Clear(std::size_t keep);

 private:
  void Grow(std::size_t n);

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

}  // namespace wrenbic
