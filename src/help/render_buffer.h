#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace wrenbic {

// The bytes topics render to, held until they are written out: Room(n) gives the place for
// at least n further bytes, and Wrote(end) takes the bytes from there up to `end`. The
// buffer grows as needed, or, with a sink, hands its bytes to the sink in pieces of a given
// size once it holds one, keeping the rest: so the sink gets pieces of one size, back to
// back, and only the last one (at Drain) is shorter.
class RenderBuffer {
 public:
  // Where the bytes of a buffer with a sink go.
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void Take(std::string_view bytes) = 0;
  };
  // From now on the bytes go to `sink` in pieces of `at` bytes (at least 1).
  void DrainInto(Sink* sink, std::size_t at) {
    sink_ = sink;
    drain_at_ = at == 0 ? 1 : at;
  }
  // Hands all the bytes held to the sink, if there is one.
  void Drain() {
    if (sink_ == nullptr || size_ == 0) return;
    sink_->Take(view());
    size_ = 0;
  }

  char* Room(std::size_t n) {
    if (n > room_ - size_) Grow(n);
    return bytes_.get() + size_;
  }
  // The end of the room given by the last Room call: the bytes up to there may be written
  // before the next Wrote.
  char* RoomEnd() { return bytes_.get() + room_; }
  void Wrote(const char* end) {
    size_ = static_cast<std::size_t>(end - bytes_.get());
    if (size_ >= drain_at_) DrainPieces();
  }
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
  // Hands the whole pieces held to the sink and moves the rest to the front.
  void DrainPieces();

  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
  Sink* sink_ = nullptr;
  std::size_t drain_at_ = static_cast<std::size_t>(-1);
};

}  // namespace wrenbic
