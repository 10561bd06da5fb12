// Whole conversion runs over files held in memory: each pathological input (see
// tests/support/pathological_inputs.h) as the list file, and a real release of the list when
// its folder is there (WRENBIC_BENCH_RELEASE names it, else release 61 in the shared lists
// folder next to the repository). Reports input bytes per second and the input's items
// (topics, lines or links) per second.
//   build-bench/bench/conversion_bench --benchmark_filter=shared_keys

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/memory_file_system.h"
#include "support/pathological_inputs.h"

namespace wrenbic {
namespace {

constexpr std::int32_t kFreeMemory = 64 * 1024 * 1024;

// One run per iteration over the same folder; every run replaces the files it writes.
void RunConversions(benchmark::State& state, MemoryFileSystem& fs, std::size_t input_bytes,
                    std::size_t items, const std::string& unit) {
  std::size_t console_bytes = 0;
  for (auto _ : state) {
    StringConsole console;
    FixedMemoryInfo memory(kFreeMemory);
    Platform platform{fs, console, memory};
    const int code = RunConversion({}, platform);
    if (code != 0) {
      state.SkipWithError(("the run ended with exit code " + std::to_string(code)).c_str());
      return;
    }
    console_bytes = console.text().size();
    benchmark::DoNotOptimize(fs.Contents("intwin.rtf").data());
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(input_bytes) * state.iterations());
  if (unit != "bytes") {
    state.counters[unit + "/s"] =
        benchmark::Counter(static_cast<double>(items) * iterations, benchmark::Counter::kIsRate);
  }
  state.counters["rtf_MB"] = static_cast<double>(fs.Contents("intwin.rtf").size()) / 1e6;
  state.counters["console_MB"] = static_cast<double>(console_bytes) / 1e6;
}

void BM_Pathological(benchmark::State& state, const testing::PathologicalInput* input) {
  MemoryFileSystem fs;
  fs.Add(std::string(testing::kPathologicalFileName), input->contents);
  RunConversions(state, fs, input->contents.size(), input->items, input->unit);
}

std::filesystem::path ReleaseFolder() {
  const char* folder = std::getenv("WRENBIC_BENCH_RELEASE");
  return folder != nullptr && *folder != '\0' ? folder : WRENBIC_DEFAULT_RELEASE;
}

void BM_Release(benchmark::State& state) {
  const std::filesystem::path folder = ReleaseFolder();
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    state.SkipWithError(
        ("no release folder; set WRENBIC_BENCH_RELEASE (tried " + folder.string() + ")").c_str());
    return;
  }
  MemoryFileSystem fs;
  std::size_t bytes = 0;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    bytes += contents.str().size();
    fs.Add(item.path().filename().string(), contents.str());
  }
  RunConversions(state, fs, bytes, fs.files.size(), "files");
  state.SetLabel(folder.string());
}

// The inputs live as long as the benchmarks that use them.
const std::vector<testing::PathologicalInput>& Inputs() {
  static const std::vector<testing::PathologicalInput> inputs = testing::BenchmarkInputs();
  return inputs;
}

const bool kRegistered = [] {
  for (const testing::PathologicalInput& input : Inputs()) {
    benchmark::RegisterBenchmark(("BM_Pathological/" + input.name).c_str(), BM_Pathological, &input)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_Release", BM_Release)->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace wrenbic

BENCHMARK_MAIN();
