#include "help/topic_body.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "platform/run_stop.h"
#include "text/short_copy.h"

namespace wrenbic {

namespace {

// Topics are filled one after the other and give their room back when they are swapped out,
// so the room one topic gives back is what the next one needs: a block given back is kept
// here (one of each kind, the larger, up to kSpareMost bytes) and taken up again by the next
// list that grows, which saves an allocation and the copies of its growth steps. A list that
// asks for much less room does not take it: the built-in topics stay in memory through the
// whole reading, most of them small, and would each keep a large block.
constexpr std::size_t kSpareMost = 16 * 1024;
constexpr std::size_t kSpareWaste = 4;  // the spare block at most this many times the room asked

template <typename T>
struct SpareBlock {
  std::unique_ptr<T[]> block;
  std::size_t room = 0;  // in elements

  // A block of at least `want` elements, the spare one when it is large enough; `got` is set
  // to its room.
  std::unique_ptr<T[]> Take(std::size_t want, std::size_t& got) {
    if (block && room >= want && room <= kSpareWaste * want) {
      got = room;
      room = 0;
      return std::move(block);
    }
    got = want;
    return std::make_unique_for_overwrite<T[]>(want);
  }
  // Keeps a block given back when it is the larger and not too large; frees it otherwise.
  // With `usual`, the room most lists ask for first, a spare block too large to be taken for
  // that gives way to the block given back, so that one large list does not leave the
  // many small ones to allocate.
  void Give(std::unique_ptr<T[]> given, std::size_t given_room, std::size_t usual = 0) {
    if (!given || given_room * sizeof(T) > kSpareMost) return;
    if (given_room <= room && (usual == 0 || room <= kSpareWaste * usual)) return;
    block = std::move(given);
    room = given_room;
  }
};

thread_local SpareBlock<char> spare_link_block;

// A list is compacted when its topic is put away, and then stays for the rest of the run:
// the blocks of compacted lists are carved out of shared chunks, one allocation for hundreds
// of lists where each would take one of its own. Every carved block is preceded by the
// address of its chunk; a chunk counts the blocks carved out of it that are still held, and
// one more while lists are being carved out of it, and goes when the count drops to zero.
class CarvedRoom {
 public:
  static constexpr std::size_t kChunkBytes = 16 * 1024;
  static constexpr std::size_t kLargest = kChunkBytes / 16;  // larger blocks are not carved
  CarvedRoom() = default;
  CarvedRoom(const CarvedRoom&) = delete;
  CarvedRoom& operator=(const CarvedRoom&) = delete;
  ~CarvedRoom() {
    if (current_ != nullptr) Drop(current_);
  }

  // A block of `bytes` bytes, four-byte aligned; null when it is too large to be carved.
  char* Carve(std::size_t bytes) {
    if (bytes > kLargest) return nullptr;
    const std::size_t need = (sizeof(Chunk*) + bytes + 7) / 8 * 8;
    if (current_ == nullptr || current_->used + need > kChunkBytes) {
      if (current_ != nullptr) Drop(current_);
      current_ = new Chunk;
    }
    char* at = current_->bytes + current_->used;
    current_->used += need;
    current_->held.fetch_add(1, std::memory_order_relaxed);
    std::memcpy(at, &current_, sizeof(Chunk*));
    return at + sizeof(Chunk*);
  }
  // Gives back a block that Carve gave out, on whichever thread.
  static void Free(char* block) {
    Chunk* chunk = nullptr;
    std::memcpy(&chunk, block - sizeof(Chunk*), sizeof(Chunk*));
    Drop(chunk);
  }

 private:
  struct Chunk {
    std::atomic<std::uint32_t> held{1};  // the carver's count
    std::size_t used = 0;
    alignas(8) char bytes[kChunkBytes];
  };
  static void Drop(Chunk* chunk) {
    if (chunk->held.fetch_sub(1, std::memory_order_acq_rel) == 1) delete chunk;
  }
  Chunk* current_ = nullptr;
};

thread_local CarvedRoom carved_room;
thread_local SpareBlock<char> spare_line_bytes;
thread_local SpareBlock<std::uint32_t> spare_line_starts;

}  // namespace

// The first room of a list of link targets: most topics with links hold a few dozen, and a
// smaller start would cost them several growth steps, each a new block and a copy.
constexpr std::size_t kFirstKeys = 16;
constexpr std::size_t kFirstKeyBytes = 256;

LinkTargetList& LinkTargetList::operator=(LinkTargetList&& from) noexcept {
  if (this == &from) return *this;
  FreeBlock(false);
  block_ = std::exchange(from.block_, nullptr);
  count_ = std::exchange(from.count_, 0);
  carved_ = std::exchange(from.carved_, false);
  key_room_ = std::exchange(from.key_room_, 0);
  size_ = std::exchange(from.size_, 0);
  byte_room_ = std::exchange(from.byte_room_, 0);
  return *this;
}

void LinkTargetList::FreeBlock(bool to_spare) {
  if (block_ == nullptr) return;
  if (carved_) {
    CarvedRoom::Free(block_);
  } else if (to_spare) {
    spare_link_block.Give(std::unique_ptr<char[]>(block_), 4 * std::size_t{key_room_} + byte_room_,
                          4 * kFirstKeys + kFirstKeyBytes);
  } else {
    delete[] block_;
  }
  block_ = nullptr;
  carved_ = false;
}

void LinkTargetList::Regrow(std::size_t key_room, std::size_t byte_room) {
  key_room = std::max<std::size_t>(key_room, count_);
  byte_room = std::max<std::size_t>(byte_room, size_);
  if (key_room == key_room_ && byte_room == byte_room_) return;
  char* block = nullptr;
  bool carved = false;
  if (key_room + byte_room > 0) {
    const std::size_t want = 4 * key_room + byte_room;
    if (key_room == count_ && byte_room == size_) {
      // Compacted: the list stays as it is, in carved room when it fits.
      block = carved_room.Carve(want);
      carved = block != nullptr;
      if (!carved) block = std::make_unique_for_overwrite<char[]>(want).release();
    } else {
      std::size_t got = 0;
      block = spare_link_block.Take(want, got).release();
      if (got > want) {
        // A larger spare block: a quarter of the surplus goes to key ends, the rest to bytes.
        key_room += (got - want) / 16;
        byte_room = got - 4 * key_room;
      }
    }
    if (count_ > 0) std::memcpy(block, block_, 4 * std::size_t{count_});
    if (size_ > 0) std::memcpy(block + 4 * key_room, Bytes(), size_);
  }
  FreeBlock(true);
  block_ = block;
  carved_ = carved;
  key_room_ = static_cast<std::uint32_t>(key_room);
  byte_room_ = static_cast<std::uint32_t>(byte_room);
}

void LinkTargetList::InsertElsewhere(std::string_view key, std::size_t n) {
  const std::size_t count = count_;
  if (n > count) Fatal(kErrorListPosition, "LinkTargetList.Insert");
  CheckRoom(count, "LinkTargetList.Insert");
  const auto length = static_cast<std::uint32_t>(key.size());
  if (count == key_room_ || size_ + length > byte_room_) {
    Regrow(count == key_room_ ? std::max<std::size_t>(2 * count, kFirstKeys) : key_room_,
           size_ + length > byte_room_
               ? std::max<std::size_t>(
                     {2 * std::size_t{byte_room_}, size_ + length + 48, kFirstKeyBytes})
               : byte_room_);
  }
  std::uint32_t* ends = Ends();
  char* bytes = Bytes();
  const std::size_t at = count - n;  // the new key's index
  const std::uint32_t start = at == 0 ? 0 : ends[at - 1];
  if (n > 0) {
    // Make the gap: the later keys and their ends move up.
    std::memmove(bytes + start + length, bytes + start, size_ - start);
    std::memmove(ends + at + 1, ends + at, 4 * (count - at));
  }
  CopyShort(bytes + start, key.data(), length);
  ends[at] = start + length;
  for (std::size_t k = at + 1; k <= count; ++k) ends[k] += length;
  ++count_;
  size_ += length;
}

void LinkTargetList::AppendFrom(const LinkTargetList& from, std::size_t first, std::size_t count) {
  if (count == 0) return;
  const std::uint32_t* from_ends = from.Ends();
  const std::uint32_t begin = first == 0 ? 0 : from_ends[first - 1];
  const std::uint32_t length = from_ends[first + count - 1] - begin;
  if (count_ + count > key_room_ || size_ + length > byte_room_) {
    Regrow(count_ + count > key_room_ ? std::max<std::size_t>(2 * key_room_, count_ + count)
                                      : key_room_,
           size_ + length > byte_room_ ? std::max<std::size_t>(2 * byte_room_, size_ + length + 48)
                                       : byte_room_);
  }
  std::memcpy(Bytes() + size_, from.Bytes() + begin, length);
  std::uint32_t* ends = Ends();
  for (std::size_t k = 0; k < count; ++k) ends[count_ + k] = from_ends[first + k] - begin + size_;
  count_ = static_cast<std::uint16_t>(count_ + count);
  size_ += length;
}

void LinkTargetList::RemoveLast() {
  if (count_ == 0) Fatal(kErrorListPosition, "LinkTargetList.RemoveLast");
  --count_;
  size_ = count_ == 0 ? 0 : Ends()[count_ - 1];
}

namespace {
// The room a body's lines get when the first line arrives, in bytes.
constexpr std::size_t kFirstRoom = 512;
// Beyond this room a list grows by a quarter: the built-in topics that collect index lines
// stay in memory for the whole reading and would otherwise hold up to half their room unused.
constexpr std::size_t kDoublingRoom = 64 * 1024;
}  // namespace

LineList::~LineList() = default;

// The room of a list given back, kept for the next list that needs one.
std::unique_ptr<LineList::Room>& LineList::SpareRoom() {
  thread_local std::unique_ptr<Room> spare;
  return spare;
}

LineList::Room& LineList::Held() const {
  if (!room_) {
    std::unique_ptr<Room>& spare = SpareRoom();
    room_ = spare ? std::move(spare) : std::make_unique<Room>();
  }
  return *room_;
}

void LineList::FreeRoom() {
  if (!room_) return;
  FreeBytes();
  FreeStarts();
  room_->texts.reset();
  SpareRoom() = std::move(room_);
}

// Grows in large steps: most topics are a few hundred bytes, and a body gives all its room
// back when it is swapped out.
void LineList::Reserve(std::size_t more) {
  Room& r = Held();
  if (r.size + more <= r.room) return;
  const std::size_t step = r.room < kDoublingRoom ? r.room : r.room / 4;
  std::size_t room = std::max({std::size_t{r.room} + step, kFirstRoom, r.size + more});
  auto bytes = spare_line_bytes.Take(room, room);
  if (r.size > 0) std::memcpy(bytes.get(), r.bytes.get(), r.size);
  spare_line_bytes.Give(std::move(r.bytes), r.room);
  r.bytes = std::move(bytes);
  r.room = static_cast<std::uint32_t>(room);
}

void LineList::ReserveLines(std::size_t lines) {
  Room& r = Held();
  if (lines <= r.starts_room) return;
  auto starts = spare_line_starts.Take(lines, lines);
  if (count_ > 0 && r.starts) std::memcpy(starts.get(), r.starts.get(), 4 * std::size_t{count_});
  FreeStarts();
  r.starts = std::move(starts);
  r.starts_room = static_cast<std::uint32_t>(lines);
}

void LineList::FreeBytes() {
  if (!room_) return;
  spare_line_bytes.Give(std::move(room_->bytes), room_->room);
  room_->bytes.reset();
  room_->size = 0;
  room_->room = 0;
}

void LineList::FreeStarts() {
  if (!room_) return;
  spare_line_starts.Give(std::move(room_->starts), room_->starts_room);
  room_->starts.reset();
  room_->starts_room = 0;
}

void LineList::push_back(std::string_view text) {
  Changed();
  if (released_) Unrelease();
  text = text.substr(0, Text255::kMax);
  Room& r = Held();
  if (r.size + 1 + text.size() > r.room) Reserve(1 + text.size());
  if (count_ == r.starts_room) ReserveLines(std::max<std::size_t>(2 * count_, kFirstRoom / 16));
  r.starts[count_] = r.size;
  r.bytes[r.size] = static_cast<char>(static_cast<unsigned char>(text.size()));
  CopyShort(r.bytes.get() + r.size + 1, text.data(), text.size());
  r.size += static_cast<std::uint32_t>(1 + text.size());
  ++count_;
}

void LineList::AppendCounted(std::string_view counted, std::size_t count) {
  if (count == 0) return;
  Changed();
  if (released_) Unrelease();
  Room& r = Held();
  if (r.size + counted.size() > r.room) Reserve(counted.size());
  if (count_ + count > r.starts_room) {
    ReserveLines(std::max<std::size_t>({2 * std::size_t{count_}, count_ + count, kFirstRoom / 16}));
  }
  std::memcpy(r.bytes.get() + r.size, counted.data(), counted.size());
  std::uint32_t at = r.size;
  for (std::size_t i = 0; i < count; ++i) {
    r.starts[count_ + i] = at;
    at += 1 + static_cast<unsigned char>(r.bytes[at]);
  }
  r.size += static_cast<std::uint32_t>(counted.size());
  count_ += static_cast<std::uint32_t>(count);
}

void LineList::pop_back() {
  Changed();
  if (count_ == 0) Fatal(kErrorListPosition, "LineList.pop_back");
  if (released_) Unrelease();
  --count_;
  room_->size = room_->starts[count_];
}

void LineList::clear() {
  Changed();
  FreeRoom();
  count_ = 0;
  released_ = false;
}

void LineList::Empty() {
  Changed();
  if (released_) {
    clear();
    return;
  }
  count_ = 0;
  if (room_) room_->size = 0;
}

void LineList::reserve(std::size_t lines) {
  if (released_) return;
  ReserveLines(lines);
}

bool LineList::AssignCounted(std::string_view counted, std::size_t count) {
  auto starts = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pos >= counted.size()) return false;
    starts[i] = static_cast<std::uint32_t>(pos);
    pos += 1 + static_cast<unsigned char>(counted[pos]);
  }
  if (pos != counted.size()) return false;
  Changed();
  FreeBytes();
  Reserve(counted.size());
  Room& r = Held();
  if (!counted.empty()) std::memcpy(r.bytes.get(), counted.data(), counted.size());
  r.size = static_cast<std::uint32_t>(counted.size());
  FreeStarts();
  r.starts = std::move(starts);
  r.starts_room = static_cast<std::uint32_t>(count);
  count_ = static_cast<std::uint32_t>(count);
  released_ = false;
  return true;
}

void LineList::Release() {
  Changed();
  FreeRoom();
  released_ = true;
}

void LineList::Unrelease() {
  FreeBytes();
  Reserve(count_);
  Room& r = Held();
  if (count_ > 0) std::memset(r.bytes.get(), 0, count_);
  r.size = count_;
  FreeStarts();
  ReserveLines(count_);
  for (std::uint32_t i = 0; i < count_; ++i) r.starts[i] = i;
  released_ = false;
}

const std::vector<Text255>& LineList::Texts() const {
  Room& r = Held();
  if (!r.texts) {
    r.texts = std::make_unique<std::vector<Text255>>();
    r.texts->reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) r.texts->emplace_back(View(i));
  }
  return *r.texts;
}

// The creator's step is not used: the lists grow geometrically, which keeps appending cheap
// for the large built-in topics, and a body gives back its spare room when it is swapped out.
// A body of capacity 1 gets its room with its first line and link.
TopicBody::TopicBody(std::size_t capacity, std::size_t /*step*/) {
  if (capacity > 1) {
    Lines.reserve(capacity);
    LinkTargets.Reserve(capacity);
  }
}

void TopicBody::AppendLine(std::string_view text) {
  CheckRoom(Lines.size(), "TopicBody.AddLine");
  Lines.push_back(text);
}

}  // namespace wrenbic
