#include "xref/link_marker.h"

#include <algorithm>
#include <string>

#include "help/upper_case.h"
#include "xref/pattern.h"
#include "xref/reference_table.h"

namespace wrenbic {

namespace {

// Slot bytes in the entry context would add slots to the key templates that the table's own
// check does not see.
bool HasSlotBytes(const Text255& text) {
  return text.view().find_first_of("\x03\x04\x05") != std::string_view::npos;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsWordCharacter(unsigned char mapped) {
  return IsDigit(mapped) || (mapped >= 'A' && mapped <= 'Z');
}

// The table-reference rule: "#" and four characters (a digit or C F M P R, then three digits),
// or five when a fifth digit follows, as the newer lists number their tables. The marks go
// around the reference and the key is the reference itself. `position` (0-based) is moved to
// the closing mark on success.
bool MarkTableReference(Text255& line, std::size_t& position, TopicBody& topic,
                        std::size_t links_after) {
  const std::size_t p = position;
  if (p + 5 > line.size() || line[p] != '#') return false;
  const unsigned char first = line.at(p + 1);
  if (!IsDigit(first) &&
      std::string_view("CFMPR").find(static_cast<char>(first)) == std::string_view::npos) {
    return false;
  }
  if (!IsDigit(line.at(p + 2)) || !IsDigit(line.at(p + 3)) || !IsDigit(line.at(p + 4))) {
    return false;
  }
  const std::size_t length = p + 5 < line.size() && IsDigit(line.at(p + 5)) ? 6 : 5;

  // As for every link: no mark of the line may be pushed out of the stored line.
  const std::size_t last_mark = line.view().rfind(kLinkMark);
  const std::size_t new_last_mark =
      last_mark != std::string_view::npos && last_mark >= p ? last_mark + 2 : p + length + 1;
  if (new_last_mark > kLastMarkPosition) return false;

  topic.AddLinkTarget(line.Slice(p, length), links_after);
  line.Insert(p + length, kLinkMark);
  line.Insert(p, kLinkMark);
  position = p + length + 1;
  return true;
}

}  // namespace

void AddMarkedLine(const Text255& line, TopicBody& topic, const EntryContext& entry,
                   MarkContext& mark) {
  Text255 marked = line;
  // The marks that stand after the scan position (counted down as the scan passes them). Odd:
  // the position lies inside a link or on its opening mark.
  std::size_t marks_after =
      static_cast<std::size_t>(std::count(marked.view().begin(), marked.view().end(), kLinkMark));
  std::string key_template;
  // Rows whose pattern cannot match here are passed over before their template is built.
  const bool prefilter = !HasSlotBytes(entry.EntryInt) && !HasSlotBytes(entry.EntryAx) &&
                         !HasSlotBytes(entry.EntryCategory);

  for (std::size_t p = 0; p < marked.size(); ++p) {
    if (marked[p] == kLinkMark && marks_after > 0) --marks_after;
    if (marks_after % 2 == 1) continue;
    const std::size_t links_after = marks_after / 2;

    if (MarkTableReference(marked, p, topic, links_after)) continue;

    // Other references start a word.
    if (p > 0 && IsWordCharacter(UpperChar(marked.at(p - 1)))) continue;

    const RowGroup& group = ReferenceGroup(UpperChar(marked.at(p)));
    if (group.Rows.empty()) continue;
    // The group's lead is plain literal text, one line character per element.
    if (prefilter && !MatchesIgnoringKey(marked, p, group.Lead)) continue;
    const std::size_t after_lead = p + group.Lead.size();
    for (const ReferenceRow& row : group.Rows) {
      if (prefilter &&
          !MatchesIgnoringKey(marked, after_lead, row.Pattern.substr(group.Lead.size()))) {
        continue;
      }
      if (row.Skip) {
        if (SkipPhrase(marked, p, row.Pattern, mark)) break;
        continue;
      }
      BuildKeyTemplate(row.Key, entry, key_template);
      if (MatchReference(marked, p, row.Pattern, key_template, topic, links_after, mark)) break;
    }
  }

  Text255 stored(" ");
  stored.Append(marked.view());
  topic.AddLine(stored);
}

}  // namespace wrenbic
