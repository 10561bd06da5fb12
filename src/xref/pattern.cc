#include "xref/pattern.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "text/upper_case.h"

namespace wrenbic {

namespace {

using namespace pattern_code;

bool IsHexOrX(unsigned char mapped) {
  return (mapped >= '0' && mapped <= '9') || (mapped >= 'A' && mapped <= 'F') || mapped == 'X';
}

// The character at 0-based position i as an unsigned code; 0 past the end.
unsigned char At(std::string_view line, std::size_t i) {
  return i < line.size() ? static_cast<unsigned char>(line[i]) : 0;
}

bool IsSlot(char c) { return c == kDigit || c == kRegister || c == kByteRegister; }

// The working copy of a pattern: the pattern with the optional H elements that a match dropped
// (and a closing quote that was removed) left out. Built only for diagnostics; matching works
// on the pattern itself and remembers which elements it dropped.
class WorkingPattern {
 public:
  explicit WorkingPattern(std::string_view pattern) : pattern_(pattern) {}

  void Drop(std::size_t element) {
    dropped_[dropped_count_++] = static_cast<unsigned char>(element);
  }
  std::size_t dropped_count() const { return dropped_count_; }
  bool IsDropped(std::size_t element) const {
    for (std::size_t d = 0; d < dropped_count_; ++d) {
      if (dropped_[d] == element) return true;
    }
    return false;
  }

  // The last element that was not dropped, or npos.
  std::size_t LastKept() const {
    for (std::size_t j = pattern_.size(); j-- > 0;) {
      if (!IsDropped(j)) return j;
    }
    return std::string_view::npos;
  }

  // The working copy as text, without element `removed` (npos: none removed).
  std::string Text(std::size_t removed = std::string_view::npos) const {
    std::string out;
    out.reserve(pattern_.size());
    for (std::size_t j = 0; j < pattern_.size(); ++j) {
      if (j != removed && !IsDropped(j)) out.push_back(pattern_[j]);
    }
    return out;
  }

 private:
  std::string_view pattern_;
  // Dropped element positions; a pattern has at most 255 elements, so these fit a byte each
  // and the array never overflows.
  std::array<unsigned char, Text255::kMax> dropped_;
  std::size_t dropped_count_ = 0;
};

// The working key: the template, cut to 255 characters like every text, filled slot by slot.
class WorkingKey {
 public:
  explicit WorkingKey(std::string_view key_template)
      : size_(key_template.size() < Text255::kMax ? key_template.size() : Text255::kMax) {
    key_template.copy(chars_.data(), size_);
  }

  std::string_view view() const { return {chars_.data(), size_}; }
  std::size_t size() const { return size_; }

  // Fills the first remaining slot of kind `slot` with `count` characters of `from` (a register
  // slot takes two: the slot byte and the byte after it, where the key has one). False when the
  // key has no such slot left.
  bool Fill(char slot, const char* from, std::size_t count) {
    std::size_t& cursor = CursorOf(slot);
    // Slots are only ever filled, never made, so no slot of this kind stands before the cursor.
    while (cursor < size_ && chars_[cursor] != slot) ++cursor;
    if (cursor == size_) return false;
    for (std::size_t c = 0; c < count && cursor + c < size_; ++c) chars_[cursor + c] = from[c];
    ++cursor;
    return true;
  }

  bool HasSlot() const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (IsSlot(chars_[i])) return true;
    }
    return false;
  }

 private:
  std::size_t& CursorOf(char slot) {
    return slot == kDigit ? digit_cursor_ : slot == kRegister ? register_cursor_ : byte_cursor_;
  }

  std::array<char, Text255::kMax> chars_;
  std::size_t size_;
  std::size_t digit_cursor_ = 0;
  std::size_t register_cursor_ = 0;
  std::size_t byte_cursor_ = 0;
};

// Writes the two console lines of a pattern error.
void ReportPatternError(int number, std::string_view line, std::string_view working_pattern,
                        std::string_view working_key, MarkContext& mark) {
  mark.console.Line(line);
  std::string message = "error in keyword pattern (";
  message += static_cast<char>('0' + number);
  message += ") ";
  message += working_pattern;
  message += ' ';
  message += working_key;
  mark.console.Line(message);
}

// Matches one literal element (X, H, L or any other byte) against the line character at
// `at`; an H that fails is optional rather than a mismatch.
enum class Literal { kMatch, kMismatch, kOptionalMissing };

Literal MatchLiteral(char element, std::string_view line, std::size_t at) {
  bool exists = at < line.size();
  unsigned char c = exists ? UpperChar(At(line, at)) : 0;
  switch (element) {
    case 'X':
      return exists && (c == 'X' || c == 'H' || c == 'L') ? Literal::kMatch : Literal::kMismatch;
    case 'H':
      return exists && (c == 'H' || c == 'X') ? Literal::kMatch : Literal::kOptionalMissing;
    case 'L':
      return exists && (c == 'L' || c == 'X') ? Literal::kMatch : Literal::kMismatch;
    default:
      return exists && c == UpperChar(static_cast<unsigned char>(element)) ? Literal::kMatch
                                                                           : Literal::kMismatch;
  }
}

bool IsRegisterElement(char element) {
  return element == kRegister || element == kOptionalRegister || element == kByteRegister ||
         element == kOptionalByteRegister;
}

// Whether the line holds at `at` a register name that register element `element` accepts.
bool RegisterAt(char element, std::string_view line, std::size_t at) {
  if (at + 1 >= line.size()) return false;
  return IsRegisterName(element == kByteRegister || element == kOptionalByteRegister,
                        UpperChar(At(line, at)), UpperChar(At(line, at + 1)));
}

bool DigitAt(std::string_view line, std::size_t at) {
  return at < line.size() && IsHexOrX(UpperChar(At(line, at)));
}

// The link key: the filled key, and a qualifier in double quotes right after the reference
// (which stays in the line, outside the link) narrows it. A qualified key is built in the object's
// room and a plain one is the key as given, so that recording a link takes no allocation.
class LinkKey {
 public:
  LinkKey(std::string_view line, std::size_t end, std::string_view key)
      : view_(key.substr(0, Text255::kMax)) {
    if (end >= line.size() || line[end] != '"') return;
    const std::size_t close = line.find('"', end + 1);
    if (close == std::string_view::npos) return;
    Append(view_);
    Append("\"");
    Append(line.substr(end + 1, close - end - 1));
    Append("\"");
    const std::size_t start = std::string_view(room_.data(), size_).substr(0, 4) == "INT " ? 4 : 0;
    view_ = std::string_view(room_.data() + start, size_ - start);
  }
  std::string_view view() const { return view_; }

 private:
  void Append(std::string_view t) {
    const std::size_t n = std::min(t.size(), room_.size() - size_);
    t.copy(room_.data() + size_, n);
    size_ += n;
  }

  std::array<char, Text255::kMax> room_;
  std::size_t size_ = 0;
  std::string_view view_;
};

// Everything MatchReference does before the marks go in: the match, the checks, the
// diagnostics and recording the link key. On success `end` is the position right after the
// matched text, where the closing mark goes. `marks_follow`: whether the line may hold marks
// after `start`.
bool MatchAt(std::string_view line, std::size_t start, std::string_view pattern,
             std::string_view key_template, TopicBody& topic, std::size_t links_after,
             bool marks_follow, MarkContext& mark, std::size_t& end) {
  pattern = pattern.substr(0, Text255::kMax);
  WorkingPattern working(pattern);
  WorkingKey key(key_template);

  // Element j is compared with the line character at `at`; a dropped H leaves `at` in place.
  std::size_t at = start;
  for (std::size_t j = 0; j < pattern.size();) {
    const char element = pattern[j];
    switch (element) {
      case kDigit:
      case kOptionalDigit: {
        if (!DigitAt(line, at)) return false;
        const char c = line[at];
        if (!key.Fill(kDigit, &c, 1) && element == kDigit) {
          ReportPatternError(1, line, working.Text(), key.view(), mark);
          return false;
        }
        j += 1;
        at += 1;
        break;
      }
      case kRegister:
      case kOptionalRegister:
      case kByteRegister:
      case kOptionalByteRegister: {
        if (!RegisterAt(element, line, at)) return false;
        const bool byte_kind = element == kByteRegister || element == kOptionalByteRegister;
        const char chars[2] = {line[at], line[at + 1]};
        const char slot = byte_kind ? kByteRegister : kRegister;
        if (!key.Fill(slot, chars, 2) && (element == kRegister || element == kByteRegister)) {
          ReportPatternError(byte_kind ? 3 : 2, line, working.Text(), key.view(), mark);
          return false;
        }
        // The pair's second code is passed over without looking at the line.
        j += 2;
        at += 2;
        break;
      }
      default:
        switch (MatchLiteral(element, line, at)) {
          case Literal::kMatch:
            j += 1;
            at += 1;
            break;
          case Literal::kOptionalMissing:
            working.Drop(j);
            j += 1;
            break;
          case Literal::kMismatch:
            return false;
        }
    }
  }

  // A closing quote belongs to the match but not to the link's text.
  std::size_t removed = working.LastKept();
  if (removed != std::string_view::npos && pattern[removed] != '"') {
    removed = std::string_view::npos;
  }
  const std::size_t n =
      pattern.size() - working.dropped_count() - (removed != std::string_view::npos ? 1 : 0);
  if (n == 0) return false;  // nothing to link (a pattern of optional elements only)

  // Both new marks, and every mark after them that they push on, must stay in the stored line.
  const std::size_t last_mark = marks_follow ? line.rfind(kLinkMark) : std::string_view::npos;
  const std::size_t new_last_mark =
      last_mark != std::string_view::npos && last_mark >= start ? last_mark + 2 : start + n + 1;
  if (new_last_mark > kLastMarkPosition) return false;

  if (key.HasSlot()) ReportPatternError(4, line, working.Text(removed), key.view(), mark);

  end = start + n;  // right after the matched text
  if (key.size() < 13 && LooksCutShort(line, end)) {
    mark.log.WriteLine(line);
    std::string record = "not a complete pattern ";
    record += working.Text(removed);
    record += " for keyword ";
    record += key.view();
    mark.log.WriteLine(record);
  }

  topic.AddLinkTarget(LinkKey(line, end, key.view()).view(), links_after);
  return true;
}

}  // namespace

bool LooksCutShort(std::string_view line, std::size_t end) {
  if (end + 1 >= line.size()) return false;  // a or b missing
  unsigned char a = At(line, end);
  unsigned char b = At(line, end + 1);
  bool a_continues = a == '-' || a == '/' || (a >= '0' && a <= '9') || a == ':' ||
                     (a >= 'A' && a <= 'F') || (a >= 'a' && a <= 'f') || a == 'H' || a == 'h';
  bool b_ends = b == ' ' || b == '-' || b == 'I' || b == 'R' || b == 'W';
  return a_continues && !b_ends;
}

void MakeLink(MarkedLine& line, std::size_t start, std::size_t end, std::string_view key,
              TopicBody& topic, std::size_t links_after, std::size_t& position) {
  topic.AddLinkTarget(LinkKey(line.view(), end, key).view(), links_after);
  line.Bracket(start, end, kLinkMark);
  position = end + 1;
}

bool MatchesIgnoringKey(std::string_view line, std::size_t position, std::string_view pattern) {
  pattern = pattern.substr(0, Text255::kMax);
  std::size_t at = position;
  for (std::size_t j = 0; j < pattern.size();) {
    const char element = pattern[j];
    if (element == kDigit || element == kOptionalDigit) {
      if (!DigitAt(line, at)) return false;
      j += 1;
      at += 1;
    } else if (IsRegisterElement(element)) {
      if (!RegisterAt(element, line, at)) return false;
      j += 2;
      at += 2;
    } else {
      switch (MatchLiteral(element, line, at)) {
        case Literal::kMatch:
          at += 1;
          break;
        case Literal::kOptionalMissing:
          break;
        case Literal::kMismatch:
          return false;
      }
      j += 1;
    }
  }
  return true;
}

bool MatchReference(Text255& line, std::size_t& position, std::string_view pattern,
                    std::string_view key_template, TopicBody& topic, std::size_t links_after,
                    MarkContext& mark) {
  const std::size_t start = position;
  std::size_t end = 0;
  if (!MatchAt(line.view(), start, pattern, key_template, topic, links_after, true, mark, end)) {
    return false;
  }
  line.Insert(end, kLinkMark);
  line.Insert(start, kLinkMark);
  position = end + 1;
  return true;
}

bool MatchReference(MarkedLine& line, std::size_t& position, std::string_view pattern,
                    std::string_view key_template, TopicBody& topic, std::size_t links_after,
                    MarkContext& mark) {
  const std::size_t start = position;
  std::size_t end = 0;
  if (!MatchAt(line.view(), start, pattern, key_template, topic, links_after, links_after > 0, mark,
               end)) {
    return false;
  }
  line.Bracket(start, end, kLinkMark);
  position = end + 1;
  return true;
}

bool SkipPhrase(std::string_view line, std::size_t& position, std::string_view phrase,
                MarkContext& mark) {
  phrase = phrase.substr(0, Text255::kMax);
  WorkingPattern working(phrase);
  std::size_t at = position;
  for (std::size_t j = 0; j < phrase.size(); ++j) {
    switch (MatchLiteral(phrase[j], line, at)) {
      case Literal::kMatch:
        ++at;
        break;
      case Literal::kOptionalMissing:
        working.Drop(j);
        break;
      case Literal::kMismatch:
        return false;
    }
  }
  const std::size_t n = phrase.size() - working.dropped_count();
  if (n == 0) return false;  // an empty phrase would leave the scan where it stands

  if (LooksCutShort(line, position + n)) {
    mark.log.WriteLine(line);
    mark.log.WriteLine("not a complete pattern " + working.Text());
  }
  position += n - 1;
  return true;
}

}  // namespace wrenbic
