// The whole conversion over an in-memory folder built from the input: the bytes are split at
// NUL bytes into the list file, interrup.1st, int_keys.txt and int_bold.txt. Any crash,
// sanitizer report, non-zero exit code (which covers "Internal error - invalid keyword number"
// and "Swapping error 2") or malformed document is a finding. With WRENBIC_FUZZ_SHOW set, the
// console output of each run is printed (to replay a finding).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/memory_info.h"
#include "run/conversion.h"
#include "support/document_check.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  __builtin_trap();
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
  wrenbic::StringConsole console;
  wrenbic::FixedMemoryInfo memory(8 << 20);
  wrenbic::Platform platform{files, console, memory};
  // Two worker threads: enough for every threaded path (pieces marked ahead, topics rendered
  // ahead, the scratch file and the document written in the background), few enough to keep
  // the runs quick.
  platform.worker_threads = 2;
  const int code = wrenbic::RunConversion({}, platform);
  const std::string& out = console.text();
  if (std::getenv("WRENBIC_FUZZ_SHOW")) std::fprintf(stderr, "exit %d\n%s\n", code, out.c_str());
  if (code != 0)
    Finding("non-zero exit code", out.substr(out.size() > 2000 ? out.size() - 2000 : 0));
  const wrenbic::testing::DocumentCheck check =
      wrenbic::testing::CheckDocument(files.Contents("intwin.rtf"));
  if (!check.ok()) Finding("malformed document", check.problems.front());
  if (files.Exists("topics.swp")) Finding("topics.swp left behind", "");
  return 0;
}
