#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic::testing {

// One hypertext jump as written: "{\uldb " + hotspot + "}{\v " + target + "}".
struct DocumentJump {
  std::string hotspot;  // the RTF between "{\uldb " and the group's closing brace
  long target = 0;      // the topic number in the hidden text
};

// One topic of the document, as read back from the bytes.
struct DocumentTopic {
  long number = 0;      // the "#" footnote
  std::string name;     // the "$" footnote, its escapes undone
  std::string keyword;  // the "K" footnote, its escapes undone
  std::string heading;  // the RTF of the heading group, without "{\f0\fs28\keep " and "}"
  std::string rtf;      // every byte of the topic, from its paragraph line to its last CR LF
  std::vector<DocumentJump> jumps;
};

// What CheckDocument found: the problems (none when the document is well formed) and the
// facts of the topics it could read.
struct DocumentCheck {
  std::vector<std::string> problems;
  std::vector<DocumentTopic> topics;
  std::size_t link_count = 0;

  bool ok() const { return problems.empty(); }
  // The first topic of that name (exact bytes), or null.
  const DocumentTopic* Find(std::string_view name) const;
  // The topic with that "#" number, or null.
  const DocumentTopic* Numbered(long number) const;
  // The topic a jump leads to, or null when the number names no topic.
  const DocumentTopic* TargetOf(const DocumentJump& jump) const { return Numbered(jump.target); }
};

// The fixed 210-byte prologue every document starts with.
extern const std::string_view kExpectedHeader;

// Reads the bytes of an intwin.rtf: the header, topics separated by "\page", and a final "}".
// Each topic must start with its paragraph line and the four footnotes (#, $, +, K) in this
// order, the "#" numbers must run 1..count, the heading group must be followed by
// "\par\pard\keep", braces must balance within the topic (escaped \{ \} \\ aside), and every
// jump must be followed by its hidden target, a number of an existing topic.
DocumentCheck CheckDocument(std::string_view rtf);

// The visible text of a piece of RTF as this document writes it: hidden "{\v ...}" groups and
// control words are dropped, "\par" becomes a line end, escapes are undone, CR LF is dropped.
std::string VisibleText(std::string_view rtf);

}  // namespace wrenbic::testing
