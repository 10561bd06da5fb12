#pragma once

#include "platform/console.h"
#include "text/text255.h"
#include "xref/incomplete_log.h"

namespace wrenbic {

// The list entry whose text is being marked, as its separator line gives it.
struct EntryContext {
  Text255 EntryInt;       // two-character interrupt number, or empty
  Text255 EntryAx;        // AH and AL as four characters (dashes kept), or empty
  Text255 EntryCategory;  // the category character, or empty
};

// Where marking writes its diagnostics: pattern errors to the console, incomplete-pattern
// records to the log.
struct MarkContext {
  Console& console;
  IncompleteLog& log;
};

}  // namespace wrenbic
