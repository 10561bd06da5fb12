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
constexpr std::size_t kWindow = 128;
static_assert(kWindow % kGroup == 0);
// A topic's buffer keeps this much room for the next topic; a larger room is given back.
constexpr std::size_t kKeptRoom = 16 * 1024;
// Topics whose lines take more room than this are rendered early, at most kEarlyTopics of
// them and kEarlyBytes of lines in all (their renderings wait that long in memory).
constexpr std::size_t kEarlyRecord = 64 * 1024;
constexpr std::size_t kEarlyTopics = 32;
constexpr std::size_t kEarlyBytes = 4 * 1024 * 1024;
// The room each slot starts with: most topics fit, and most have no reports.
constexpr std::size_t kFirstRoom = 4096;
constexpr std::size_t kFirstReports = 256;
// Jobs waiting for room are woken each time the window has moved on by this many topics
// (and whenever the writing thread itself has to wait): a few large steps, not one per topic.
constexpr std::size_t kWakeStep = kWindow / 4;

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
                             LinkResolver& resolver, std::size_t jobs)
    : pool_(pool),
      directory_(directory),
      bold_words_(bold_words),
      resolver_(resolver),
      written_(swap.WrittenSoFar()),
      count_(directory.count()) {
  jobs = std::min(jobs, pool.threads());
  if (jobs > 0 && count_ > 1) {
    // One worker per thread, each with a resolver of its own, so that no two threads share
    // a resolver's memory of outcomes. The first fork tells whether the resolver can be
    // shared out at all.
    // One more for the writing thread, which renders while it would only wait.
    for (std::size_t t = 0; t <= jobs; ++t) {
      auto worker = std::make_unique<Worker>(written_);
      worker->own_resolver = resolver_.Fork(worker->reports);
      if (worker->own_resolver == nullptr) break;
      worker->resolver = worker->own_resolver.get();
      workers_.push_back(std::move(worker));
    }
    if (workers_.size() > jobs) {
      helper_ = std::move(workers_.back());
      workers_.pop_back();
    }
    if (!workers_.empty()) {
      // The slots get their room here, before the jobs start: memory that many threads
      // take up for the first time at once costs them waits in the system.
      slots_ = std::make_unique<Slot[]>(kWindow);
      for (std::size_t s = 0; s < kWindow; ++s) {
        slots_[s].result.bytes.Reserve(kFirstRoom);
        slots_[s].result.reports.reserve(kFirstReports);
      }
      FindEarlyTopics();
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

void TopicRenderer::FindEarlyTopics() {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count_ && early_topics_.size() < kEarlyTopics; ++i) {
    directory_.PrefetchEntry(i + TopicDirectory::kEntriesAhead);
    directory_.PrefetchBody(i + TopicDirectory::kBodiesAhead);
    const TopicBody& body = *directory_.at(i).Body;
    const std::size_t size = body.Swapped ? body.SwapLength : body.Lines.Counted().size();
    if (size < kEarlyRecord || bytes + size > kEarlyBytes) continue;
    bytes += size;
    early_topics_.push_back(i);
  }
  if (early_topics_.empty()) return;
  early_ = std::make_unique<Slot[]>(early_topics_.size());
  early_at_.assign(count_, -1);
  for (std::size_t e = 0; e < early_topics_.size(); ++e) {
    early_at_[early_topics_[e]] = static_cast<std::int32_t>(e);
  }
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
    // Topic i - 1 is written out: its slot is free for topic i - 1 + kWindow. A window
    // slot was marked not ready by this thread when it was taken, before the jobs may see
    // it free, so that this thread cannot mistake the old topic for the new one.
    if (!early_at_.empty() && early_at_[i - 1] >= 0) early_[early_at_[i - 1]].result.bytes.Clear(0);
    taken_.store(i);
    if (i % kWakeStep == 0 && sleeping_jobs_.load() > 0) taken_.notify_all();
  }
  const bool early = !early_at_.empty() && early_at_[i] >= 0;
  Slot& slot = early ? early_[early_at_[i]] : slots_[i % kWindow];
  WaitReady(slot);
  if (!early) slot.ready.store(false, std::memory_order_relaxed);
  return slot.result;
}

void TopicRenderer::WaitReady(Slot& slot) {
  const auto ready = [&slot] { return slot.ready.load(std::memory_order_acquire); };
  // Rendering a group takes a few microseconds: the topic waited for is taken soon after it
  // is ready.
  while (!ready() && helper_ != nullptr && RenderGroup(*helper_)) {
  }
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
}

void TopicRenderer::Work(Worker& worker) {
  for (std::size_t e = next_early_.fetch_add(1); e < early_topics_.size();
       e = next_early_.fetch_add(1)) {
    if (stopping_.load(std::memory_order_relaxed)) return;
    Render(worker, early_topics_[e], early_[e].result);
    MarkReady(early_[e]);
  }
  while (!stopping_.load(std::memory_order_relaxed)) {
    if (next_.load() >= count_) return;
    // A group is claimed only once its slots are free (the writing thread has taken the
    // topics kWindow before them), so that a claimed topic is never held up by a job that
    // sleeps.
    const auto has_room = [this] {
      const std::size_t first = next_.load();
      return first >= count_ || first + kGroup <= taken_.load() + kWindow;
    };
    if (!SpinUntil(has_room)) {
      sleeping_jobs_.fetch_add(1);
      for (std::size_t taken = taken_.load(); !stopping_.load() && !has_room();
           taken = taken_.load()) {
        taken_.wait(taken);
      }
      sleeping_jobs_.fetch_sub(1);
    }
    if (stopping_.load(std::memory_order_relaxed)) return;
    RenderGroup(worker);
  }
}

bool TopicRenderer::RenderGroup(Worker& worker) {
  std::size_t first = next_.load();
  do {
    if (first >= count_ || first + kGroup > taken_.load() + kWindow) return false;
  } while (!next_.compare_exchange_weak(first, first + kGroup));
  const std::size_t end = std::min(count_, first + kGroup);
  for (std::size_t i = first; i < end; ++i) {
    // A large topic is rendered into its early slot; its window slot stays empty and not
    // ready: the writing thread does not look at it, and a late mark could otherwise make
    // the slot's next topic look ready before it is.
    if (!early_at_.empty() && early_at_[i] >= 0) continue;
    Slot& slot = slots_[i % kWindow];
    Render(worker, i, slot.result);
    MarkReady(slot);
  }
  return true;
}

void TopicRenderer::MarkReady(Slot& slot) {
  slot.ready.store(true);
  if (writer_sleeps_.load()) slot.ready.notify_all();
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
    result.swapped = body.Swapped;
    result.swap_pos = body.SwapPos;
    result.swap_length = body.SwapLength;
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
