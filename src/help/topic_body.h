#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// The body lines of a topic, held back to back as counted texts (a length byte, then that
// many bytes), which is how the swap record stores them: a body goes out to the swap store
// in one piece and comes back in one piece, and filling it costs no allocation per line.
// While the body is swapped out only the number of lines is kept; each line then reads as
// the empty text. An empty line is the single length byte 0. The room of the lines lies in
// a block of its own that a released list gives back, so that a registered body, held for
// the whole run, keeps only the count.
class LineList {
 public:
  LineList() = default;
  LineList(LineList&&) noexcept = default;
  LineList& operator=(LineList&&) noexcept = default;
  ~LineList();

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Line i as it is stored; the empty text while the lines are released.
  std::string_view View(std::size_t i) const {
    if (released_) return {};
    const std::size_t start = room_->starts[i];
    const char* bytes = room_->bytes.get();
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
  void push_back(std::string_view text);
  // Appends the `count` counted texts that make up `counted` exactly, as one piece.
  void AppendCounted(std::string_view counted, std::size_t count);
  void pop_back();
  void clear();
  // Holds no line any more but keeps its room, for a list that is filled again.
  void Empty();
  void reserve(std::size_t lines);

  // The lines as counted texts, back to back; empty while released.
  std::string_view Counted() const {
    return room_ ? std::string_view(room_->bytes.get(), room_->size) : std::string_view();
  }
  // Replaces the lines by the `count` counted texts that make up `counted` exactly; false
  // (and the list unchanged) when they do not.
  bool AssignCounted(std::string_view counted, std::size_t count);
  // Gives back the room of the texts and keeps only their number.
  void Release();
  bool released() const { return released_; }

 private:
  // The room of the lines: the counted texts (size bytes used, room held), where each
  // line's length byte is (starts_room entries held), and the copies operator[] gives out.
  struct Room {
    std::unique_ptr<char[]> bytes;
    std::unique_ptr<std::uint32_t[]> starts;
    std::uint32_t size = 0;
    std::uint32_t room = 0;
    std::uint32_t starts_room = 0;
    std::unique_ptr<std::vector<Text255>> texts;
  };
  // The room, made when first needed; a room given back waits in SpareRoom for the next.
  Room& Held() const;
  static std::unique_ptr<Room>& SpareRoom();
  // Turns released lines back into that many empty lines, so that the list can change.
  void Unrelease();
  const std::vector<Text255>& Texts() const;
  void Changed() {
    if (room_) room_->texts.reset();
  }

  // Makes room for `more` further bytes.
  void Reserve(std::size_t more);
  void ReserveLines(std::size_t lines);
  void FreeBytes();
  void FreeStarts();
  // Gives the whole room back.
  void FreeRoom();

  mutable std::unique_ptr<Room> room_;  // null: no room held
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
  void AppendLine(std::string_view text);
  void SetTitle(const Text255& text) { Title = text; }
  void SetSubtitle(const Text255& text) { Subtitle = text; }
  void AddLinkTarget(std::string_view text, std::size_t n) { LinkTargets.Insert(text, n); }
  void AddLinkTargetFirst(std::string_view text) { LinkTargets.InsertFirst(text); }
};

// A registered topic: its name (the directory's sort key), its number (0 until the document
// is closed) and its body.
struct TopicEntry {
  Text255 Name;  // empty: absent
  std::uint16_t Number = 0;
  std::unique_ptr<TopicBody> Body;
};

}  // namespace wrenbic
