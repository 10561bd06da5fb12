#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "help/help_topic.h"

namespace wrenbic {

// Where and why reading a help source stopped.
struct RtfFault {
  std::size_t offset = 0;  // the byte offset (from 0) where the document differs
  std::string expected;    // what would have been read there, in words
  std::string found;       // the bytes found there, shortened and made printable
};

// Reads a help source as the RTF writer writes it, one topic at a time: the header, the
// topics with "\page" between them and the closing brace. Anything else is a fault: the
// reader stops at the first byte that does not fit and says what it expected there. It
// reads every document through once, never looks back more than a few bytes, and needs no
// more memory than the topic it reads.
class RtfReader {
 public:
  explicit RtfReader(std::string_view document) : doc_(document) {}

  // Reads the header; false with fault() set when the document does not start with it.
  bool ReadHeader();
  // The bytes ReadHeader needs, and a few more that a fault in them shows: so many bytes of
  // the start of a document tell whether it may be a help source at all.
  static std::size_t StartSize();
  // Reads the topic at the current position into *topic and moves past it; false at the end
  // of the document (failed() is false then) and on a fault.
  bool Next(HelpTopic* topic);
  // Goes to a topic read before, by its HelpTopic::offset, to read it again; a fault found
  // before is forgotten.
  void Seek(std::size_t offset) {
    pos_ = offset;
    header_read_ = true;
    may_end_ = false;
    ended_ = false;
    failed_ = false;
  }

  bool failed() const { return failed_; }
  const RtfFault& fault() const { return fault_; }
  // The fault as one sentence: "byte N: expected ..., found ...".
  std::string Describe() const;

 private:
  bool Fail(std::size_t at, std::string_view expected);
  bool Expect(std::string_view text, std::string_view what);
  bool Number(std::uint32_t* value, std::string_view what);
  bool Footnote(std::string_view prefix, std::string* text, std::string_view what);
  bool Line(HelpTopic* topic, HelpLine* line, bool first);
  bool Body(HelpTopic* topic);
  void AddText(HelpTopic* topic, const HelpLine& line, std::size_t at, std::size_t size, int bold);

  std::string_view doc_;
  std::size_t pos_ = 0;
  bool header_read_ = false;
  bool may_end_ = false;  // the document may end here (there is no "\page" before)
  bool ended_ = false;
  bool failed_ = false;
  RtfFault fault_;
  bool in_jump_ = false;  // a jump of the topic is open (it may go on over a line end)
};

}  // namespace wrenbic
