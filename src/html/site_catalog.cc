/*
 * Reads a help document once and builds the catalog that the page, keyword and search writers
 * consult. SiteCatalog::Read first collects each topic's number, title, keywords, heading and
 * browse string, keeping jump targets only for pages that may be lists of links. A second pass
 * makes the citations, which depend on what the start page and the opcodes page say about a topic,
 * wherever those stand in the document. Last, the topics are sorted by browse sequence and
 * position to fill the previous and next tables.
 */
#include "html/site_catalog.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "help/help_topic.h"
#include "help/rtf_reader.h"

namespace wrenbic {

namespace {

// A browse footnote is a sequence name, ":" and a position in it; topics of one sequence
// follow each other by position, and in document order at the same position.
struct BrowseKey {
  std::string_view sequence;
  std::string_view position;
};

BrowseKey SplitBrowse(std::string_view browse) {
  // The last colon divides, so a sequence name may hold colons itself: "a:b:010" gives "a:b" and
  // "010". Without a colon the whole string is the sequence and the position is empty.
  const std::size_t colon = browse.rfind(':');
  if (colon == std::string_view::npos) return {browse, {}};
  return {browse.substr(0, colon), browse.substr(colon + 1)};
}

// Positions that are numbers come first, in their order, then the others in byte order.
std::tuple<bool, std::size_t, std::string_view> PositionKey(std::string_view position) {
  const bool number = !position.empty() && std::all_of(position.begin(), position.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  if (!number) return {true, 0, position};
  while (position.size() > 1 && position[0] == '0') position.remove_prefix(1);
  // With the leading zeros gone, a longer number is a larger one, so comparing length and then
  // digits orders numbers of any size without converting them: "007" becomes (1, "7") and comes
  // before "12", which is (2, "12"). An empty position counts as no number and sorts after the
  // numbers.
  return {false, position.size(), position};
}

// What the start page's jump to a topic says: its text, and whether it is all its line holds.
struct StartLink {
  std::string text;
  bool line = false;
};

std::unordered_map<std::uint32_t, StartLink> StartLinks(const HelpTopic& start) {
  std::unordered_map<std::uint32_t, StartLink> links;
  std::vector<std::string> texts(start.jumps.size());
  std::vector<bool> whole(start.jumps.size(), false);
  for (const HelpLine& line : start.body) {
    // A line belongs wholly to one jump when its spans are that jump's or blank. Several spans of
    // the same jump still count as one; a second jump or any other visible text rules the line
    // out.
    std::int32_t only = -1;
    bool other_text = false;
    for (const HelpSpan& span : start.Spans(line)) {
      if (span.jump >= 0) {
        // A jump's text may be split over spans, and even lines, so the pieces are joined in
        // order.
        texts[static_cast<std::size_t>(span.jump)] += start.Text(span);
        if (only < 0) only = span.jump;
        if (only != span.jump) other_text = true;
      } else if (start.Text(span).find_first_not_of(' ') != std::string_view::npos) {
        other_text = true;
      }
    }
    if (only >= 0 && !other_text) whole[static_cast<std::size_t>(only)] = true;
  }
  for (std::size_t k = 0; k < start.jumps.size(); ++k) {
    // When the start page jumps to a topic more than once, try_emplace keeps the first jump's text
    // and line flag.
    links.try_emplace(start.jumps[k], StartLink{texts[k], whole[k]});
  }
  return links;
}

// The targets of a topic's jumps in order, each once.
std::vector<std::uint32_t> LinksOf(const HelpTopic& topic) {
  std::vector<std::uint32_t> links;
  std::unordered_set<std::uint32_t> seen;
  for (const std::uint32_t target : topic.jumps) {
    // insert reports true only for a target not met before, so jumps to 5, 9, 5 give 5, 9.
    if (seen.insert(target).second) links.push_back(target);
  }
  return links;
}

// "INT 21": the name of an interrupt's page.
bool IsInterruptPageName(std::string_view name) {
  const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
  // The digits must be upper case, and only an underscore may follow them: "INT 21" and "INT 21_2"
  // match, "INT 2f" and "INT 21h" do not.
  return name.size() >= 6 && name.substr(0, 4) == "INT " && hex(name[4]) && hex(name[5]) &&
         (name.size() == 6 || name[6] == '_');
}

}  // namespace

std::vector<std::string> SplitKeywords(std::string_view footnote) {
  std::vector<std::string> keywords;
  while (true) {
    const std::size_t semicolon = footnote.find(';');
    std::string_view part = footnote.substr(0, semicolon);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    if (!part.empty()) keywords.emplace_back(part);
    // This exit has to come before the prefix is removed: npos + 1 wraps to 0, which would remove
    // nothing and repeat the last part forever. " a ; ;b" gives "a" and "b".
    if (semicolon == std::string_view::npos) break;
    footnote.remove_prefix(semicolon + 1);
  }
  return keywords;
}

// A false return may leave topics_ partly filled, without citations or browse neighbours, so the
// caller must not use the catalog then.
bool SiteCatalog::Read(std::string_view document, std::string* fault) {
  topics_.clear();
  // Covers the numbers 0 to 65535. The loop below indexes the table without a check, so it relies
  // on the reader giving numbers in that range.
  by_number_.assign(65536, -1);
  RtfReader reader(document);
  HelpTopic topic;
  std::unordered_map<std::uint32_t, StartLink> start_links;
  std::unordered_set<std::uint32_t> opcodes;  // what the opcodes' category page lists
  while (reader.Next(&topic)) {
    std::ptrdiff_t& slot = by_number_[topic.number];
    if (slot >= 0) {
      *fault = "byte " + std::to_string(topic.offset) +
               ": expected a topic numbered otherwise: " + std::to_string(topic.number) +
               " is the number of the topic at byte " +
               std::to_string(topics_[static_cast<std::size_t>(slot)].offset) + " too";
      return false;
    }
    // Set before the topic is appended, so the current size is the index it will get.
    slot = static_cast<std::ptrdiff_t>(topics_.size());
    CatalogTopic entry;
    entry.number = topic.number;
    entry.offset = topic.offset;
    entry.title = std::move(topic.title);
    entry.keywords = SplitKeywords(topic.keyword);
    entry.heading = topic.Visible(topic.heading);
    entry.browse = std::move(topic.browse);
    if (topics_.empty()) {
      start_links = StartLinks(topic);
      entry.links = LinksOf(topic);
    } else if (const auto link = start_links.find(topic.number);
               (link != start_links.end() && link->second.line) ||
               IsInterruptPageName(entry.title)) {
      // Kept for now because the topic looks like a page of links; the second pass drops the list
      // if its citation turns out to be of another kind.
      entry.links = LinksOf(topic);
      if (link != start_links.end() && link->second.text.starts_with("Opcodes List")) {
        opcodes.insert(entry.links.begin(), entry.links.end());
      }
    }
    topics_.push_back(std::move(entry));
  }
  if (reader.failed()) {
    *fault = reader.Describe();
    return false;
  }
  if (topics_.empty()) {
    *fault = "byte " + std::to_string(document.size() - 1) + ": expected a topic, found none";
    return false;
  }
  // Citations wait until here because the opcodes page may come after topics it lists, so the set
  // is complete only once the whole document has been read.
  for (std::size_t i = 0; i < topics_.size(); ++i) {
    CatalogTopic& entry = topics_[i];
    CitationContext context;
    context.start_page = i == 0;
    if (const auto link = start_links.find(entry.number); i > 0 && link != start_links.end()) {
      context.start_link = link->second.text;
      context.start_link_line = link->second.line;
    }
    context.in_opcodes = opcodes.count(entry.number) > 0;
    entry.citation = CiteTopic(entry.title, entry.heading, context);
    if (!IsBuiltIn(entry.citation.kind)) entry.links.clear();
  }

  std::vector<std::size_t> order(topics_.size());
  std::iota(order.begin(), order.end(), 0);
  // Stability matters: topics with equal sequence and position keep document order, since order
  // starts out as 0, 1, 2 and so on.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const BrowseKey x = SplitBrowse(topics_[a].browse), y = SplitBrowse(topics_[b].browse);
    if (x.sequence != y.sequence) return x.sequence < y.sequence;
    return PositionKey(x.position) < PositionKey(y.position);
  });
  previous_.assign(topics_.size(), -1);
  next_.assign(topics_.size(), -1);
  for (std::size_t k = 1; k < order.size(); ++k) {
    // Neighbours are linked only within one sequence, so its first topic keeps -1 as previous and
    // its last keeps -1 as next.
    if (SplitBrowse(topics_[order[k - 1]].browse).sequence !=
        SplitBrowse(topics_[order[k]].browse).sequence) {
      continue;
    }
    previous_[order[k]] = static_cast<std::ptrdiff_t>(order[k - 1]);
    next_[order[k - 1]] = static_cast<std::ptrdiff_t>(order[k]);
  }
  return true;
}

}  // namespace wrenbic
