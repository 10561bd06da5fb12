#include "help/topic_body.h"

#include <utility>

#include "help/limits.h"
#include "help/swap_store.h"
#include "platform/run_stop.h"

namespace wrenbic {

void LinkTargetList::Insert(const Text255& key, std::size_t n) {
  if (n > keys_.size()) Fatal(kErrorListPosition, "LinkTargetList.Insert");
  CheckRoom(keys_.size(), "LinkTargetList.Insert");
  keys_.insert(keys_.end() - static_cast<std::ptrdiff_t>(n), key.str());
}

void LinkTargetList::InsertFirst(const Text255& key) {
  CheckRoom(keys_.size(), "LinkTargetList.InsertFirst");
  keys_.insert(keys_.begin(), key.str());
}

void LinkTargetList::RemoveLast() {
  if (keys_.empty()) Fatal(kErrorListPosition, "LinkTargetList.RemoveLast");
  keys_.pop_back();
}

// The creator's step is not used: the lists grow geometrically, which keeps appending cheap
// for the large built-in topics, and a body gives back its spare room when it is swapped out.
TopicBody::TopicBody(std::size_t capacity, std::size_t /*step*/) {
  Lines.reserve(capacity);
  LinkTargets.Reserve(capacity);
}

void TopicBody::AddLine(const Text255& text) {
  CheckRoom(Lines.size(), "TopicBody.AddLine");
  Lines.push_back(text);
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
