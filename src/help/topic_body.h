#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/text255.h"

namespace wrenbic {

// In-line marks of stored lines.
inline constexpr char kLinkMark = '\x02';  // brackets a link's visible text
inline constexpr char kBoldOn = '\x03';
inline constexpr char kBoldOff = '\x04';

// The ordered link targets of a topic: entry k is the key of the topic's k-th link. Stays in
// memory for the whole run, so it is kept compact.
class LinkTargetList {
 public:
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  std::string_view operator[](std::size_t k) const { return keys_[k]; }
  // Inserts at position size() - n; n = 0 appends. Error 213 when n > size(), error 214
  // when the list is full.
  void Insert(const Text255& key, std::size_t n);
  void InsertFirst(const Text255& key);
  // Error 213 when the list is empty.
  void RemoveLast();
  void Reserve(std::size_t capacity) { keys_.reserve(capacity); }
  // Gives back the room reserved beyond the entries held (the list stays resident).
  void Compact() { keys_.shrink_to_fit(); }

 private:
  std::vector<std::string> keys_;
};

// The text of one help topic while it is collected, and its heading and link targets for
// the whole run. An empty text is held as absent (the empty string).
struct TopicBody {
  // `capacity` and `step` size the lists as their creator asks (1 for list-file topics, 16
  // for the built-in ones).
  explicit TopicBody(std::size_t capacity = 1, std::size_t step = 1);

  std::vector<Text255> Lines;
  Text255 Title;     // empty: absent
  Text255 Subtitle;  // empty: absent
  LinkTargetList LinkTargets;
  bool Swapped = false;
  std::int64_t SwapPos = -1;  // -1: no swap record yet

  void AddLine(const Text255& text);  // error 214 when the list is full
  void SetTitle(const Text255& text) { Title = text; }
  void SetSubtitle(const Text255& text) { Subtitle = text; }
  void AddLinkTarget(const Text255& text, std::size_t n) { LinkTargets.Insert(text, n); }
  void AddLinkTargetFirst(const Text255& text) { LinkTargets.InsertFirst(text); }
};

class SwapStore;

// A registered topic: its name (the directory's sort key), its number (0 until the document
// is closed) and its body.
struct TopicEntry {
  Text255 Name;  // empty: absent
  std::uint16_t Number = 0;
  std::unique_ptr<TopicBody> Body;
};

// Creates the entry for a finished body: takes the body over, swaps its lines out to the
// store, and titles it with the name when it has no title.
std::unique_ptr<TopicEntry> MakeTopicEntry(const Text255& name, std::unique_ptr<TopicBody> body,
                                           SwapStore& swap);

}  // namespace wrenbic
