#include "xref/link_marker.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "help/upper_case.h"
#include "xref/pattern.h"
#include "xref/reference_table.h"

namespace wrenbic {

namespace {

// Slot bytes in the entry context would add slots to the key templates that the table's own
// check does not see.
bool HasSlotBytes(const Text255& text) {
  for (const char c : text.view()) {
    if (c >= '\x03' && c <= '\x05') return true;
  }
  return false;
}

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

constexpr bool IsWordCharacter(unsigned char mapped) {
  return IsDigit(mapped) || (mapped >= 'A' && mapped <= 'Z');
}

// The characters at which the scan has work: a group's letter at the start of a word, a "#"
// and a mark. A word character is one whose mapped form is a digit or a letter A-Z, which are
// just the characters 0-9, A-Z and a-z; the group letters are A-G, I, M, P, S, V (either case)
// and "@". The block scan below tests these ranges directly.
constexpr bool IsWordRaw(unsigned char c) {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
}
constexpr bool IsGroupLetterRaw(unsigned char c) {
  const unsigned char lower = c | 0x20;
  return (lower >= 'a' && lower <= 'g') || lower == 'i' || lower == 'm' || lower == 'p' ||
         lower == 's' || lower == 'v' || c == '@';
}
constexpr bool RawRangesAgree() {
  for (int c = 0; c < 256; ++c) {
    const unsigned char mapped = UpperTable[c];
    if (IsWordRaw(static_cast<unsigned char>(c)) != IsWordCharacter(mapped)) return false;
    if (IsGroupLetterRaw(static_cast<unsigned char>(c)) != IsGroupLetter(mapped)) return false;
  }
  return true;
}
static_assert(RawRangesAgree());

constexpr unsigned char kMark = static_cast<unsigned char>(kLinkMark);

// The positions p to p + 63 (as far as the line goes) at which the scan has work, as bits
// from bit 0 for p. `word_before`: whether the character before p is a word character.
// `marks`: the positions of the marks among them.
std::uint64_t EventsFrom(const unsigned char* s, std::size_t p, std::size_t size, bool word_before,
                         std::uint64_t& marks) {
  const std::size_t n = size - p < 64 ? size - p : 64;
  std::uint64_t word = 0;
  std::uint64_t group = 0;
  std::uint64_t special = 0;
  marks = 0;
#if defined(__SSE2__)
  // Sixteen characters at a time; the line's padding makes the last block readable.
  const auto in_range = [](__m128i x, char low, char count) {  // low <= x < low + count
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(count - 1))), d);
  };
  const auto is = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
  const auto bits = [](__m128i x) {
    return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(x)));
  };
  for (std::size_t o = 0; o < n; o += MarkedLine::kPadding) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + o));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i is_word = _mm_or_si128(in_range(v, '0', 10), in_range(lower, 'a', 26));
    const __m128i is_group =
        _mm_or_si128(_mm_or_si128(_mm_or_si128(in_range(lower, 'a', 7), is(lower, 'i')),
                                  _mm_or_si128(is(lower, 'm'), is(lower, 'p'))),
                     _mm_or_si128(_mm_or_si128(is(lower, 's'), is(lower, 'v')), is(v, '@')));
    const __m128i is_mark = is(v, kLinkMark);
    word |= bits(is_word) << o;
    group |= bits(is_group) << o;
    special |= bits(_mm_or_si128(is(v, '#'), is_mark)) << o;
    marks |= bits(is_mark) << o;
  }
#else
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = s[p + i];
    word |= static_cast<std::uint64_t>(IsWordRaw(c)) << i;
    group |= static_cast<std::uint64_t>(IsGroupLetterRaw(c)) << i;
    special |= static_cast<std::uint64_t>(c == '#' || c == kMark) << i;
    marks |= static_cast<std::uint64_t>(c == kMark) << i;
  }
#endif
  const std::uint64_t word_before_each = word << 1 | static_cast<std::uint64_t>(word_before);
  std::uint64_t events = special | (group & ~word_before_each);
  if (n < 64) {
    events &= (std::uint64_t{1} << n) - 1;
    marks &= (std::uint64_t{1} << n) - 1;
  }
  return events;
}

std::size_t CountBits(std::uint64_t bits) {
  std::size_t count = 0;
  for (; bits != 0; bits &= bits - 1) ++count;
  return count;
}

// The table-reference rule: "#" and four characters (a digit or C F M P R, then three digits),
// or five when a fifth digit follows, as the newer lists number their tables. The marks go
// around the reference and the key is the reference itself. `position` (0-based) is moved to
// the closing mark on success. `marks_follow`: whether the line holds marks after position.
bool MarkTableReference(MarkedLine& line, std::size_t& position, TopicBody& topic,
                        std::size_t links_after, bool marks_follow) {
  const std::size_t p = position;
  const std::string_view text = line.view();
  if (p + 5 > text.size() || text[p] != '#') return false;
  const auto first = static_cast<unsigned char>(text[p + 1]);
  if (!IsDigit(first) &&
      std::string_view("CFMPR").find(static_cast<char>(first)) == std::string_view::npos) {
    return false;
  }
  for (std::size_t i = p + 2; i < p + 5; ++i) {
    if (!IsDigit(static_cast<unsigned char>(text[i]))) return false;
  }
  const std::size_t length =
      p + 5 < text.size() && IsDigit(static_cast<unsigned char>(text[p + 5])) ? 6 : 5;

  // As for every link: no mark of the line may be pushed out of the stored line.
  const std::size_t new_last_mark = marks_follow ? text.rfind(kLinkMark) + 2 : p + length + 1;
  if (new_last_mark > kLastMarkPosition) return false;

  topic.AddLinkTarget(Text255(text.substr(p, length)), links_after);
  line.Insert(p + length, kLinkMark);
  line.Insert(p, kLinkMark);
  position = p + length + 1;
  return true;
}

// Marks one line: the state of the scan and what it writes to.
class Marker {
 public:
  Marker(MarkedLine& line, TopicBody& topic, const EntryContext& entry, MarkContext& mark)
      : line_(line), topic_(topic), entry_(entry), mark_(mark) {}

  void Scan();

 private:
  // Tries the rows of `group` at `position` in the table's order; the first that matches (or
  // the skip row) ends the work there and moves position to the last character it consumed.
  bool MarkAtGroup(std::size_t& position, const compiled::Group& group, compiled::RowSet rows);
  bool TryRow(std::size_t& position, const ReferenceRow& row);

  // Whether a row whose pattern fails with the key left aside fails for certain and writes
  // nothing, so that it may be passed over without building its template: true unless slot
  // bytes in the entry context add slots to the templates that the table's own check does not
  // see. Found out when first needed.
  bool Quick() {
    if (quick_ < 0) {
      quick_ = !HasSlotBytes(entry_.EntryInt) && !HasSlotBytes(entry_.EntryAx) &&
               !HasSlotBytes(entry_.EntryCategory);
    }
    return quick_ == 1;
  }

  MarkedLine& line_;
  TopicBody& topic_;
  const EntryContext& entry_;
  MarkContext& mark_;
  // The marks that stand after the scan position (counted down as the scan passes them). Odd:
  // the position lies inside a link or on its opening mark.
  std::size_t marks_after_ = 0;
  int quick_ = -1;  // -1: not found out yet
  std::string key_template_;
};

bool Marker::TryRow(std::size_t& position, const ReferenceRow& row) {
  if (row.Skip) return SkipPhrase(line_.view(), position, row.Pattern, mark_);
  BuildKeyTemplate(row.Key, entry_, key_template_);
  return MatchReference(line_, position, row.Pattern, key_template_, topic_, marks_after_ / 2,
                        mark_);
}

// `rows`: those of the group that may match here, as far as the characters after the group's
// letter tell (Quick() only).
bool Marker::MarkAtGroup(std::size_t& position, const compiled::Group& group,
                         compiled::RowSet rows) {
  if (!Quick()) {
    for (const ReferenceRow& row : group.rows) {
      if (TryRow(position, row)) return true;
    }
    return false;
  }

  const std::string_view text = line_.view();
  const std::size_t p = position;

  // at[i]: the line position that step i of the row tried last is compared with; `known`:
  // the steps of that row whose positions at[] holds.
  std::array<std::size_t, compiled::kMaxSteps + 1> at;
  at[0] = p;
  std::size_t last = 0;
  std::size_t known = 0;
  while (rows != 0) {
    const auto r = static_cast<std::size_t>(std::countr_zero(rows));
    const compiled::Row& row = group.compiled[r];
    const std::size_t from = std::min<std::size_t>(group.shared[last][r], known);
    const std::size_t failed = compiled::Walk(row, from, text, at.data());
    last = r;
    known = failed;
    if (failed < row.count) {
      // Every row that begins with the same steps up to the failed one fails there too.
      rows &= ~group.sharing[r][failed + 1];
      continue;
    }
    rows &= ~(compiled::RowSet{1} << r);
    if (TryRow(position, group.rows[r])) return true;
  }
  return false;
}

// Only at the events can anything happen: elsewhere the position is neither a mark, nor a
// table reference, nor a word's first character with a group of rows. The events of a block
// of the line are found at once; when a link changes the line, the scan looks again from the
// position after it.
void Marker::Scan() {
  const auto* s = reinterpret_cast<const unsigned char*>(line_.data());
  std::size_t p = 0;
  std::uint64_t marks = 0;
  std::uint64_t events = EventsFrom(s, 0, line_.size(), false, marks);
  marks_after_ = CountBits(marks);
  if (line_.size() > 64) {
    for (std::size_t o = 64; o < line_.size(); o += 64) {
      EventsFrom(s, o, line_.size(), false, marks);
      marks_after_ += CountBits(marks);
    }
  }

  for (;;) {
    std::size_t next = p + 64;  // where the scan looks next
    while (events != 0) {
      std::size_t q = p + static_cast<std::size_t>(std::countr_zero(events));
      events &= events - 1;
      const unsigned char c = s[q];
      if (c == kMark) {
        if (marks_after_ > 0) --marks_after_;
        if (marks_after_ % 2 == 1) {
          // Inside a link: nothing there is scanned; go on at its closing mark.
          const void* close = std::memchr(s + q + 1, kLinkMark, line_.size() - q - 1);
          next = close != nullptr
                     ? static_cast<std::size_t>(static_cast<const unsigned char*>(close) - s)
                     : line_.size();
          break;
        }
        continue;
      }
      if (marks_after_ % 2 == 1) continue;
      bool consumed = false;
      if (c == '#') {
        consumed = MarkTableReference(line_, q, topic_, marks_after_ / 2, marks_after_ > 0);
      } else {
        // Every row takes more characters than the filter looks at, so none matches where the
        // line ends sooner.
        const compiled::Group& group = *compiled::GroupAt(c);
        const compiled::RowSet rows = q + compiled::kFilterOffsets < line_.size()
                                          ? group.all & group.may_accept[0][s[q + 1]] &
                                                group.may_accept[1][s[q + 2]] &
                                                group.may_accept[2][s[q + 3]]
                                          : 0;
        if (rows == 0 && Quick()) continue;
        consumed = MarkAtGroup(q, group, rows);
      }
      if (consumed) {
        // q is now the last position consumed (a link's closing mark, a skipped phrase's end).
        next = q + 1;
        break;
      }
    }
    if (next >= line_.size()) return;
    p = next;
    events = EventsFrom(s, p, line_.size(), IsWordRaw(s[p - 1]), marks);
  }
}

}  // namespace

void AddMarkedLine(const Text255& line, TopicBody& topic, const EntryContext& entry,
                   MarkContext& mark) {
  MarkedLine marked(line.view());
  Marker(marked, topic, entry, mark).Scan();

  // The stored line is built in a text that keeps its room from line to line.
  thread_local Text255 stored;
  stored.Clear();
  stored.Append(marked.stored());
  topic.AddLine(stored);
}

}  // namespace wrenbic
