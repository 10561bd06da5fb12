#include "help/render_buffer.h"

#include <algorithm>
#include <cstring>

namespace wrenbic {

namespace {

// The least room a buffer starts with: most topics fit.
constexpr std::size_t kFirstRoom = 2048;

}  // namespace

void RenderBuffer::Append(std::string_view bytes) {
  char* out = Room(bytes.size());
  if (!bytes.empty()) std::memcpy(out, bytes.data(), bytes.size());
  Wrote(out + bytes.size());
}

void RenderBuffer::Clear(std::size_t keep) {
  size_ = 0;
  if (room_ > keep) {
    bytes_.reset();
    room_ = 0;
  }
}

// Doubles the room (at least), so that a large topic costs few copies.
void RenderBuffer::Grow(std::size_t n) {
  // With a sink, the bytes held go out first; the room grows only for more than it holds.
  Drain();
  if (n <= room_ - size_) return;
  const std::size_t room = std::max({kFirstRoom, 2 * room_, size_ + n});
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  room_ = room;
}

}  // namespace wrenbic
