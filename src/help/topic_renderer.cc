#include "help/topic_renderer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "help/swap_reader.h"

namespace wrenbic {

namespace {

// Topics a group holds: neighbours in the directory mostly have their swap records near each
// other, so one read serves several of them, and a group is enough work (a tenth of a
// millisecond or more) that handing it to a thread costs little against it.
constexpr std::size_t kGroup = 32;
// Groups rendered ahead of the writing thread, per thread of the pool: enough to keep every
// thread busy past the odd large topic, few enough that their bytes take little memory.
constexpr std::size_t kGroupsPerThread = 3;
// The room a group's buffer starts with: most groups fit.
constexpr std::size_t kFirstRoom = kGroup * 1024;

}  // namespace

TopicRenderer::TopicRenderer(WorkerPool& pool, const TopicDirectory& directory,
                             const SwapStore& swap, const std::vector<Text255>& bold_words,
                             LinkResolver& resolver)
    : directory_(directory),
      bold_words_(bold_words),
      resolver_(resolver),
      written_(swap.WrittenSoFar()),
      count_(directory.count()),
      groups_(
          pool, [this](Group& group) { Render(group); }, /*help=*/true) {
  // Topics are rendered in groups, and groups on other threads, only with a resolver that can
  // be shared out: a fork of it for each group sends the reports to the group's journal.
  // Otherwise each topic is rendered when the writing thread asks for it, its reports going
  // straight to the resolver's console.
  StringConsole probe;
  forks_ = resolver_.Fork(probe) != nullptr;
  group_size_ = forks_ ? kGroup : 1;
  ahead_ = forks_ && pool.threads() > 0 && count_ > kGroup;
  window_ = ahead_ ? kGroupsPerThread * (pool.threads() + 1) : 1;
}

std::unique_ptr<TopicRenderer::Group> TopicRenderer::Next() {
  while (next_ < count_ && groups_.size() < window_) {
    auto group = std::make_unique<Group>();
    group->first = next_;
    group->count = std::min(group_size_, count_ - next_);
    next_ += group->count;
    if (ahead_) {
      groups_.Add(std::move(group));
    } else {
      Render(*group);
      return group;
    }
  }
  if (groups_.empty()) return nullptr;
  return groups_.Take();
}

void TopicRenderer::Render(Group& group) const {
  // A resolver of its own for each group, so that no two threads share a resolver's memory
  // of outcomes; its reports go to the group's journal.
  std::unique_ptr<LinkResolver> fork = forks_ ? resolver_.Fork(group.journal) : nullptr;
  LinkResolver& resolver = fork != nullptr ? *fork : resolver_;
  SwapReader reader(written_);
  group.bytes.Reserve(kFirstRoom);
  group.topics.reserve(group.count);
  for (std::size_t i = group.first; i < group.first + group.count; ++i) {
    directory_.PrefetchEntry(i + TopicDirectory::kEntriesAhead);
    Rendered& result = group.topics.emplace_back();
    try {
      const TopicEntry& entry = directory_.at(i);
      const TopicBody& body = *entry.Body;
      result.swapped = body.Swapped;
      result.swap_pos = body.SwapPos;
      result.swap_length = body.SwapLength;
      SwapStore::Stored text = TextInMemory(body);
      if (body.Swapped && !reader.Read(body, &text, &result.read_error)) {
        result.read_failed = true;
      } else {
        RenderContext ctx{group.bytes, directory_, bold_words_, resolver};
        RenderTopic(ctx, entry.Number, entry.Name, body, text);
      }
    } catch (...) {
      group.journal.Stop(std::current_exception());
    }
    result.bytes_end = group.bytes.view().size();
    result.reports_end = group.journal.Now();
    if (result.read_failed || group.journal.stopped()) return;
  }
}

}  // namespace wrenbic
