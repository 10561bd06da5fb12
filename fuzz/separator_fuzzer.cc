// Decodes one separator line under three file names: the decoder must accept any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "source/separator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wrenbic::Text255 line(bytes);
  wrenbic::StringConsole console;
  for (std::string_view file : {"interrup.lst", "opcodes.lst", ""}) {
    wrenbic::DecodedSeparator d = wrenbic::DecodeSeparatorLine(line, file, console);
    if (d.entry.EntryInt.size() > 2 || d.entry.EntryAx.size() > 4 ||
        d.entry.EntryCategory.size() > 1) {
      __builtin_trap();
    }
  }
  return 0;
}
