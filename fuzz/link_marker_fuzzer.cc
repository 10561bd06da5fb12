// Marks one line (the first bytes choose the entry context) and checks the link contract: the
// stored line holds exactly two marks per link target added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "help/topic_body.h"
#include "platform/console.h"
#include "xref/incomplete_log.h"
#include "xref/link_marker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Context: up to 7 bytes ("21" "4B00" "D") when the input starts with them, else empty.
  wrenbic::EntryContext entry;
  if (bytes.size() > 7 && bytes[0] == '!') {
    entry.EntryInt = bytes.substr(1, 2);
    entry.EntryAx = bytes.substr(3, 4);
    entry.EntryCategory = bytes.substr(7, 1);
    bytes.remove_prefix(8);
  }
  // Lines passed in carry no marks of their own except links whose targets are recorded; the
  // reader turns mark bytes into spaces, so do the same here.
  std::string text(bytes.substr(0, 400));
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c >= 2 && c <= 4; }, ' ');
  wrenbic::StringConsole console;
  wrenbic::IncompleteLog log;
  wrenbic::MarkContext mark{console, log};
  wrenbic::TopicBody body;
  wrenbic::AddMarkedLine(wrenbic::Text255(text), body, entry, mark);
  if (body.Lines.size() != 1) __builtin_trap();
  const auto stored = body.Lines[0].view();
  const auto marks = static_cast<std::size_t>(std::count(stored.begin(), stored.end(), '\x02'));
  if (marks != 2 * body.LinkTargets.size()) __builtin_trap();
  return 0;
}
