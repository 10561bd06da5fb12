#include "xref/link_marker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "text/short_copy.h"
#include "text/upper_case.h"
#include "xref/line_scan.h"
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

bool HasPlainSlots(const EntryContext& entry) {
  return TemplatesFitUncut(entry) && !HasSlotBytes(entry.EntryInt) &&
         !HasSlotBytes(entry.EntryAx) && !HasSlotBytes(entry.EntryCategory);
}

constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The events of the characters from p on (up to 64 of them), as bits from bit 0 for p.
// `leads`: only the group letters where the characters after them may continue a row.
inline std::uint64_t EventsFrom(const unsigned char* s, std::size_t p, std::size_t size,
                                bool word_before, bool leads, std::uint64_t& marks) {
  static_assert(MarkedLine::kPadding >= line_scan::kReadPast, "the blocks read past the line");
  static_assert(line_scan::kReadPast >= compiled::kFilterDepth, "the rows' filter reads past it");
  const std::size_t n = size - p < 64 ? size - p : 64;
  return leads ? line_scan::Leads(s + p, n, marks)
               : line_scan::Events(s + p, n, word_before, marks);
}

// The events of Leads for the characters from s on, less the group letters at which the
// marker would try no row: those right after a word character (s[-1] must be readable) and
// those whose next characters rule out every row of their group (RowsAllowed). Where those
// characters lie past the line they may be anything: no row can match there either way.
// Only the events up to the first one kept are looked at: the marker looks at every event
// again, so what matters is whether any is left.
[[gnu::always_inline]] inline std::uint64_t WithRowsToTry(const unsigned char* s,
                                                          std::uint64_t events) {
  for (; events != 0; events &= events - 1) {
    const int q = std::countr_zero(events);
    const unsigned char c = s[q];
    if (c == '#' || c == static_cast<unsigned char>(kLinkMark) ||
        (!line_scan::IsWordCharacter(s[q - 1]) &&
         compiled::RowsAllowed(*compiled::GroupAt(c), s + q) != 0)) {
      break;
    }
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

  topic.AddLinkTarget(text.substr(p, length), links_after);
  line.Bracket(p, p + length, kLinkMark);
  position = p + length + 1;
  return true;
}

// Marks one line: the state of the scan and what it writes to.
class Marker {
 public:
  Marker(MarkedLine& line, TopicBody& topic, const EntryContext& entry, MarkContext& mark)
      : line_(line), topic_(topic), entry_(entry), mark_(mark) {}

  // `first`: the events and marks of the line's first 64 characters when they are known
  // (those of Leads), or nullptr.
  void Scan(const std::uint64_t* first);

 private:
  // Tries the rows of `group` at `position` in the table's order; the first that matches (or
  // the skip row) ends the work there and moves position to the last character it consumed.
  bool MarkAtGroup(std::size_t& position, const compiled::Group& group, compiled::RowSet rows);
  bool TryRow(std::size_t& position, const ReferenceRow& row);
  bool LinkRow(std::size_t& position, const compiled::Group& group, std::size_t r,
               const std::size_t* at);

  // Whether a row whose pattern fails with the key left aside fails for certain and writes
  // nothing, so that it may be passed over without building its template: the templates then
  // hold just the slots the table's own check sees. Slot bytes in the entry context would add
  // slots, and a context so long that the templates are cut would take some away (a row would
  // then report that its key has no slot left, even where its pattern goes on to fail). Every
  // scan asks at once, so it is found out with the marker, unless the entry was settled.
  bool Quick() const { return quick_; }

  MarkedLine& line_;
  TopicBody& topic_;
  const EntryContext& entry_;
  MarkContext& mark_;
  // The marks that stand after the scan position, counted down as the scan passes them (odd:
  // the position lies inside a link or on its opening mark); set before the rows are tried.
  std::size_t marks_after_ = 0;
  const bool quick_ = entry_.PlainSlots >= 0 ? entry_.PlainSlots == 1 : HasPlainSlots(entry_);
  std::string key_template_;
};

bool Marker::TryRow(std::size_t& position, const ReferenceRow& row) {
  if (row.Skip) return SkipPhrase(line_.view(), position, row.Pattern, mark_);
  BuildKeyTemplate(row.Key, entry_, key_template_);
  return MatchReference(line_, position, row.Pattern, key_template_, topic_, marks_after_ / 2,
                        mark_);
}

// Makes the link of row r of `group`, whose steps matched from `position` on, step i at line
// position at[i], as MatchReference would, the key filled from what the steps matched. A
// match that raises a pattern error or looks cut short is left to MatchReference, which
// writes what they call for (in its order: the errors that filling raises come first).
bool Marker::LinkRow(std::size_t& position, const compiled::Group& group, std::size_t r,
                     const std::size_t* at) {
  using compiled::Step;
  const ReferenceRow& row = group.rows[r];
  if (row.Skip) return TryRow(position, row);
  const compiled::Row& steps = group.compiled[r];
  const std::size_t start = position;

  // Each digit and register fills the first slot of its kind that is left: where, the row's
  // compiled form tells.
  std::array<char, Text255::kMax + 16> key;
  std::array<std::size_t, 4> starts;
  // (Here the templates are uncut: Quick() holds.)
  const std::size_t size =
      entry_.ShortParts
          ? BuildShortKeyTemplate(steps, entry_, key, starts)
          : BuildKeyTemplate(row.Key, entry_,
                             std::span<char, Text255::kMax>(key.data(), Text255::kMax), starts);
  for (std::size_t f = 0; f < steps.fill_count; ++f) {
    const compiled::Fill& fill = steps.fills[f];
    const std::size_t to = starts[fill.part] + fill.offset;
    key[to] = line_[at[fill.step]];
    if (fill.width == 2) key[to + 1] = line_[at[fill.step] + 1];
  }
  // The matched text; a closing quote (the last step that was not dropped) stays out of it.
  std::size_t n = at[steps.count] - start;
  for (std::size_t i = steps.count; i-- > 0;) {
    if (steps.steps[i].kind == Step::kOptional && at[i + 1] == at[i]) continue;
    if (steps.steps[i].code == '"') --n;
    break;
  }
  if (n == 0) return false;
  // Both new marks, and every mark after them that they push on, must stay in the stored line.
  const std::size_t new_last_mark =
      marks_after_ > 0 ? line_.view().rfind(kLinkMark) + 2 : start + n + 1;
  if (new_last_mark > kLastMarkPosition) return false;

  if (!steps.fills_every_slot || (size < 13 && LooksCutShort(line_.view(), start + n))) {
    return TryRow(position, row);  // pattern error (4), or an incomplete-pattern record
  }
  MakeLink(line_, start, start + n, std::string_view(key.data(), size), topic_, marks_after_ / 2,
           position);
  return true;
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
    if (LinkRow(position, group, r, at.data())) return true;
  }
  return false;
}

// Only at the events can anything happen: elsewhere the position is neither a mark, nor a
// table reference, nor a word's first character with a group of rows. The events of a block
// of 64 positions are found at once, and those after a link are kept when it goes in.
void Marker::Scan(const std::uint64_t* first) {
  const auto* s = reinterpret_cast<const unsigned char*>(line_.data());
  // stored[q]: the character before position q.
  const auto* stored = reinterpret_cast<const unsigned char*>(line_.stored().data());
  // The events of the block of 64 positions from p, bit i for p + i, those not yet handled.
  std::size_t p = 0;
  std::uint64_t marks = 0;
  // Where rows are tried only when the characters after the letter allow them, the events
  // need hold only the letters those characters may follow.
  const bool leads = Quick();
  std::uint64_t events = 0;
  if (first != nullptr) {
    events = first[0];
    marks = first[1];
  } else {
    events = EventsFrom(s, 0, line_.size(), false, leads, marks);
  }
  // Beyond the first block only the marks are wanted, not the other classes.
  std::size_t marks_after = CountBits(marks);
  if (line_.size() > 64) {
    marks_after += static_cast<std::size_t>(
        std::count(s + 64, s + line_.size(), static_cast<unsigned char>(kLinkMark)));
  }
  // Goes on at `next`, in a block of its own.
  const auto scan_from = [&](std::size_t next) {
    p = next;
    events = p < line_.size() ? EventsFrom(s, p, line_.size(), line_scan::IsWordCharacter(s[p - 1]),
                                           leads, marks)
                              : 0;
  };

  for (;;) {
    while (events != 0) {
      const std::size_t q = p + static_cast<std::size_t>(std::countr_zero(events));
      events &= events - 1;
      const unsigned char c = s[q];
      if (c == static_cast<unsigned char>(kLinkMark)) {
        if (marks_after > 0) --marks_after;
        if (marks_after % 2 == 1) {
          // Inside a link: nothing there is scanned; go on at its closing mark.
          const void* found = std::memchr(s + q + 1, kLinkMark, line_.size() - q - 1);
          if (found == nullptr) return;
          const std::size_t close =
              static_cast<std::size_t>(static_cast<const unsigned char*>(found) - s);
          if (close - p < 64) {
            events &= ~std::uint64_t{0} << (close - p);
          } else {
            scan_from(close);
          }
        }
        continue;
      }
      if (marks_after % 2 == 1) continue;
      // The events of Leads hold group letters right after a word character too; the
      // character before the line's first is the space of the stored line.
      if (c != '#' && line_scan::IsWordCharacter(stored[q])) continue;
      marks_after_ = marks_after;
      std::size_t last = q;  // the last position consumed
      bool consumed = false;
      if (c == '#') {
        consumed = MarkTableReference(line_, last, topic_, marks_after / 2, marks_after > 0);
      } else {
        // The rows that the characters after the letter allow. Where the line ends sooner,
        // they are read from its padding: no row can match there.
        const compiled::Group& group = *compiled::GroupAt(c);
        const compiled::RowSet rows = Quick() ? compiled::RowsAllowed(group, s + q) : 0;
        if (rows == 0 && Quick()) continue;
        consumed = MarkAtGroup(last, group, rows);
      }
      if (!consumed) continue;

      if (s[last] != static_cast<unsigned char>(kLinkMark)) {
        // A phrase passed over: the scan goes on after it.
        if (last + 1 - p < 64) {
          events &= ~std::uint64_t{0} << (last + 1 - p);
        } else {
          scan_from(last + 1);
        }
        continue;
      }
      // A link, `last` its closing mark: its two marks moved the rest of the line on by two.
      // The events found after it stay, two further on, but for the character right after
      // the link, which now follows a mark.
      const std::size_t after = last - 1 - p;  // its bit before the marks went in
      if (after >= 64 || last + 1 >= line_.size()) {
        scan_from(last + 1);
        continue;
      }
      p += 2;
      const unsigned char next = s[last + 1];
      const bool event = next == '#' || next == static_cast<unsigned char>(kLinkMark) ||
                         line_scan::IsGroupLetter(next);
      events = (events & (~std::uint64_t{1} << after)) | static_cast<std::uint64_t>(event) << after;
      // What the line's cut at 255 characters took is gone.
      if (line_.size() - p < 64) events &= (std::uint64_t{1} << (line_.size() - p)) - 1;
    }
    if (p + 64 >= line_.size()) return;
    scan_from(p + 64);
  }
}

// The marking of a line whose first block's events are known, kept out of line so that the
// lines with nothing to mark pay nothing for the room it takes.
[[gnu::noinline]] void MarkFirstBlock(std::string_view line, const std::uint64_t* first,
                                      TopicBody& topic, const EntryContext& entry,
                                      MarkContext& mark) {
  MarkedLine marked(line);
  Marker(marked, topic, entry, mark).Scan(first);
  topic.AppendLine(marked.stored());
}

}  // namespace

void SettleEntry(EntryContext& entry) {
  entry.PlainSlots = static_cast<signed char>(HasPlainSlots(entry));
  const auto set = [&entry](KeyPart part, std::string_view text) {
    EntryContext::ShortText& to = entry.Parts[static_cast<std::size_t>(part)];
    to = {};
    if (text.size() > to.bytes.size()) return false;
    CopyShort(to.bytes.data(), text.data(), text.size());
    to.size = static_cast<std::uint8_t>(text.size());
    return true;
  };
  // Each one is set, so that what an earlier entry left is never read.
  const bool int_short = set(KeyPart::kEntryInt, entry.EntryInt.view());
  const bool ax_short = set(KeyPart::kEntryAx, entry.EntryAx.view());
  set(KeyPart::kAhOfEntryAx, entry.EntryAx.view().substr(0, 2));
  const bool category_short = set(KeyPart::kEntryCategory, entry.EntryCategory.view());
  entry.ShortParts = int_short && ax_short && category_short;
}

void AddMarkedLine(std::string_view line, TopicBody& topic, const EntryContext& entry,
                   MarkContext& mark) {
  MarkedLine marked(line);
  Marker(marked, topic, entry, mark).Scan(nullptr);
  // The body copies the stored line straight out of the marked line.
  topic.AppendLine(marked.stored());
}

void AddMarkedSpacedLine(std::string_view line, TopicBody& topic, const EntryContext& entry,
                         MarkContext& mark) {
  if (entry.PlainSlots != 1) {
    AddMarkedLine(line, topic, entry, mark);
    return;
  }
  // Marking sees the line cut to 255 characters, and the blocks of 64 as the scan finds them.
  const auto* s = reinterpret_cast<const unsigned char*>(line.data());
  const std::size_t size = std::min<std::size_t>(line.size(), Text255::kMax);
  std::uint64_t first[2];  // the events and the marks of the first block
  first[0] = WithRowsToTry(s, line_scan::Leads(s, std::min<std::size_t>(size, 64), first[1]));
  bool quiet = first[0] == 0;
  for (std::size_t p = 64; quiet && p < size; p += 64) {
    std::uint64_t marks = 0;
    quiet = WithRowsToTry(s + p,
                          line_scan::Leads(s + p, std::min<std::size_t>(size - p, 64), marks)) == 0;
  }
  if (quiet) {
    // Nothing to mark: the line is stored as it stands, with the space before it.
    topic.AppendLine(std::string_view(line.data() - 1, std::min(line.size() + 1, Text255::kMax)));
    return;
  }
  MarkFirstBlock(line, first, topic, entry, mark);
}

}  // namespace wrenbic
