/*
 * Takes a help source apart in one forward pass, strictly: each step matches what must stand at
 * pos_, moves pos_ past it, or records a fault and returns false, which the callers pass straight
 * up. Next drives this for one topic: the header if it is still unread, the footnotes, the
 * heading, an optional subtitle, then Body, which takes lines until "\page" or the closing brace.
 * Line and AddText store the visible text without its markup, as spans that carry the bold flag
 * and the jump index. in_jump_ outlives a single line, so a jump opened in the heading may close
 * in the body.
 */
#include "help/rtf_reader.h"

#include <array>
#include <cstdio>

#include "help/rtf_syntax.h"

namespace wrenbic {

namespace {

// The bytes that end a run of plain text in a line.
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  stops[static_cast<unsigned char>(rtf::kEscape)] = true;
  stops['{'] = stops['}'] = true;
  // A line feed is no stop: only one directly after a CR ends a line, and one by itself goes into
  // the text.
  stops['\r'] = true;
  return stops;
}
constexpr std::array<bool, 256> kStops = MakeStops();

// The largest topic number the writer writes, and its digits.
constexpr std::uint32_t kMaxNumber = 65535;
// Five digits make at most 99999, so Number cannot overflow before it compares with kMaxNumber.
constexpr std::size_t kMaxDigits = 5;

// At most this many bytes of what was found go into a fault.
constexpr std::size_t kFoundBytes = 24;

std::string Printable(std::string_view bytes) {
  if (bytes.empty()) return "the end of the file";
  std::string out = "\"";
  for (const char ch : bytes.substr(0, kFoundBytes)) {
    // Unsigned, so that bytes from 0x80 count as large and print as two hex digits; a negative
    // char would be widened to eight.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  // The dots stand outside the quotes and show a cut: 24 bytes are shown without them, 25 with
  // them.
  out += bytes.size() > kFoundBytes ? "\"..." : "\"";
  return out;
}

}  // namespace

bool RtfReader::Fail(std::size_t at, std::string_view expected) {
  // The first fault stays until Seek clears failed_, so a caller higher up cannot replace it with
  // a vaguer one.
  if (!failed_) {
    failed_ = true;
    fault_.offset = at;
    fault_.expected = std::string(expected);
    fault_.found = Printable(at < doc_.size() ? doc_.substr(at) : std::string_view());
  }
  return false;
}

std::string RtfReader::Describe() const {
  return "byte " + std::to_string(fault_.offset) + ": expected " + fault_.expected + ", found " +
         fault_.found;
}

bool RtfReader::Expect(std::string_view text, std::string_view what) {
  // substr throws when pos_ lies past the end, so an offset given to Seek must be at most the
  // document's size.
  if (doc_.substr(pos_).starts_with(text)) {
    pos_ += text.size();
    return true;
  }
  // The fault is where the bytes first differ.
  std::size_t same = 0;
  while (pos_ + same < doc_.size() && doc_[pos_ + same] == text[same]) ++same;
  // The loop above stays within `text`, because a full match has already returned. With "\par"
  // expected and "\pbr" found, `same` is 2 and the fault points at the "b"; pos_ itself does not
  // move.
  return Fail(pos_ + same, what);
}

// 210 + 24 + 1 = 235 bytes: even a fault at the header's last byte has 24 bytes to show and one
// more that tells Printable to add the dots.
std::size_t RtfReader::StartSize() { return rtf::kHeader.size() + kFoundBytes + 1; }

bool RtfReader::ReadHeader() {
  header_read_ = true;
  // A document of just the header and the closing brace is valid and has no topics.
  may_end_ = true;
  return Expect(rtf::kHeader, "the header of a help source made by Wrenbic");
}

bool RtfReader::Number(std::uint32_t* value, std::string_view what) {
  const std::size_t start = pos_;
  std::uint32_t n = 0;
  while (pos_ < doc_.size() && doc_[pos_] >= '0' && doc_[pos_] <= '9' &&
         pos_ - start < kMaxDigits) {
    n = n * 10 + static_cast<std::uint32_t>(doc_[pos_] - '0');
    ++pos_;
  }
  const std::size_t digits = pos_ - start;
  // The writer's form is the one accepted: "0" passes, "07" and "70000" do not. Of "123456" the
  // first five digits are taken, and the caller's next Expect fails at the "6". On failure *value
  // is left alone.
  if (digits == 0 || n > kMaxNumber || (digits > 1 && doc_[start] == '0')) {
    pos_ = start;
    return Fail(start, what);
  }
  *value = n;
  return true;
}

// A footnote's text runs to the "}" before the line end. Escaped backslashes and braces are
// undone; a brace that is not escaped is taken as it stands.
bool RtfReader::Footnote(std::string_view prefix, std::string* text, std::string_view what) {
  if (!Expect(prefix, what)) return false;
  const std::size_t end = doc_.find(rtf::kLineEnd, pos_);
  if (end == std::string_view::npos) {
    return Fail(doc_.size(), "the footnote's closing \"}\" and a line end (CR LF)");
  }
  std::size_t i = pos_;
  for (; i + 1 < end; ++i) {
    if (doc_[i] == rtf::kEscape && rtf::IsEscaped(doc_[i + 1])) ++i;
    text->push_back(doc_[i]);
  }
  // The loop should stop on the closing brace, at end - 1. In "a\}" before the CR LF, the last
  // brace belongs to the escape, so i steps on to `end` and the footnote counts as unclosed.
  if (i + 1 != end || doc_[i] != '}') {
    return Fail(end, "the footnote's closing \"}\" before the line end");
  }
  pos_ = end + rtf::kLineEnd.size();
  return true;
}

void RtfReader::AddText(HelpTopic* topic, const HelpLine& line, std::size_t at, std::size_t size,
                        int bold) {
  const std::int32_t jump = in_jump_ ? static_cast<std::int32_t>(topic->jumps.size()) - 1 : -1;
  // Spans before line.first belong to earlier lines and are not extended. Within a line, pieces of
  // the same style join: "a\{b" arrives in three calls and becomes one span of size 3.
  if (topic->spans.size() > line.first) {
    HelpSpan& last = topic->spans.back();
    if (last.bold == (bold > 0) && last.jump == jump) {
      last.size += static_cast<std::uint32_t>(size);
      topic->text.append(doc_.substr(at, size));
      return;
    }
  }
  // The span must be pushed before the text is appended, since it starts at the text's present
  // size.
  topic->spans.push_back({static_cast<std::uint32_t>(topic->text.size()),
                          static_cast<std::uint32_t>(size), bold > 0, jump});
  topic->text.append(doc_.substr(at, size));
}

// One visible line, up to and with its CR LF. A later line starts with "\par" and the space
// that ends it, unless the text itself starts with a space or the line is empty.
bool RtfReader::Line(HelpTopic* topic, HelpLine* line, bool first) {
  if (!first) {
    if (!Expect(rtf::kParagraph, "\"\\par\" (the start of a line)")) return false;
    if (pos_ < doc_.size() && doc_[pos_] == ' ') {
      // The writer gives "x" and " x" the same bytes, "\par x", so the space is dropped in both
      // cases.
      ++pos_;
    } else if (!doc_.substr(pos_).starts_with(rtf::kLineEnd)) {
      return Fail(pos_, "a space or a line end after \"\\par\"");
    }
  }
  line->first = static_cast<std::uint32_t>(topic->spans.size());
  int bold = 0;  // bold groups open
  while (true) {
    const std::size_t start = pos_;
    while (pos_ < doc_.size() && !kStops[static_cast<unsigned char>(doc_[pos_])]) ++pos_;
    if (pos_ > start) AddText(topic, *line, start, pos_ - start, bold);
    // Past this check at least one byte is left, so rest[0] below is valid.
    if (pos_ == doc_.size()) return Fail(pos_, "the rest of the line and its end (CR LF)");
    const std::string_view rest = doc_.substr(pos_);
    const char c = rest[0];
    if (c == '\r') {
      if (!rest.starts_with(rtf::kLineEnd)) return Fail(pos_ + 1, "a line feed after CR");
      // Unlike a jump, a bold group may not go on over a line end.
      if (bold > 0) return Fail(pos_, "the end of the bold group (\"}\") before the line end");
      pos_ += rtf::kLineEnd.size();
      break;
    }
    if (c == rtf::kEscape) {
      if (rest.size() < 2 || !rtf::IsEscaped(rest[1])) {
        return Fail(pos_ + 1, "an escaped character (\"\\\\\", \"\\{\" or \"\\}\") after \"\\\"");
      }
      AddText(topic, *line, pos_ + 1, 1, bold);
      pos_ += 2;
    } else if (c == '{') {
      if (rest.starts_with(rtf::kBoldStart)) {
        ++bold;
        pos_ += rtf::kBoldStart.size();
      } else if (rest.starts_with(rtf::kJumpStart)) {
        if (in_jump_) return Fail(pos_, "the end of the open jump (\"}{\\v \")");
        in_jump_ = true;
        // The 0 holds the place until the target is read at the jump's end; spans refer to the
        // jump by its index meanwhile. The offset lets Body report a jump that is never closed.
        topic->jumps.push_back(0);
        topic->jump_offsets.push_back(pos_);
        pos_ += rtf::kJumpStart.size();
      } else {
        return Fail(pos_, "text, a bold group (\"{\\b \") or a jump (\"{\\uldb \")");
      }
    } else if (rest.starts_with(rtf::kJumpTarget)) {
      // This form is tested before the plain "}" of a bold group, because both begin with the same
      // brace.
      if (!in_jump_) return Fail(pos_, "text (no jump is open)");
      pos_ += rtf::kJumpTarget.size();
      if (!Number(&topic->jumps.back(), "the jump's target topic number (0 to 65535)") ||
          !Expect(rtf::kJumpEnd, "the \"}\" after the jump's target number")) {
        return false;
      }
      in_jump_ = false;
    } else if (bold > 0) {
      --bold;
      pos_ += rtf::kBoldEnd.size();
    } else {
      return Fail(pos_, "text (this \"}\" closes no group)");
    }
  }
  line->count = static_cast<std::uint32_t>(topic->spans.size()) - line->first;
  return true;
}

// The body lines, then what ends the topic: "\page" before the next one, or the document's
// closing brace as the file's last byte.
bool RtfReader::Body(HelpTopic* topic) {
  while (true) {
    const std::string_view rest = doc_.substr(pos_);
    if (rest.starts_with(rtf::kPageBreak)) {
      pos_ += rtf::kPageBreak.size();
      // After "\page" a topic has to follow, so a closing brace there is a fault in Next.
      may_end_ = false;
      break;
    }
    if (rest == rtf::kDocumentEnd) {
      pos_ = doc_.size();
      // This topic is still returned as read; the next call of Next then reports the end.
      ended_ = true;
      break;
    }
    // A first body line may start with the end of a jump that the heading opened; any other
    // "}" here is the document's end with more after it.
    if (rest.starts_with(rtf::kDocumentEnd) &&
        (!topic->body.empty() || !rest.starts_with(rtf::kJumpTarget))) {
      return Fail(pos_ + rtf::kDocumentEnd.size(),
                  "the end of the file after the document's closing \"}\"");
    }
    // Line would refuse this too, but would name just "\par"; here the fault can list all three
    // things that may follow.
    if (!topic->body.empty() && !rest.starts_with(rtf::kParagraph)) {
      return Fail(pos_,
                  "\"\\par\" (a further line), \"\\page\" (the next topic) or \"}\" (the end "
                  "of the document)");
    }
    if (rest.empty()) return Fail(pos_, "a line, \"\\page\" (the next topic) or \"}\"");
    HelpLine line;
    if (!Line(topic, &line, topic->body.empty())) return false;
    topic->body.push_back(line);
  }
  if (in_jump_) {
    // The fault points back to where the jump opened, not to the topic's end, where its absence
    // was noticed.
    return Fail(topic->jump_offsets.back(),
                "a jump that ends (\"}{\\v \", a number and \"}\") within its topic");
  }
  return true;
}

bool RtfReader::Next(HelpTopic* topic) {
  if (failed_ || ended_) return false;
  if (!header_read_ && !ReadHeader()) return false;
  if (may_end_ && doc_.substr(pos_) == rtf::kDocumentEnd) {
    ended_ = true;
    pos_ = doc_.size();
    return false;
  }
  // Cleared after the check for the end, so at the end of the document *topic keeps its contents;
  // after a fault it may hold part of a topic.
  topic->Clear();
  topic->offset = pos_;
  // A fault inside an open jump leaves this set, and Seek does not reset it.
  in_jump_ = false;
  if (!Expect(rtf::kTopicStart, "the start of a topic (\"\\pard\\keepn\\li1060\\fi-1060\")")) {
    return false;
  }
  // The && chain runs in file order and stops at the first failure, so each step finds pos_ where
  // the one before left it.
  if (!Expect(rtf::kNumberFootnote, "the context footnote (\"#{\\footnote{#} \")") ||
      !Number(&topic->number, "the topic's number (0 to 65535)") ||
      !Expect(rtf::kFootnoteEnd, "the footnote's closing \"}\" and a line end (CR LF)") ||
      !Footnote(rtf::kTitleFootnote, &topic->title, "the title footnote (\"${\\footnote{$} \")") ||
      !Footnote(rtf::kBrowseFootnote, &topic->browse,
                "the browse footnote (\"+{\\footnote{+} \")") ||
      !Footnote(rtf::kKeywordFootnote, &topic->keyword,
                "the keyword footnote (\"K{\\footnote{K} \")") ||
      !Expect(rtf::kHeadingStart, "the heading (\"{\\f0\\fs28\\keep \")") ||
      !Line(topic, &topic->heading, true)) {
    return false;
  }
  // Looked at without Expect, since a missing subtitle is no fault.
  if (doc_.substr(pos_).starts_with(rtf::kSubtitleStart)) {
    pos_ += rtf::kSubtitleStart.size();
    topic->has_subtitle = true;
    if (!Line(topic, &topic->subtitle, false) ||
        !Expect(rtf::kSubtitleEnd, "the \"}\" that ends the subtitle")) {
      return false;
    }
  }
  if (!Expect(rtf::kHeadingEnd, "the end of the heading (\"}\\par\\pard\\keep\")") ||
      !Body(topic)) {
    return false;
  }
  return true;
}

}  // namespace wrenbic
