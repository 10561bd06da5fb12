#include "help/topic_body.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "help/limits.h"
#include "help/swap_store.h"
#include "platform/run_stop.h"

namespace wrenbic {

void LinkTargetList::Insert(const Text255& key, std::size_t n) {
  const std::size_t count = ends_.size();
  if (n > count) Fatal(kErrorListPosition, "LinkTargetList.Insert");
  CheckRoom(count, "LinkTargetList.Insert");
  const std::size_t at = count - n;  // the new key's index
  const std::size_t start = at == 0 ? 0 : ends_[at - 1];
  const auto length = static_cast<std::uint32_t>(key.size());
  if (n == 0) {  // the common case: a link after every link recorded so far
    bytes_.append(key.view());
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    return;
  }
  bytes_.insert(start, key.view());
  ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(at),
               static_cast<std::uint32_t>(start) + length);
  for (std::size_t k = at + 1; k <= count; ++k) ends_[k] += length;
}

void LinkTargetList::RemoveLast() {
  if (ends_.empty()) Fatal(kErrorListPosition, "LinkTargetList.RemoveLast");
  ends_.pop_back();
  bytes_.resize(ends_.empty() ? 0 : ends_.back());
}

namespace {
// The room a body's lines get when the first line arrives, in bytes.
constexpr std::size_t kFirstRoom = 512;
}  // namespace

// Grows in large steps: most topics are a few hundred bytes, and a body gives all its room
// back when it is swapped out.
void LineList::Reserve(std::size_t more) {
  if (size_ + more <= room_) return;
  const std::size_t room = std::max({2 * room_, kFirstRoom, size_ + more});
  auto bytes = std::make_unique_for_overwrite<char[]>(room);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  room_ = room;
}

void LineList::FreeBytes() {
  bytes_.reset();
  size_ = 0;
  room_ = 0;
}

void LineList::push_back(std::string_view text) {
  Changed();
  if (released_) Unrelease();
  text = text.substr(0, Text255::kMax);
  Reserve(1 + text.size());
  if (starts_.size() == starts_.capacity()) {
    starts_.reserve(std::max<std::size_t>(2 * starts_.capacity(), kFirstRoom / 16));
  }
  starts_.push_back(static_cast<std::uint32_t>(size_));
  bytes_[size_] = static_cast<char>(static_cast<unsigned char>(text.size()));
  if (!text.empty()) std::memcpy(bytes_.get() + size_ + 1, text.data(), text.size());
  size_ += 1 + text.size();
  ++count_;
}

void LineList::pop_back() {
  Changed();
  if (count_ == 0) Fatal(kErrorListPosition, "LineList.pop_back");
  if (released_) Unrelease();
  size_ = starts_.back();
  starts_.pop_back();
  --count_;
}

void LineList::clear() {
  Changed();
  FreeBytes();
  std::vector<std::uint32_t>().swap(starts_);
  count_ = 0;
  released_ = false;
}

void LineList::reserve(std::size_t lines) {
  if (released_) return;
  starts_.reserve(lines);
}

bool LineList::AssignCounted(std::string_view counted, std::size_t count) {
  std::vector<std::uint32_t> starts;
  starts.reserve(count);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (pos >= counted.size()) return false;
    starts.push_back(static_cast<std::uint32_t>(pos));
    pos += 1 + static_cast<unsigned char>(counted[pos]);
  }
  if (pos != counted.size()) return false;
  Changed();
  FreeBytes();
  Reserve(counted.size());
  if (!counted.empty()) std::memcpy(bytes_.get(), counted.data(), counted.size());
  size_ = counted.size();
  starts_ = std::move(starts);
  count_ = count;
  released_ = false;
  return true;
}

void LineList::Release() {
  Changed();
  FreeBytes();
  std::vector<std::uint32_t>().swap(starts_);
  released_ = true;
}

void LineList::Unrelease() {
  FreeBytes();
  Reserve(count_);
  if (count_ > 0) std::memset(bytes_.get(), 0, count_);
  size_ = count_;
  starts_.resize(count_);
  for (std::size_t i = 0; i < count_; ++i) starts_[i] = static_cast<std::uint32_t>(i);
  released_ = false;
}

const std::vector<Text255>& LineList::Texts() const {
  if (!texts_) {
    texts_ = std::make_unique<std::vector<Text255>>();
    texts_->reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) texts_->emplace_back(View(i));
  }
  return *texts_;
}

// The creator's step is not used: the lists grow geometrically, which keeps appending cheap
// for the large built-in topics, and a body gives back its spare room when it is swapped out.
TopicBody::TopicBody(std::size_t capacity, std::size_t /*step*/) {
  Lines.reserve(capacity);
  LinkTargets.Reserve(capacity);
}

void TopicBody::AddLine(const Text255& text) {
  CheckRoom(Lines.size(), "TopicBody.AddLine");
  Lines.push_back(text.view());
}

std::unique_ptr<TopicEntry> MakeTopicEntry(const Text255& name, std::unique_ptr<TopicBody> body,
                                           SwapStore& swap) {
  auto entry = std::make_unique<TopicEntry>();
  entry->Name = name;
  entry->Number = 0;
  entry->Body = body ? std::move(body) : std::make_unique<TopicBody>();
  swap.SwapOut(*entry->Body);
  if (entry->Body->Title.empty()) entry->Body->Title = name;
  return entry;
}

}  // namespace wrenbic
