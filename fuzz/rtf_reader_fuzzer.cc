// The help source reader over any bytes: it must end, without a crash or a sanitizer report,
// in a topic list or a fault at a byte within the input. A document it reads must read the
// same again topic by topic from the offsets it gave, and a fault must come again at the
// same byte.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "help/help_topic.h"
#include "help/rtf_reader.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  __builtin_trap();
}

bool Same(const wrenbic::HelpTopic& a, const wrenbic::HelpTopic& b) {
  if (a.number != b.number || a.title != b.title || a.keyword != b.keyword ||
      a.browse != b.browse || a.text != b.text || a.jumps != b.jumps ||
      a.body.size() != b.body.size() || a.spans.size() != b.spans.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.spans.size(); ++i) {
    if (a.spans[i].begin != b.spans[i].begin || a.spans[i].size != b.spans[i].size ||
        a.spans[i].bold != b.spans[i].bold || a.spans[i].jump != b.spans[i].jump) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  wrenbic::RtfReader reader(doc);
  std::vector<wrenbic::HelpTopic> topics;
  wrenbic::HelpTopic topic;
  while (reader.Next(&topic)) {
    // Every span lies within the topic's text, every jump index names a jump.
    for (const wrenbic::HelpSpan& span : topic.spans) {
      if (span.begin + span.size > topic.text.size()) Finding("span beyond the text");
      if (span.jump >= static_cast<std::int32_t>(topic.jumps.size())) Finding("no such jump");
    }
    if (topic.offset >= size) Finding("topic offset beyond the input");
    topics.push_back(topic);
  }
  const bool failed = reader.failed();
  const std::size_t fault = reader.fault().offset;
  if (failed && fault > size) Finding("fault beyond the input");
  for (const wrenbic::HelpTopic& read : topics) {
    reader.Seek(read.offset);
    if (!reader.Next(&topic) || !Same(read, topic)) Finding("topic reads differently again");
  }
  wrenbic::RtfReader again(doc);
  while (again.Next(&topic)) {
  }
  if (again.failed() != failed || (failed && again.fault().offset != fault)) {
    Finding("the fault differs on a second reading");
  }
  return 0;
}
