#pragma once

#include <array>
#include <cstdint>

#include "platform/console.h"
#include "text/text255.h"
#include "xref/incomplete_log.h"

namespace wrenbic {

// The list entry whose text is being marked, as its separator line gives it.
struct EntryContext {
  Text255 EntryInt;       // two-character interrupt number, or empty
  Text255 EntryAx;        // AH and AL as four characters (dashes kept), or empty
  Text255 EntryCategory;  // the category character, or empty
  // Whether the texts above leave every key template with just the slots that the reference
  // table's own check sees (1) or not (0), as SettleEntry found out once they were final; -1
  // when it has not been asked, and the marker then finds out for each line.
  signed char PlainSlots = -1;
  // The texts above as parts of the key templates (by KeyPart, the place of literal text left
  // unused), each with room to be copied in one move, when SettleEntry found every one short
  // enough for that (ShortParts).
  struct ShortText {
    std::array<char, 16> bytes{};
    std::uint8_t size = 0;
  };
  std::array<ShortText, 5> Parts{};
  bool ShortParts = false;
};

// Where marking writes its diagnostics: pattern errors to the console, incomplete-pattern
// records to the log.
struct MarkContext {
  Console& console;
  IncompleteLog& log;
};

}  // namespace wrenbic
