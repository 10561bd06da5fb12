#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "help/render_buffer.h"
#include "help/rtf_writer.h"
#include "help/swap_reader.h"
#include "help/swap_store.h"
#include "help/topic_directory.h"
#include "platform/worker_pool.h"

namespace wrenbic {

// Renders the topics of a numbered directory for the thread that writes them out, which asks
// for them in directory order. With threads in the pool and a resolver that can be shared
// out, the pool renders a bounded window of topics ahead of that thread, each into a buffer
// of its own together with the console text its link resolution gives; otherwise each topic
// is rendered in the writing thread when it is asked for, its reports going straight to the
// resolver's console. Either way a topic comes out the same.
//
// The directory, its entries and their bodies must stay as they are while the renderer
// exists, except that the writing thread may swap out a body it has taken: rendering other
// topics reads only the titles of other bodies, which swapping out leaves alone. The
// directory's order and prefix index must be settled before it is made, and every entry
// must have a body.
class TopicRenderer {
 public:
  // What rendering one topic gave.
  struct Rendered {
    RenderBuffer bytes;   // up to the failure, if there is one
    std::string reports;  // console text of the resolution (window mode only)
    // The body's record, as the body told when it was rendered, for the writing thread,
    // which need not look at the body itself then.
    bool swapped = false;
    std::int64_t swap_pos = -1;
    std::uint32_t swap_length = 0;
    bool read_failed = false;    // the topic's swap record could not be read:
    int read_error = 0;          //   why (0: the file ends inside the record)
    std::exception_ptr failure;  // what ended the rendering early
  };

  // At most `jobs` of the pool's threads render.
  TopicRenderer(WorkerPool& pool, const TopicDirectory& directory, const SwapStore& swap,
                const std::vector<Text255>& bold_words, LinkResolver& resolver, std::size_t jobs);
  // Waits until no job of the pool uses the renderer any more.
  ~TopicRenderer();
  TopicRenderer(const TopicRenderer&) = delete;
  TopicRenderer& operator=(const TopicRenderer&) = delete;

  // The rendering of topic i, waiting for it; valid until the next call. Topics are taken in
  // order from 0, each once.
  Rendered& Take(std::size_t i);
  // Whether the pool renders ahead of the writing thread (or Take renders each topic).
  bool ahead() const { return windowed_; }

 private:
  // What one rendering thread keeps from topic to topic.
  struct Worker;
  struct Slot;

  void Render(Worker& worker, std::size_t i, Rendered& result);
  // Picks out the large topics.
  void FindEarlyTopics();
  // Waits (spinning a while, then sleeping) until the slot's topic is ready.
  void WaitReady(Slot& slot);
  // Publishes the slot's topic, waking the writing thread if it sleeps.
  void MarkReady(Slot& slot);
  // Starts one job per thread of the pool.
  void Start();
  // A job: renders topics, claimed one group at a time, until none is left.
  void Work(Worker& worker);
  // Claims the next group of topics if the window has room for it and renders it with
  // `worker`; false when there is none to claim.
  bool RenderGroup(Worker& worker);
  void JobEnded();

  WorkerPool& pool_;
  const TopicDirectory& directory_;
  const std::vector<Text255>& bold_words_;
  LinkResolver& resolver_;
  const SwapStore::Written written_;  // the records, as the readers see them
  const std::size_t count_;
  bool windowed_ = false;  // the pool renders ahead

  // Writing-thread mode: the one worker and its result.
  std::unique_ptr<Worker> own_;
  Rendered own_result_;

  // Window mode: topic i is rendered into slot i % kWindow, by the worker of one job each.
  // A large topic takes long to render: those are rendered first, into slots of their own
  // (early_at_[i] is topic i's, or -1), so that the window does not wait for them.
  std::unique_ptr<Slot[]> slots_;
  std::unique_ptr<Slot[]> early_;
  std::vector<std::size_t> early_topics_;  // ascending
  std::vector<std::int32_t> early_at_;
  std::atomic<std::size_t> next_early_{0};  // the first of early_topics_ not claimed
  std::vector<std::unique_ptr<Worker>> workers_;
  // The writing thread's own worker: while its topic is not ready it renders groups too.
  std::unique_ptr<Worker> helper_;
  bool started_ = false;
  std::atomic<std::size_t> next_{0};   // the first topic no job has claimed
  std::atomic<std::size_t> taken_{0};  // the topics before it are written out
  std::atomic<bool> stopping_{false};

  // Sleeping: jobs on taken_ while the window is full, the writing thread on its slot while
  // its topic is not ready. Each side wakes the other only when the other says it sleeps,
  // so that neither pays a system call per topic.
  std::atomic<std::size_t> sleeping_jobs_{0};
  std::atomic<bool> writer_sleeps_{false};

  std::mutex mutex_;
  std::condition_variable ended_;
  std::size_t running_ = 0;  // jobs handed to the pool and not yet ended (under mutex_)
};

}  // namespace wrenbic
