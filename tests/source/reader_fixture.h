#pragma once

// A run's stores in memory, with the built-in topics that reading a list fills, for tests
// that feed small list files to ProcessFile and look at what was registered.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/swap_store.h"
#include "help/topic_body.h"
#include "help/topic_directory.h"
#include "help/unique_name.h"
#include "help/used_names.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "source/index_topics.h"
#include "source/list_reader.h"
#include "source/reader_output.h"
#include "support/memory_file_system.h"
#include "text/hex_byte.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"

namespace wrenbic::testing {

// The lines of a list file, each ended with CR LF as the list ships.
inline std::string ListText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.append("\r\n");
  }
  return text;
}

// A separator line: eight dashes, then `field` from column 9 on, padded with dashes.
inline std::string Sep(std::string_view field) {
  std::string line = "--------" + std::string(field);
  if (line.size() < 60) line.append(60 - line.size(), '-');
  return line;
}

// LinkMark + text + LinkMark.
inline std::string Linked(std::string_view text) {
  return std::string(1, kLinkMark) + std::string(text) + std::string(1, kLinkMark);
}

inline std::vector<std::string> LinesOf(const TopicBody& body) {
  std::vector<std::string> lines;
  for (const Text255& line : body.Lines) lines.push_back(line.str());
  return lines;
}

inline std::vector<std::string> TargetsOf(const TopicBody& body) {
  std::vector<std::string> targets;
  for (std::size_t k = 0; k < body.LinkTargets.size(); ++k) {
    targets.emplace_back(body.LinkTargets[k]);
  }
  return targets;
}

inline std::size_t CountMarks(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) n += c == kLinkMark;
  return n;
}

class ReaderFixture {
 public:
  // The built-in topics are named as the run names them; the keywords are claimed first.
  explicit ReaderFixture(std::initializer_list<std::string_view> keywords = {}) {
    for (unsigned n = 0; n < 256; ++n) {
      topics.InterruptTopics[n] = Make(Text255("INT ") + HexByte(n).view(), 16);
    }
    topics.IndexTopic = Make(" INTERRUPT LIST INDEX ", 16);
    for (std::string_view keyword : keywords) {
      topics.KeywordTopics.push_back(Make(keyword, 1));
    }
    CategoryTopics& c = topics.Categories;
    c.MiscTopic = Make("Interrupt List Misc. Stuff", 16);
    c.TablesTopic = Make("Tables", 16);
    c.CmosTopic = Make("CMOS", 16);
    c.FarCallsTopic = Make("Far Calls", 16);
    c.MemoryTopic = Make("Memory", 16);
    c.MsrTopic = Make("Model-Specific Registers", 16);
    c.OpcodesTopic = Make("Opcodes List", 16);
    c.PortsTopic = Make("Ports", 16);
  }

  // Adds the file and reads it.
  bool Process(const std::string& name, std::string contents,
               const Text255& fixed_title = Text255()) {
    files.Add(name, std::move(contents));
    return ProcessFile(stores, name, fixed_title);
  }

  // Every registered name, in directory order.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < directory.count(); ++i) names.push_back(directory.at(i).Name.str());
    return names;
  }

  // The registered topic of that name (ignoring letter case); fails the test when absent.
  TopicEntry* Find(std::string_view name) {
    bool found = false;
    const std::size_t pos = directory.Search(name, &found);
    EXPECT_TRUE(found) << "no topic " << name;
    return found ? &directory.at(pos) : nullptr;
  }

  // The stored lines of a registered topic, read back from the swap store.
  std::vector<std::string> Lines(std::string_view name) {
    TopicEntry* entry = Find(name);
    if (entry == nullptr) return {};
    swap.SwapIn(*entry->Body);
    return LinesOf(*entry->Body);
  }
  std::string Subtitle(std::string_view name) {
    TopicEntry* entry = Find(name);
    if (entry == nullptr) return {};
    swap.SwapIn(*entry->Body);
    return entry->Body->Subtitle.str();
  }
  std::string Title(std::string_view name) {
    TopicEntry* entry = Find(name);
    return entry == nullptr ? std::string() : entry->Body->Title.str();
  }
  std::vector<std::string> Targets(std::string_view name) {
    TopicEntry* entry = Find(name);
    return entry == nullptr ? std::vector<std::string>() : TargetsOf(*entry->Body);
  }

  MemoryFileSystem files;
  StringConsole console;
  FixedMemoryInfo memory{64 * 1024 * 1024, 1234567};
  UsedNames used_names;
  SwapStore swap{files, console, "topics.swp", 2048};
  TopicDirectory directory;
  IncompleteLog log;  // writes nowhere
  MarkContext mark{console, log};
  IndexTopics topics;
  ListStores stores{files, memory, used_names, swap, directory, mark, topics};

 private:
  NamedTopic Make(const Text255& name, std::size_t capacity) {
    return NamedTopic{UniqueName(name, used_names, console),
                      std::make_unique<TopicBody>(capacity, capacity)};
  }
};

}  // namespace wrenbic::testing
