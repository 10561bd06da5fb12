// The whole conversion over an in-memory folder built from the input: the bytes are split at
// NUL bytes into the list file, interrup.1st, int_keys.txt and int_bold.txt. Any crash,
// sanitizer report, non-zero exit code (which covers "Internal error - invalid keyword number"
// and "Swapping error 2") or malformed document is a finding, and so is a document that the help
// source reader cannot read back or reads differently from the checker. With WRENBIC_FUZZ_SHOW set,
// the console output of each run is printed (to replay a finding).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_topic.h"
#include "help/rtf_reader.h"
#include "support/conversion_run.h"
#include "support/document_check.h"
#include "support/memory_file_system.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  __builtin_trap();
}

void Convert(wrenbic::MemoryFileSystem& files) {
  const wrenbic::testing::ConversionOutput out =
      wrenbic::testing::Convert(files, {.free_bytes = 8 << 20});
  const std::string& text = out.console;
  if (std::getenv("WRENBIC_FUZZ_SHOW"))
    std::fprintf(stderr, "exit %d\n%s\n", out.code, text.c_str());
  if (out.code != 0)
    Finding("non-zero exit code", text.substr(text.size() > 2000 ? text.size() - 2000 : 0));
  const wrenbic::testing::DocumentCheck document = wrenbic::testing::CheckDocument(out.document);
  if (!document.ok()) Finding("malformed document", document.problems.front());
  wrenbic::RtfReader reader(out.document);
  wrenbic::HelpTopic topic;
  std::size_t topics = 0, jumps = 0;
  while (reader.Next(&topic)) {
    if (topics >= document.topics.size() ||
        topic.jumps.size() != document.topics[topics].jumps.size() ||
        topic.title != document.topics[topics].name) {
      Finding("the reader reads a topic differently", topic.title);
    }
    ++topics;
    jumps += topic.jumps.size();
  }
  if (reader.failed()) Finding("the reader cannot read the document", reader.Describe());
  if (topics != document.topics.size() || jumps != document.link_count) {
    Finding("the reader reads other topics", "");
  }
  if (files.Exists("topics.swp")) Finding("topics.swp left behind", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const char* const kNames[] = {"interrup.lst", "interrup.1st", "int_keys.txt",
                                       "int_bold.txt"};
  wrenbic::MemoryFileSystem files;
  for (const char* name : kNames) {
    const std::size_t end = bytes.find('\0');
    files.Add(name, std::string(bytes.substr(0, end)));
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  Convert(files);
  return 0;
}
