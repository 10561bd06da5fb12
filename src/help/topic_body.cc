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
// Topic entries and bodies have chunks of their own: they live longer than most link lists.
thread_local CarvedRoom topic_room;

// A block for a topic object of `bytes` bytes: carved when small enough, else allocated.
void* CarveTopicObject(std::size_t bytes) {
  if (char* block = topic_room.Carve(bytes)) return block;
  return ::operator new(bytes);
}
void FreeTopicObject(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes <= CarvedRoom::kLargest) {
    CarvedRoom::Free(static_cast<char*>(block));
  } else {
    ::operator delete(block);
  }
}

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
// A room given back keeps its block for the next list up to this size.
constexpr std::size_t kSpareRoomMost = 16 * 1024;
}  // namespace

LineList::~LineList() { FreeRoom(); }

LineList& LineList::operator=(LineList&& other) noexcept {
  if (this != &other) {
    FreeRoom();
    room_ = std::move(other.room_);
    count_ = std::exchange(other.count_, 0);
    released_ = std::exchange(other.released_, false);
  }
  return *this;
}

void LineRoom::TakeBack() {
  if (size > block_room) {
    block = std::make_unique_for_overwrite<char[]>(size);
    block_room = size;
  }
  if (size > 0) std::memcpy(block.get(), data, size);
  arena = nullptr;
  data = block.get();
  room = block_room;
}

// The rooms of lists given back, kept for the next lists that need one: while a table is cut
// out of a topic, two lists fill at once.
std::array<std::unique_ptr<LineRoom>, 2>& LineList::SpareRooms() {
  thread_local std::array<std::unique_ptr<LineRoom>, 2> spare;
  return spare;
}

LineRoom& LineList::Held() const {
  if (!room_) {
    auto& spare = SpareRooms();
    std::unique_ptr<LineRoom>& larger =
        spare[0] && (!spare[1] || spare[0]->room >= spare[1]->room) ? spare[0] : spare[1];
    room_ = larger ? std::move(larger) : std::make_unique<LineRoom>();
  }
  return *room_;
}

void LineList::FreeRoom() {
  if (!room_) return;
  if (room_->arena != nullptr) room_->arena->Drop(*room_);
  room_->texts.reset();
  if (room_->block_room > kSpareRoomMost) {
    room_->block.reset();
    room_->block_room = 0;
  }
  room_->Unlend();
  // Into an empty place, or in the place of a smaller room.
  auto& spare = SpareRooms();
  std::unique_ptr<LineRoom>& smaller =
      !spare[0] || (spare[1] && spare[0]->room <= spare[1]->room) ? spare[0] : spare[1];
  if (!smaller || smaller->room < room_->room) {
    smaller = std::move(room_);
  } else {
    room_.reset();
  }
}

void LineList::Prepare() {
  Changed();
  if (released_) Unrelease();
  Held();
}

// Grows in large steps: most topics are a few hundred bytes, and a body gives all its room
// back when it is swapped out.
void LineList::Reserve(std::size_t more) {
  LineRoom& r = Held();
  if (r.size + more <= r.room) return;
  if (r.arena != nullptr) {
    r.arena->Grow(r, more);
    return;
  }
  const std::size_t step = r.room < kDoublingRoom ? r.room : r.room / 4;
  const std::size_t room = std::max({std::size_t{r.room} + step, kFirstRoom, r.size + more});
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  if (r.size > 0) std::memcpy(bytes.get(), r.data, r.size);
  r.block = std::move(bytes);
  r.block_room = static_cast<std::uint32_t>(room);
  r.data = r.block.get();
  r.room = r.block_room;
}

LineRoom* LineList::LendTo(LineArena& arena) {
  if (count_ > 0 || released_) return nullptr;
  LineRoom& r = Held();
  if (r.arena != nullptr) return nullptr;
  Changed();
  r.size = 0;
  r.last = 0;
  r.arena = &arena;
  return &r;
}

std::size_t LineList::StartOf(std::size_t i) const {
  const char* bytes = room_->data;
  std::size_t at = 0;
  for (; i > 0; --i) at += 1 + static_cast<unsigned char>(bytes[at]);
  return at;
}

namespace {
// Where the last of the `count` counted texts in `counted` starts and where they end
// together; false when they run beyond it.
bool WalkCounted(std::string_view counted, std::size_t count, std::size_t* last, std::size_t* end) {
  std::size_t pos = 0;
  *last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pos >= counted.size()) return false;
    *last = pos;
    pos += 1 + static_cast<unsigned char>(counted[pos]);
  }
  *end = pos;
  return pos <= counted.size();
}
}  // namespace

void LineList::pop_back() {
  Changed();
  if (count_ == 0) Fatal(kErrorListPosition, "LineList.pop_back");
  if (released_) Unrelease();
  --count_;
  room_->size = room_->last;
  room_->last = count_ == 0 ? 0 : static_cast<std::uint32_t>(StartOf(count_ - 1));
}

void LineList::clear() {
  FreeRoom();
  count_ = 0;
  released_ = false;
}

bool LineList::AssignCounted(std::string_view counted, std::size_t count) {
  std::size_t last = 0;
  std::size_t end = 0;
  if (!WalkCounted(counted, count, &last, &end) || end != counted.size()) return false;
  Changed();
  released_ = false;
  LineRoom& r = Held();
  r.size = 0;
  if (counted.size() > r.room) Reserve(counted.size());
  if (!counted.empty()) std::memcpy(r.data, counted.data(), counted.size());
  r.size = static_cast<std::uint32_t>(counted.size());
  r.last = static_cast<std::uint32_t>(last);
  count_ = static_cast<std::uint32_t>(count);
  return true;
}

void LineList::Release() {
  FreeRoom();
  released_ = true;
}

void LineList::Unrelease() {
  released_ = false;
  LineRoom& r = Held();
  r.size = 0;
  Reserve(count_);
  if (count_ > 0) std::memset(r.data, 0, count_);
  r.size = count_;
  r.last = count_ == 0 ? 0 : count_ - 1;
}

const std::vector<Text255>& LineList::Texts() const {
  LineRoom& r = Held();
  if (!r.texts) {
    r.texts = std::make_unique<std::vector<Text255>>();
    r.texts->reserve(count_);
    for (std::size_t i = 0, at = 0; i < count_; ++i) {
      const std::size_t n = released_ ? 0 : static_cast<unsigned char>(r.data[at]);
      r.texts->emplace_back(released_ ? std::string_view() : std::string_view(r.data + at + 1, n));
      at += 1 + n;
    }
  }
  return *r.texts;
}

// The creator's step is not used: the lists grow geometrically, which keeps appending cheap
// for the large built-in topics, and a body gives back its spare room when it is swapped out.
// A body of capacity 1 gets its room with its first line and link.
TopicBody::TopicBody(std::size_t capacity, std::size_t /*step*/) {
  if (capacity > 1) LinkTargets.Reserve(capacity);
}

void* TopicBody::operator new(std::size_t bytes) { return CarveTopicObject(bytes); }
void TopicBody::operator delete(void* block, std::size_t bytes) { FreeTopicObject(block, bytes); }
void* TopicEntry::operator new(std::size_t bytes) { return CarveTopicObject(bytes); }
void TopicEntry::operator delete(void* block, std::size_t bytes) { FreeTopicObject(block, bytes); }

}  // namespace wrenbic
