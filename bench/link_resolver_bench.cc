// Registers a directory shaped like a release's, its topics holding links as the lists give
// them, and times what closing the document does with it: sorting and numbering the
// directory, working out the outcome of every link, and resolving each link as its topic is
// written. Reports links per second.
//   build-bench/bench/link_resolver_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "help/topic_directory.h"
#include "platform/console.h"
#include "xref/link_resolver.h"

namespace wrenbic {
namespace {

constexpr int kTopics = 16000;
constexpr int kLinksPerTopic = 5;

// Interrupt entries named by their registers and a category letter, in the order of the
// lists (which is nearly, not quite, the directory's), every eighth a table.
std::string NameOf(int i) {
  char name[16];
  if (i % 8 == 7) {
    std::snprintf(name, sizeof name, "#%05d", i / 8);
  } else {
    std::snprintf(name, sizeof name, "%02X%04X%c", (i * 7) % 256, i % 4096, 'A' + i % 5);
  }
  return name;
}

// The links of topic i: most name a topic exactly, as it stands or in lower case; every
// eighth topic links to a name with a category letter that no topic has (found by a shorter
// prefix), every sixteenth holds a key qualified by a word of the title. A key recurs in
// about four topics, as in a release.
std::string KeyOf(int i, int k) {
  const int target = (i * 31 + k * 977) % (kTopics / 4);
  std::string key = NameOf(target);
  if (k == 1) {
    for (char& c : key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  } else if (k == 2 && i % 8 == 0 && key[0] != '#') {
    key.back() = 'Z';
  } else if (k == 3 && i % 16 == 0) {
    key = key.substr(0, 4) + "\"topic\"";
  }
  return key;
}

std::unique_ptr<TopicDirectory> MakeDirectory() {
  auto directory = std::make_unique<TopicDirectory>();
  for (int i = 0; i < kTopics; ++i) {
    auto entry = std::make_unique<TopicEntry>();
    entry->Name = Text255(NameOf(i));
    entry->Body = std::make_unique<TopicBody>();
    entry->Body->Title = Text255("a topic of the list, number " + std::to_string(i));
    for (int k = 0; k < kLinksPerTopic; ++k) entry->Body->AddLinkTarget(Text255(KeyOf(i, k)), 0);
    entry->Body->LinkTargets.Compact();
    directory->Insert(std::move(entry));
  }
  return directory;
}

void BM_CloseDirectory(benchmark::State& state) {
  std::size_t links = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TopicDirectory> directory = MakeDirectory();
    StringConsole console;
    state.ResumeTiming();
    directory->Renumber();
    DirectoryLinkResolver resolver(console);
    resolver.Prepare(*directory);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < directory->count(); ++i) {
      const TopicBody& body = *directory->at(i).Body;
      for (std::size_t k = 0; k < body.LinkTargets.size(); ++k) {
        sum += resolver.Resolve(k, *directory, body);
      }
      links += body.LinkTargets.size();
    }
    benchmark::DoNotOptimize(sum);
    state.PauseTiming();
    directory.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(links));
}
BENCHMARK(BM_CloseDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wrenbic

BENCHMARK_MAIN();
