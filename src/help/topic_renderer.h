#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "help/render_buffer.h"
#include "help/rtf_writer.h"
#include "help/swap_store.h"
#include "help/topic_directory.h"
#include "platform/journal.h"
#include "platform/ordered_window.h"
#include "platform/worker_pool.h"
#include "text/text255.h"

namespace wrenbic {

// Renders the topics of a numbered directory for the thread that writes them out, in
// directory order, in groups of neighbouring topics. With threads in the pool (and a
// resolver that can be shared out) a window of groups is rendered ahead, by the pool's
// threads and by the writing thread while it waits; otherwise each group is rendered when the
// writing thread comes to it. Either way a topic comes out the same: its bytes, and the
// console text of its link resolution in the journal of its group (or, with a resolver that
// cannot be shared out, on that resolver's console as the topic is rendered).
//
// The directory, its entries and their bodies must stay as they are while the renderer
// exists, except that the writing thread may swap out a body it has taken: rendering other
// topics reads only the titles of other bodies, which swapping out leaves alone. The
// directory's order and prefix index must be settled before it is made, and every entry
// must have a body.
class TopicRenderer {
 public:
  // What rendering one topic of a group gave.
  struct Rendered {
    std::size_t bytes_end = 0;  // its bytes end here in the group's bytes
    Journal::Mark reports_end;  // its reports end here in the group's journal
    // The body's record, as the body told when it was rendered, for the writing thread,
    // which need not look at the body itself then.
    bool swapped = false;
    std::int64_t swap_pos = -1;
    std::uint32_t swap_length = 0;
    bool read_failed = false;  // the topic's swap record could not be read:
    int read_error = 0;        //   why (0: the file ends inside the record)
  };
  // Topics first .. first + count - 1, rendered. A topic whose rendering ended early is the
  // last one the group holds: its journal's stop tells what ended it (or its read failed).
  struct Group {
    std::size_t first = 0;
    std::size_t count = 0;
    RenderBuffer bytes;
    Journal journal;
    std::vector<Rendered> topics;
  };

  TopicRenderer(WorkerPool& pool, const TopicDirectory& directory, const SwapStore& swap,
                const std::vector<Text255>& bold_words, LinkResolver& resolver);
  TopicRenderer(const TopicRenderer&) = delete;
  TopicRenderer& operator=(const TopicRenderer&) = delete;

  // The next group, rendered, or null after the last topic.
  std::unique_ptr<Group> Next();

 private:
  void Render(Group& group) const;

  const TopicDirectory& directory_;
  const std::vector<Text255>& bold_words_;
  LinkResolver& resolver_;
  const SwapStore::Written written_;  // the records, as the readers see them
  const std::size_t count_;
  bool forks_ = false;  // the resolver can be shared out
  std::size_t group_size_ = 1;
  bool ahead_ = false;
  std::size_t window_ = 1;  // groups handed out ahead, at most
  std::size_t next_ = 0;    // the first topic not yet handed out
  OrderedWindow<Group> groups_;
};

}  // namespace wrenbic
