// Marks every line of a list file as a conversion run does, and reports lines per second.
//   WRENBIC_BENCH_LIST=path/to/interrup.b build/bench/link_marker_bench

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "help/topic_body.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/line_reader.h"
#include "xref/incomplete_log.h"
#include "xref/line_scan.h"
#include "xref/link_marker.h"

namespace wrenbic {
namespace {

struct ListLine {
  Text255 text;
  bool separator = false;
  EntryContext entry;  // the entry the line belongs to, roughly as its separator line gives it
};

std::string ListPath() {
  const char* path = std::getenv("WRENBIC_BENCH_LIST");
  return path != nullptr && *path != '\0' ? path : WRENBIC_DEFAULT_LIST;
}

// The file's lines with their entry context. Separator lines are only told apart by their
// eight dashes; for interrupt entries the context comes from the fixed columns.
std::vector<ListLine> ReadList(const std::string& path) {
  DiskFileSystem fs;
  int error = 0;
  std::unique_ptr<InputFile> file = fs.OpenInput(path, &error);
  std::vector<ListLine> lines;
  if (file == nullptr) return lines;
  LineReader reader(std::move(file));
  EntryContext entry;
  Text255 text;
  while (reader.ReadLine(&text)) {
    const bool separator = text.view().substr(0, 8) == "--------";
    if (separator) {
      const char category = static_cast<char>(text.at(8));
      entry.EntryCategory =
          category == '-' || category == '!' ? Text255() : Text255(std::string(1, category));
      const bool interrupt = text.at(10) != 'R' && text.at(10) != '@' && text.at(10) != 'M' &&
                             text.at(10) != 'S' && text.at(10) != 'P' && category != '!';
      entry.EntryInt = interrupt ? text.Slice(10, 2) : Text255();
      entry.EntryAx = interrupt ? text.Slice(12, 4) : Text255();
      SettleEntry(entry);  // as the list reader does
    }
    lines.push_back({text, separator, entry});
  }
  reader.Close(&error);
  return lines;
}

// Marks every line of the list, round after round, with `mark_line(line, topic, mark)`; a
// separator line starts a new topic, as in the list reader.
template <typename MarkLine>
void MarkEveryLine(benchmark::State& state, MarkLine mark_line) {
  const std::string path = ListPath();
  const std::vector<ListLine> lines = ReadList(path);
  if (lines.empty()) {
    state.SkipWithError(
        ("no list lines to mark; set WRENBIC_BENCH_LIST (tried " + path + ")").c_str());
    return;
  }
  StringConsole console;
  IncompleteLog log;  // writes nowhere
  MarkContext mark{console, log};
  std::size_t links = 0;
  for (auto _ : state) {
    auto topic = std::make_unique<TopicBody>();
    for (const ListLine& line : lines) {
      if (line.separator) {
        links += topic->LinkTargets.size();
        topic = std::make_unique<TopicBody>();
        continue;
      }
      mark_line(line, *topic, mark);
    }
    links += topic->LinkTargets.size();
    benchmark::DoNotOptimize(topic);
    console.Clear();
  }
  state.counters["lines"] = benchmark::Counter(
      static_cast<double>(lines.size()) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["links/pass"] =
      static_cast<double>(links) / static_cast<double>(state.iterations());
  state.SetLabel(path);
}

void BM_MarkListLines(benchmark::State& state) {
  MarkEveryLine(state, [](const ListLine& line, TopicBody& topic, MarkContext& mark) {
    AddMarkedLine(line.text, topic, line.entry, mark);
  });
}
BENCHMARK(BM_MarkListLines)->Unit(benchmark::kMillisecond);

// The same as the list reader hands its lines over: each after a space in a buffer that can be
// read on beyond the line.
void BM_MarkSpacedListLines(benchmark::State& state) {
  char spaced[1 + Text255::kMax + line_scan::kReadPast] = {' '};
  MarkEveryLine(state, [&spaced](const ListLine& line, TopicBody& topic, MarkContext& mark) {
    std::memcpy(spaced + 1, line.text.view().data(), line.text.size());
    AddMarkedSpacedLine(std::string_view(spaced + 1, line.text.size()), topic, line.entry, mark);
  });
}
BENCHMARK(BM_MarkSpacedListLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wrenbic

BENCHMARK_MAIN();
