#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "help/topic_body.h"
#include "text/short_copy.h"
#include "text/text255.h"
#include "xref/mark_context.h"

namespace wrenbic {

// The reference pattern language. A pattern is a string of elements matched left to right
// against consecutive characters of a line; letters are compared through UpperChar on both
// sides. Elements:
//   0x03       a hex digit or X; fills the next 0x03 slot of the key (error 1 when none is left)
//   0x06       as 0x03, but with no slot left the character is only matched
//   0x04 0x04  a register name (BH BL BX CH CL CX DH DL DX DI SI BP SP DS ES FS GS SS SF VX);
//              fills the next 0x04 slot pair of the key (error 2 when none is left)
//   0x07 0x07  as 0x04, but with no slot left the name is only matched
//   0x05 0x05  a byte-or-word register (BH BL BX CH CL CX DH DL DX SF VX); fills the next 0x05
//              slot pair (error 3 when none is left)
//   0x08 0x08  as 0x05, but with no slot left the name is only matched
//   X          X, H or L
//   H          H or X; when the line holds anything else the H is optional and dropped
//   L          L or X
//   "          as the last element: a quote right after the reference, left outside the link
//   other      the same character
// A key template is a string of literal bytes and slots 0x03, 0x04 and 0x05 that matching
// fills with the characters read from the line, in the case found there.
namespace pattern_code {
inline constexpr char kDigit = '\x03';
inline constexpr char kRegister = '\x04';
inline constexpr char kByteRegister = '\x05';
inline constexpr char kOptionalDigit = '\x06';
inline constexpr char kOptionalRegister = '\x07';
inline constexpr char kOptionalByteRegister = '\x08';
}  // namespace pattern_code

// The last 0-based position of a marked line that may hold a LinkMark: the line is stored
// with a space in front and cut to 255 characters, so this keeps every mark in the stored
// line. A link whose marks would push any mark of the line past it is not made, so a topic's
// marks and its link targets always pair up.
inline constexpr std::size_t kLastMarkPosition = Text255::kMax - 2;

// The register names that a register element accepts, as two mapped characters: BH BL BX CH
// CL CX DH DL DX DI SI BP SP DS ES FS GS SS SF VX for 0x04 and 0x07, the byte and word
// registers that carry a value (BH BL BX CH CL CX DH DL DX SF VX) for 0x05 and 0x08.
namespace register_names {
// For each first character, the second characters (as bits from A) that complete a name.
using Table = std::array<std::uint32_t, 256>;
constexpr Table Make(std::string_view names) {
  Table table{};
  for (std::size_t i = 0; i + 1 < names.size(); i += 3) {
    table[static_cast<unsigned char>(names[i])] |= std::uint32_t{1} << (names[i + 1] - 'A');
  }
  return table;
}
inline constexpr Table kWord = Make("BH BL BX CH CL CX DH DL DX DI SI BP SP DS ES FS GS SS SF VX");
inline constexpr Table kByte = Make("BH BL BX CH CL CX DH DL DX SF VX");
}  // namespace register_names

// Whether the mapped characters a and b make a register name that a register element of the
// byte kind (0x05, 0x08) or of the word kind (0x04, 0x07) accepts.
constexpr bool IsRegisterName(bool byte_kind, unsigned char a, unsigned char b) {
  const register_names::Table& table = byte_kind ? register_names::kByte : register_names::kWord;
  return b >= 'A' && b <= 'Z' && (table[a] >> (b - 'A') & 1) != 0;
}

// A line while it is marked: at most 255 characters, held after the space that the stored
// line starts with, so that the stored line is there without another copy. The kPadding
// characters after the line can always be read (they are set, and cut off when the line is
// used), so the line may be read in blocks of that many characters.
class MarkedLine {
 public:
  static constexpr std::size_t kPadding = 48;

  explicit MarkedLine(std::string_view text) : size_(text.size() < kMax ? text.size() : kMax) {
    chars_[0] = ' ';
    CopyShort(chars_.data() + 1, text.data(), size_);
    std::memset(chars_.data() + 1 + size_, 0, kPadding);
  }

  std::string_view view() const { return {chars_.data() + 1, size_}; }
  const char* data() const { return chars_.data() + 1; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return chars_[1 + i]; }
  // " " + the line, cut to 255 characters.
  std::string_view stored() const { return {chars_.data(), size_ < kMax ? size_ + 1 : kMax}; }

  // Inserts c before 0-based position pos, then cuts the line to 255 characters; nothing
  // happens when pos is 255 or beyond (as for Text255::Insert).
  void Insert(std::size_t pos, char c) {
    if (pos >= kMax || pos > size_) return;
    char* at = chars_.data() + 1 + pos;
    std::memmove(at + 1, at, size_ - pos);
    *at = c;
    if (size_ < kMax) {
      ++size_;
      chars_[size_ + kPadding] = 0;  // the padding moved on by one
    }
  }

  // Inserts c before `end` and before `start` (start <= end), as Insert(end, c) then
  // Insert(start, c) do, with no call to move the characters when the line is not cut.
  void Bracket(std::size_t start, std::size_t end, char c) {
    if (size_ + 2 > kMax || end > size_) {
      Insert(end, c);
      Insert(start, c);
      return;
    }
    char* line = chars_.data() + 1;
    // The rest of the line moves on by two, sixteen characters at a time from its end (the
    // last block reads the padding, whose zeros stay zeros), the link's text by one.
    for (std::size_t from = end + (size_ - end + 15) / 16 * 16; from > end;) {
      from -= 16;
      char block[16];
      std::memcpy(block, line + from, 16);
      std::memcpy(line + from + 2, block, 16);
    }
    line[end + 1] = c;
    for (std::size_t i = end; i > start; --i) line[i] = line[i - 1];
    line[start] = c;
    size_ += 2;
    line[size_ + kPadding - 2] = 0;  // the padding moved on by two
    line[size_ + kPadding - 1] = 0;
  }

 private:
  static constexpr std::size_t kMax = Text255::kMax;
  // The space, the line, and the padding, which also takes the character that an insertion
  // shifts past the 255th.
  std::array<char, 1 + kMax + kPadding + 1> chars_;
  std::size_t size_;
};

// Tries `pattern` with its first element at 0-based `position` of `line`. On a match, builds
// the link key from `key_template` (plus a quoted qualifier that follows the reference in the
// line), records it with `topic.AddLinkTarget(key, links_after)`, brackets the matched text
// with two LinkMarks and sets `position` to the closing mark. `links_after` is the number of
// complete links that stand after `position` in the line. Returns false, with line, position
// and topic unchanged, when the pattern does not match there or the link's marks would not
// all survive in the stored line; a pattern that takes no character of the line (one of
// optional H elements only, say) never matches. Pattern errors go to the console, records of
// references that look cut short to the log.
bool MatchReference(Text255& line, std::size_t& position, std::string_view pattern,
                    std::string_view key_template, TopicBody& topic, std::size_t links_after,
                    MarkContext& mark);
// The same on a line being marked, which holds no marks after `position` but those of the
// `links_after` complete links.
bool MatchReference(MarkedLine& line, std::size_t& position, std::string_view pattern,
                    std::string_view key_template, TopicBody& topic, std::size_t links_after,
                    MarkContext& mark);

// The completeness check: whether a reference whose text ends right before 0-based `end` is
// directly followed by something that looks like more of it (a separator, a digit, a hex
// letter or an H) and then not by a space, a dash, I, R or W, so that it was probably
// matched only in part.
bool LooksCutShort(std::string_view line, std::size_t end);

// Makes the link of a matched reference whose text is line[start, end) and whose key is
// filled: records the key (with a qualifier in double quotes that follows the reference) with
// `topic.AddLinkTarget(key, links_after)`, brackets the text with LinkMarks and sets
// `position` to the closing mark. The caller has checked that every mark stays in the stored
// line.
void MakeLink(MarkedLine& line, std::size_t start, std::size_t end, std::string_view key,
              TopicBody& topic, std::size_t links_after, std::size_t& position);

// Whether the pattern's elements match the line at `position`, the key left aside. With a key
// template that has a slot for every 0x03, 0x04 and 0x05 element, MatchReference fails
// wherever this fails, and writes nothing then; so a caller may pass over such a row without
// building its template.
bool MatchesIgnoringKey(std::string_view line, std::size_t position, std::string_view pattern);

// Tries the literal `phrase` (no slot or register codes) at 0-based `position`; on a match
// sets `position` to the phrase's last character, so the scan goes on right after it. An
// empty phrase never matches.
bool SkipPhrase(std::string_view line, std::size_t& position, std::string_view phrase,
                MarkContext& mark);

}  // namespace wrenbic
