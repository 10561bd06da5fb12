#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run_stop.h"
#include "text/limits.h"
#include "text/marks.h"
#include "text/short_copy.h"
#include "text/text255.h"

namespace wrenbic {

// The ordered link targets of a topic: entry k is the key of the topic's k-th link. Stays in
// memory for the whole run, so it is kept compact.
class LinkTargetList {
 public:
  LinkTargetList() = default;
  LinkTargetList(LinkTargetList&& from) noexcept { *this = std::move(from); }
  LinkTargetList& operator=(LinkTargetList&& from) noexcept;
  ~LinkTargetList() { FreeBlock(false); }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The key of link k; valid until the list changes.
  std::string_view operator[](std::size_t k) const {
    const std::uint32_t* ends = Ends();
    const std::size_t start = k == 0 ? 0 : ends[k - 1];
    return std::string_view(Bytes() + start, ends[k] - start);
  }
  // Inserts at position size() - n; n = 0 appends. Error 213 when n > size(), error 214
  // when the list is full. A key is cut to 255 characters. Appending within the room held,
  // what nearly every link does, is done inline.
  void Insert(std::string_view key, std::size_t n) {
    if (key.size() > Text255::kMax) key = key.substr(0, Text255::kMax);
    const auto length = static_cast<std::uint32_t>(key.size());
    if (n == 0 && count_ < key_room_ && size_ + length <= byte_room_ && count_ < kMaxListEntries) {
      CopyShort(Bytes() + size_, key.data(), length);
      size_ += length;
      Ends()[count_] = size_;
      ++count_;
      return;
    }
    InsertElsewhere(key, n);
  }
  void InsertFirst(std::string_view key) { Insert(key, size()); }
  // Appends keys first .. first + count - 1 of `from`, in their order. The caller makes
  // sure that the list has room for them.
  void AppendFrom(const LinkTargetList& from, std::size_t first, std::size_t count);
  // Error 213 when the list is empty.
  void RemoveLast();
  // Holds no key any more but keeps its room, for a list that is filled again.
  void Empty() {
    count_ = 0;
    size_ = 0;
  }
  void Reserve(std::size_t capacity) {
    Regrow(std::max<std::size_t>(capacity, key_room_), byte_room_);
  }
  // Gives back the room reserved beyond the entries held (the list stays resident), when
  // that is more than a quarter of the block.
  void Compact() {
    const std::size_t held = 4 * std::size_t{count_} + size_;
    const std::size_t room = 4 * std::size_t{key_room_} + byte_room_;
    if (room - held > room / 4) Regrow(count_, size_);
  }

 private:
  // One block holds where each key ends (key_room_ four-byte offsets), then the keys back
  // to back (byte_room_ bytes): a resident body pays a few bytes per key, where a text of
  // its own per key would cost 32 bytes and often a block besides.
  const std::uint32_t* Ends() const { return reinterpret_cast<const std::uint32_t*>(block_); }
  std::uint32_t* Ends() { return reinterpret_cast<std::uint32_t*>(block_); }
  const char* Bytes() const { return block_ + 4 * std::size_t{key_room_}; }
  char* Bytes() { return block_ + 4 * std::size_t{key_room_}; }
  // Gives the block back: to the room it was carved out of, or (when `to_spare`) to the
  // spare block for the next list that grows, or to the heap.
  void FreeBlock(bool to_spare);
  // Insert for a key that goes before others or needs more room.
  void InsertElsewhere(std::string_view key, std::size_t n);
  // Moves the list into a block of the given room (at least what it holds).
  void Regrow(std::size_t key_room, std::size_t byte_room);

  char* block_ = nullptr;    // of new[], or carved out of the compacted lists' room
  std::uint16_t count_ = 0;  // at most kMaxListEntries
  bool carved_ = false;      // block_ was carved
  std::uint32_t key_room_ = 0;
  std::uint32_t size_ = 0;  // bytes of the keys
  std::uint32_t byte_room_ = 0;
};

class LineArena;

// Where the lines of a list lie: the counted texts at `data` (size bytes used, room bytes
// there), where the last line's length byte is, and the copies LineList::operator[] gives
// out. The bytes are the list's own block, or, while the room is lent to an arena, the end of
// the arena's bytes, where the list's lines are written in the place they are kept in.
struct LineRoom {
  char* data = nullptr;
  std::uint32_t size = 0;
  std::uint32_t room = 0;
  std::uint32_t last = 0;
  std::unique_ptr<char[]> block;  // the list's own bytes (kept while the room is lent)
  std::uint32_t block_room = 0;
  LineArena* arena = nullptr;  // not null while the room lies in an arena
  std::unique_ptr<std::vector<Text255>> texts;

  // The room goes back to the list's own block, empty (the arena keeps or drops the bytes).
  void Unlend() {
    arena = nullptr;
    data = block.get();
    room = block_room;
    size = 0;
    last = 0;
  }
  // The room goes back to the list's own block with the lines it holds.
  void TakeBack();
};

// Bytes at whose end the lines of one list at a time are written where they will be kept:
// the list is lent room there (LineList::LendTo) and asks for more as it grows.
class LineArena {
 public:
  // The lent room needs `more` bytes beyond its size: the arena moves it (data, room).
  virtual void Grow(LineRoom& room, std::size_t more) = 0;
  // The list lets the room go without its lines being kept: the arena drops them.
  virtual void Drop(LineRoom& room) = 0;

 protected:
  ~LineArena() = default;
};

// The body lines of a topic, held back to back as counted texts (a length byte, then that
// many bytes), which is how the swap record stores them: a body goes out to the swap store
// in one piece and comes back in one piece, and filling it costs no allocation per line.
// While the body is swapped out only the number of lines is kept; each line then reads as
// the empty text. An empty line is the single length byte 0. The room of the lines lies in
// a block of its own that a released list gives back, so that a registered body, held for
// the whole run, keeps only the count; or it is lent by the swap store, so that the lines
// are written once, in the store's pending bytes. Only the start of the last line is kept:
// line i is found by walking the texts before it, which only tests and the last line need.
class LineList {
 public:
  LineList() = default;
  LineList(LineList&&) noexcept = default;
  LineList& operator=(LineList&& other) noexcept;
  ~LineList();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Line i as it is stored; the empty text while the lines are released.
  std::string_view View(std::size_t i) const {
    if (released_) return {};
    const char* bytes = room_->data;
    const std::size_t start = i + 1 == count_ ? room_->last : StartOf(i);
    return std::string_view(bytes + start + 1, static_cast<unsigned char>(bytes[start]));
  }
  // Line i as a Text255, and the lines as a sequence of Text255, for callers that inspect
  // a body (tests). The texts are copied out on first use after a change; references and
  // iterators stay valid until the list changes. The writer and the store use View and
  // Counted, which copy nothing.
  const Text255& operator[](std::size_t i) const { return Texts()[i]; }
  std::vector<Text255>::const_iterator begin() const { return Texts().begin(); }
  std::vector<Text255>::const_iterator end() const { return Texts().end(); }
  // A copy of the last line.
  Text255 back() const { return Text255(View(count_ - 1)); }

  // Appends a text of at most 255 characters (longer ones are cut).
  void push_back(std::string_view text) {
    if (room_ == nullptr || released_ || room_->texts) [[unlikely]]
      Prepare();
    const std::size_t n = text.size() < Text255::kMax ? text.size() : Text255::kMax;
    LineRoom& r = *room_;
    if (r.size + 1 + n > r.room) [[unlikely]]
      Reserve(1 + n);
    char* at = r.data + r.size;
    *at = static_cast<char>(static_cast<unsigned char>(n));
    CopyShort(at + 1, text.data(), n);
    r.last = r.size;
    r.size += static_cast<std::uint32_t>(1 + n);
    ++count_;
  }
  void pop_back();
  void clear();
  // The lines as counted texts, back to back; empty while released.
  std::string_view Counted() const {
    return room_ ? std::string_view(room_->data, room_->size) : std::string_view();
  }
  // Replaces the lines by the `count` counted texts that make up `counted` exactly; false
  // (and the list unchanged) when they do not.
  bool AssignCounted(std::string_view counted, std::size_t count);
  // Gives back the room of the texts and keeps only their number.
  void Release();
  bool released() const { return released_; }

  // Lends the room of an empty list (not released) to `arena`, which sets where its lines
  // go (data, room); null when the list holds lines.
  LineRoom* LendTo(LineArena& arena);
  // The room, when it is lent to `arena`.
  LineRoom* LentTo(const LineArena& arena) const {
    return room_ && room_->arena == &arena ? room_.get() : nullptr;
  }

 private:
  // Where line i's length byte is.
  std::size_t StartOf(std::size_t i) const;
  // Makes the list ready to change: its room at hand, released lines back as empty lines,
  // the copies of operator[] dropped.
  void Prepare();
  // The room, made when first needed; a room given back waits in SpareRooms for the next.
  LineRoom& Held() const;
  static std::array<std::unique_ptr<LineRoom>, 2>& SpareRooms();
  // Turns released lines back into that many empty lines, so that the list can change.
  void Unrelease();
  const std::vector<Text255>& Texts() const;
  void Changed() {
    if (room_) room_->texts.reset();
  }
  // Makes room for `more` further bytes.
  void Reserve(std::size_t more);
  // Gives the whole room back.
  void FreeRoom();

  mutable std::unique_ptr<LineRoom> room_;  // null: no room held
  std::uint32_t count_ = 0;
  bool released_ = false;
};

// The text of one help topic while it is collected, and its heading and link targets for
// the whole run. An empty text is held as absent (the empty string).
struct TopicBody {
  // `capacity` and `step` size the lists as their creator asks (1 for list-file topics, 16
  // for the built-in ones).
  explicit TopicBody(std::size_t capacity = 1, std::size_t step = 1);

  LineList Lines;
  Text255 Title;     // empty: absent
  Text255 Subtitle;  // empty: absent
  LinkTargetList LinkTargets;
  std::int64_t SwapPos = -1;     // -1: no swap record yet
  std::uint32_t SwapLength = 0;  // the size of the swap record in bytes
  bool Swapped = false;

  void AddLine(const Text255& text) { AppendLine(text.view()); }  // error 214 when full
  // The same for a text held elsewhere (at most 255 characters are kept): no Text255 needed.
  void AppendLine(std::string_view text) {
    CheckRoom(Lines.size(), "TopicBody.AddLine");
    Lines.push_back(text);
  }
  void SetTitle(const Text255& text) { Title = text; }
  void SetSubtitle(const Text255& text) { Subtitle = text; }
  void AddLinkTarget(std::string_view text, std::size_t n) { LinkTargets.Insert(text, n); }
  void AddLinkTargetFirst(std::string_view text) { LinkTargets.InsertFirst(text); }

  // Bodies are made one per topic and mostly kept to the end of the run: they are carved out
  // of shared chunks (see TopicEntry).
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes);
};

// A registered topic: its name (the directory's sort key), its number (0 until the document
// is closed) and its body.
struct TopicEntry {
  Text255 Name;  // empty: absent
  std::uint16_t Number = 0;
  std::unique_ptr<TopicBody> Body;

  // A release makes some 16,000 entries and bodies, none given back before the end: a block
  // of its own for each would cost an allocator call that splits fresh memory every time.
  // They are carved out of shared chunks instead, a bump of a pointer each.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* block, std::size_t bytes);
};

}  // namespace wrenbic
