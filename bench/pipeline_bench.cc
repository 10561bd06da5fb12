// The shape of the list reader's pipeline with work of the sizes a release gives, run
// through the platform's ordered windows and, where oneTBB is installed, through its
// parallel_pipeline: wall time and the processor time of the whole process per run.
//   build-bench/bench/pipeline_bench [--benchmark_filter=...]
//
// Per release: about 500 pieces, each prepared in ~50 us and cut in order in ~12 us; every
// other piece ends a stretch, read in ~200 us and put in order in ~50 us.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ordered_window.h"
#include "platform/worker_pool.h"

#if defined(WRENBIC_HAVE_TBB)
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_pipeline.h>
#include <oneapi/tbb/task_arena.h>
#endif

namespace wrenbic {
namespace {

constexpr std::size_t kPieces = 500;
constexpr std::size_t kPiecesPerStretch = 2;
constexpr int kPrepareUs = 50;
constexpr int kCutUs = 12;
constexpr int kReadUs = 200;
constexpr int kPutUs = 50;

// Busy work of about `us` microseconds, whose result depends on `seed`.
std::uint64_t Work(int us, std::uint64_t seed) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
  std::uint64_t h = seed | 1;
  do {
    for (int i = 0; i < 64; ++i) h = h * 6364136223846793005ull + 1442695040888963407ull;
  } while (std::chrono::steady_clock::now() < until);
  return h;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Item {
  std::size_t number = 0;
  std::uint64_t value = 0;
};

// The ordered windows, as the reader uses them: pieces prepared ahead and taken in order,
// stretches read ahead and put in order, both by this thread.
std::uint64_t RunWindows(WorkerPool& pool) {
  OrderedWindow<Item> pieces(
      pool, [](Item& p) { p.value = Work(kPrepareUs, p.number); }, false, true);
  OrderedWindow<Item> stretches(pool, [](Item& s) { s.value = Work(kReadUs, s.value); });
  const std::size_t ahead = pool.threads() + 3;
  std::size_t next = 0;
  std::uint64_t sum = 0;
  std::size_t cut = 0;
  const auto put = [&] { sum += Work(kPutUs, stretches.Take()->value); };
  const auto top_up = [&] {
    while (next < kPieces && pieces.size() < ahead) {
      auto item = std::make_unique<Item>();
      item->number = next++;
      pieces.Add(std::move(item));
    }
  };
  top_up();
  while (!pieces.empty()) {
    std::unique_ptr<Item> piece = pieces.Take();
    top_up();
    const std::uint64_t v = Work(kCutUs, piece->value);
    if (++cut % kPiecesPerStretch == 0) {
      auto stretch = std::make_unique<Item>();
      stretch->value = v;
      stretches.Add(std::move(stretch));
    }
    while (!stretches.empty() && stretches.OldestDone()) put();
    while (stretches.size() > pool.threads()) put();
  }
  while (!stretches.empty()) put();
  return sum;
}

// Times `run` once per iteration, with the process's processor time per run as a counter.
template <typename Run>
void TimeRuns(benchmark::State& state, const Run& run) {
  double cpu = 0;
  for (auto _ : state) {
    const double before = CpuSeconds();
    benchmark::DoNotOptimize(run());
    cpu += CpuSeconds() - before;
  }
  state.counters["cpu_ms"] =
      benchmark::Counter(cpu * 1e3 / static_cast<double>(state.iterations()));
}

void BM_OrderedWindows(benchmark::State& state) {
  WorkerPool pool(static_cast<std::size_t>(state.range(0)));
  TimeRuns(state, [&pool] { return RunWindows(pool); });
}
BENCHMARK(BM_OrderedWindows)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#if defined(WRENBIC_HAVE_TBB)
// The same stages as the filters of one pipeline: pieces made in order, prepared in parallel,
// cut in order (every other one ends a stretch), stretches read in parallel, put in order.
std::uint64_t RunTbb(std::size_t threads) {
  std::size_t next = 0;
  std::size_t cut = 0;
  std::uint64_t sum = 0;
  struct Token {
    std::uint64_t value = 0;
    bool stretch = false;
  };
  oneapi::tbb::parallel_pipeline(
      2 * (threads + 1),
      oneapi::tbb::make_filter<void, Token>(oneapi::tbb::filter_mode::serial_in_order,
                                            [&](oneapi::tbb::flow_control& fc) {
                                              if (next == kPieces) {
                                                fc.stop();
                                                return Token{};
                                              }
                                              return Token{next++, false};
                                            }) &
          oneapi::tbb::make_filter<Token, Token>(oneapi::tbb::filter_mode::parallel,
                                                 [](Token t) {
                                                   return Token{Work(kPrepareUs, t.value), false};
                                                 }) &
          oneapi::tbb::make_filter<Token, Token>(oneapi::tbb::filter_mode::serial_in_order,
                                                 [&](Token t) {
                                                   const std::uint64_t v = Work(kCutUs, t.value);
                                                   return Token{v, ++cut % kPiecesPerStretch == 0};
                                                 }) &
          oneapi::tbb::make_filter<Token, Token>(oneapi::tbb::filter_mode::parallel,
                                                 [](Token t) {
                                                   if (t.stretch) t.value = Work(kReadUs, t.value);
                                                   return t;
                                                 }) &
          oneapi::tbb::make_filter<Token, void>(oneapi::tbb::filter_mode::serial_in_order,
                                                [&](Token t) {
                                                  if (t.stretch) sum += Work(kPutUs, t.value);
                                                }));
  return sum;
}

void BM_TbbPipeline(benchmark::State& state) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  oneapi::tbb::global_control limit(oneapi::tbb::global_control::max_allowed_parallelism,
                                    threads + 1);
  TimeRuns(state, [threads] { return RunTbb(threads); });
}
BENCHMARK(BM_TbbPipeline)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace wrenbic

BENCHMARK_MAIN();
