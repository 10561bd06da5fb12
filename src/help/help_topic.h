#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wrenbic {

// A piece of a visible line that looks the same throughout: its text, whether it is bold,
// and the jump it belongs to, if any.
struct HelpSpan {
  std::uint32_t begin = 0;  // where its text starts in HelpTopic::text
  std::uint32_t size = 0;   // the text's length in bytes
  bool bold = false;
  std::int32_t jump = -1;  // its jump's index in HelpTopic::jumps, -1 outside jumps
};

// A visible line: the spans [first, first + count) of HelpTopic::spans.
struct HelpLine {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// One topic of a help source as the help shows it. Texts are the document's bytes (code
// page 437) with the escapes undone; the lines are what the help shows: a line's first space,
// which ends the control word before it or is dropped by the writer, is not part of it. A
// jump's visible text may stand in several spans, also on several lines.
struct HelpTopic {
  std::size_t offset = 0;    // where the topic starts in the document
  std::uint32_t number = 0;  // the context number ("#" footnote)
  std::string title;         // the "$" footnote
  std::string browse;        // the "+" footnote
  std::string keyword;       // the "K" footnote
  HelpLine heading;          // the heading line
  bool has_subtitle = false;
  HelpLine subtitle;           // the heading block's second line, when it has one
  std::vector<HelpLine> body;  // the body lines, in order
  std::vector<HelpSpan> spans;
  std::string text;                       // the spans' texts, back to back
  std::vector<std::uint32_t> jumps;       // jump k's target topic number
  std::vector<std::size_t> jump_offsets;  // where jump k starts in the document

  std::span<const HelpSpan> Spans(const HelpLine& line) const {
    return std::span<const HelpSpan>(spans).subspan(line.first, line.count);
  }
  std::string_view Text(const HelpSpan& span) const {
    return std::string_view(text).substr(span.begin, span.size);
  }
  // The line's text without its marks.
  std::string Visible(const HelpLine& line) const {
    std::string out;
    for (const HelpSpan& span : Spans(line)) out += Text(span);
    return out;
  }

  void Clear() {
    number = 0;
    title.clear();
    browse.clear();
    keyword.clear();
    heading = {};
    has_subtitle = false;
    subtitle = {};
    body.clear();
    spans.clear();
    text.clear();
    jumps.clear();
    jump_offsets.clear();
  }
};

}  // namespace wrenbic
