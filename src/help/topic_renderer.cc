#include "help/topic_renderer.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace wrenbic {

namespace {

// Topics a job claims at once: neighbours in the directory mostly have their swap records
// near each other, so the worker's read-ahead serves several of them.
constexpr std::size_t kGroup = 4;
// Topics rendered ahead of the writing thread at most: enough to keep every thread busy
// past the odd large topic, few enough that their bytes take little memory.
constexpr std::size_t kWindow = 256;
static_assert(kWindow % kGroup == 0);
// A topic's buffer keeps this much room for the next topic; a larger room is given back.
constexpr std::size_t kKeptRoom = 16 * 1024;
// The room each slot starts with: most topics fit, and most have no reports.
constexpr std::size_t kFirstRoom = 4096;
constexpr std::size_t kFirstReports = 256;
// Jobs waiting for room are woken each time the window has moved on by this many topics
// (and whenever the writing thread itself has to wait): a few large steps, not one per topic.
constexpr std::size_t kWakeStep = kWindow / 4;
// How long a thread looks again before it sleeps: waking a sleeping thread costs far more
// than the few microseconds most waits last.
constexpr int kSpins = 4000;

// Gives `ready` a short while to become true; true when it did.
template <typename Ready>
bool SpinUntil(const Ready& ready) {
  for (int i = 0; i < kSpins; ++i) {
    if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  return ready();
}

// The console of a rendering thread: what the resolver reports goes to the result of the
// topic being rendered.
class ReportConsole : public Console {
 public:
  void Write(std::string_view text) override { into->append(text); }
  bool Flush() override { return true; }
  std::string* into = nullptr;
};

}  // namespace

struct TopicRenderer::Worker {
  explicit Worker(const SwapStore::Written& written) : reader(written) {}
  SwapReader reader;
  ReportConsole reports;
  std::unique_ptr<LinkResolver> own_resolver;  // window mode: a fork of the run's resolver
  LinkResolver* resolver = nullptr;
};

// Each on cache lines of its own: the slots next to it are written by other threads.
struct alignas(64) TopicRenderer::Slot {
  Rendered result;
  std::atomic<bool> ready{false};
};

TopicRenderer::TopicRenderer(WorkerPool& pool, const TopicDirectory& directory,
                             const SwapStore& swap, const std::vector<Text255>& bold_words,
                             LinkResolver& resolver)
    : pool_(pool),
      directory_(directory),
      bold_words_(bold_words),
      resolver_(resolver),
      written_(swap.WrittenSoFar()),
      count_(directory.count()) {
  if (pool.threads() > 0 && count_ > 1) {
    // One worker per thread, each with a resolver of its own, so that no two threads share
    // a resolver's memory of outcomes. The first fork tells whether the resolver can be
    // shared out at all.
    for (std::size_t t = 0; t < pool.threads(); ++t) {
      auto worker = std::make_unique<Worker>(written_);
      worker->own_resolver = resolver_.Fork(worker->reports);
      if (worker->own_resolver == nullptr) break;
      worker->resolver = worker->own_resolver.get();
      workers_.push_back(std::move(worker));
    }
    if (!workers_.empty()) {
      // The slots get their room here, before the jobs start: memory that many threads
      // take up for the first time at once costs them waits in the system.
      slots_ = std::make_unique<Slot[]>(kWindow);
      for (std::size_t s = 0; s < kWindow; ++s) {
        slots_[s].result.bytes.Reserve(kFirstRoom);
        slots_[s].result.reports.reserve(kFirstReports);
      }
      windowed_ = true;
      return;
    }
  }
  own_ = std::make_unique<Worker>(written_);
  own_->resolver = &resolver_;
}

TopicRenderer::~TopicRenderer() {
  // Jobs that wait for room in the window give up; the others end after their topic.
  stopping_.store(true);
  taken_.fetch_add(1);  // a new value, so that waiting jobs wake and see the stop
  taken_.notify_all();
  std::unique_lock<std::mutex> lock(mutex_);
  ended_.wait(lock, [this] { return running_ == 0; });
}

void TopicRenderer::Start() {
  started_ = true;
  for (std::unique_ptr<Worker>& worker : workers_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++running_;
    }
    try {
      pool_.Submit([this, &worker] {
        Work(*worker);
        JobEnded();
      });
    } catch (...) {
      JobEnded();  // it was never queued
      throw;
    }
  }
}

TopicRenderer::Rendered& TopicRenderer::Take(std::size_t i) {
  if (!windowed_) {
    Render(*own_, i, own_result_);
    return own_result_;
  }
  if (!started_) Start();
  if (i > 0) {
    // Topic i - 1 is written out: its slot is free for topic i - 1 + kWindow. It is marked
    // not ready before the jobs may see it free, so that this thread cannot mistake the old
    // topic for the new one.
    slots_[(i - 1) % kWindow].ready.store(false, std::memory_order_relaxed);
    taken_.store(i);
    if (i % kWakeStep == 0 && sleeping_jobs_.load() > 0) taken_.notify_all();
  }
  Slot& slot = slots_[i % kWindow];
  const auto ready = [&slot] { return slot.ready.load(std::memory_order_acquire); };
  if (!ready()) {
    // Every job that has room now must run before this thread waits: one of them may hold
    // topic i.
    if (sleeping_jobs_.load() > 0) taken_.notify_all();
    if (!SpinUntil(ready)) {
      writer_sleeps_.store(true);
      while (!slot.ready.load()) slot.ready.wait(false);
      writer_sleeps_.store(false);
    }
  }
  return slot.result;
}

void TopicRenderer::Work(Worker& worker) {
  while (!stopping_.load(std::memory_order_relaxed)) {
    const std::size_t first = next_.fetch_add(kGroup, std::memory_order_relaxed);
    if (first >= count_) return;
    const std::size_t end = std::min(count_, first + kGroup);
    // The group's slots are free once the writing thread has taken the topics kWindow
    // before them.
    const auto has_room = [this, end] { return end <= taken_.load() + kWindow; };
    if (!SpinUntil(has_room)) {
      sleeping_jobs_.fetch_add(1);
      for (std::size_t taken = taken_.load(); !stopping_.load() && end > taken + kWindow;
           taken = taken_.load()) {
        taken_.wait(taken);
      }
      sleeping_jobs_.fetch_sub(1);
    }
    if (stopping_.load(std::memory_order_relaxed)) return;
    for (std::size_t i = first; i < end; ++i) {
      Slot& slot = slots_[i % kWindow];
      Render(worker, i, slot.result);
      slot.ready.store(true);
      if (writer_sleeps_.load()) slot.ready.notify_all();
    }
  }
}

void TopicRenderer::Render(Worker& worker, std::size_t i, Rendered& result) {
  result.bytes.Clear(kKeptRoom);
  result.reports.clear();
  result.read_failed = false;
  result.read_error = 0;
  result.failure = nullptr;
  worker.reports.into = &result.reports;
  try {
    const TopicEntry& entry = directory_.at(i);
    const TopicBody& body = *entry.Body;
    SwapStore::Stored text = TextInMemory(body);
    if (body.Swapped && !worker.reader.Read(body, &text, &result.read_error)) {
      result.read_failed = true;
      return;
    }
    RenderContext ctx{result.bytes, directory_, bold_words_, *worker.resolver};
    RenderTopic(ctx, entry.Number, entry.Name, body, text);
  } catch (...) {
    result.failure = std::current_exception();
  }
}

// The notice goes out under the lock, so the renderer cannot be gone before it is given.
void TopicRenderer::JobEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  --running_;
  ended_.notify_all();
}

}  // namespace wrenbic
