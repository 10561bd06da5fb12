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

void RenderBuffer::DrainPieces() {
  if (sink_ == nullptr || size_ < drain_at_) return;
  const std::size_t whole = size_ - size_ % drain_at_;
  sink_->Take(std::string_view(bytes_.get(), whole));
  size_ -= whole;
  if (size_ > 0) std::memmove(bytes_.get(), bytes_.get() + whole, size_);
}

// Doubles the room (at least), so that a large topic costs few copies.
void RenderBuffer::Grow(std::size_t n) {
  // With a sink, the whole pieces held go out first; the room grows only for more than
  // that leaves.
  DrainPieces();
  if (n <= room_ - size_) return;
  const std::size_t room = std::max({kFirstRoom, 2 * room_, size_ + n});
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  room_ = room;
}

}  // namespace wrenbic
