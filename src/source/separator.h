#pragma once

#include <string_view>

#include "platform/console.h"
#include "text/text255.h"
#include "text/upper_case.h"
#include "xref/link_marker.h"

namespace wrenbic {

// A separator line starts a new topic (it is never stored); a file with a fixed title has
// none. Fourteen dashes are a rule drawn inside an entry, not a separator.
inline bool IsSeparatorLine(std::string_view line, bool fixed_title) {
  return !line.empty() && line[0] == '-' && !fixed_title &&
         line.find("--------") != std::string_view::npos && line != "--------------";
}

// Whether a separator's raw key names a SECTION entry (in any letter case), which holds no
// topic: its lines are dropped up to the next separator.
inline bool IsSectionKey(std::string_view key) {
  constexpr std::string_view kSection = "SECTION";
  if (key.size() != kSection.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (UpperChar(static_cast<unsigned char>(key[i])) != kSection[i]) return false;
  }
  return true;
}

// What a separator line says about the entry it starts.
struct DecodedSeparator {
  Text255 TopicKey;    // the raw key (made unique by the caller)
  EntryContext entry;  // EntryInt, EntryAx, EntryCategory
};

// True when the line fits one of the separator forms of the list.
bool IsWellFormedSeparator(const Text255& line, std::string_view file_name);

// Checks the line (printing 79 spaces, CR, "header error: " + line when it fits no form) and
// derives the key and entry context from it.
DecodedSeparator DecodeSeparatorLine(const Text255& line, std::string_view file_name,
                                     Console& console);

}  // namespace wrenbic
