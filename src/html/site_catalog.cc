/*
 * Reads the help source once into a list of topics in document order, with a table from topic
 * number to list index and the previous and next topic of each. Read first collects the topics and
 * rejects a repeated number, then sorts indexes by browse sequence and position to link
 * neighbours. Keywords and browse footnotes are split by the helpers above it. The topics keep
 * their document order throughout, since other code refers to them by index.
 */
#include "html/site_catalog.h"

#include <algorithm>
#include <numeric>
#include <tuple>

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

// The last colon separates the two, so "a:b:005" is position "005" in sequence "a:b". Text without
// a colon is all sequence, with an empty position. The views point into the footnote, which must
// outlive them.
BrowseKey SplitBrowse(std::string_view browse) {
  const std::size_t colon = browse.rfind(':');
  if (colon == std::string_view::npos) return {browse, {}};
  return {browse.substr(0, colon), browse.substr(colon + 1)};
}

// Positions that are numbers come first, in their order, then the others in byte order.
std::tuple<bool, std::size_t, std::string_view> PositionKey(std::string_view position) {
  // An empty position is not a number, though all_of would accept it.
  const bool number = !position.empty() && std::all_of(position.begin(), position.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
  if (!number) return {true, 0, position};
  while (position.size() > 1 && position[0] == '0') position.remove_prefix(1);
  // Without leading zeros, a number with fewer digits is smaller, and at equal length byte order
  // is numeric order. So "9" sorts before "010", as length 1 against 2, and no number is too long
  // to compare.
  return {false, position.size(), position};
}

}  // namespace

std::vector<std::string> SplitKeywords(std::string_view footnote) {
  std::vector<std::string> keywords;
  while (true) {
    const std::size_t semicolon = footnote.find(';');
    std::string_view part = footnote.substr(0, semicolon);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    // Empty parts are skipped: "copy; ;paste;" gives "copy" and "paste".
    if (!part.empty()) keywords.emplace_back(part);
    if (semicolon == std::string_view::npos) break;
    footnote.remove_prefix(semicolon + 1);
  }
  return keywords;
}

bool SiteCatalog::Read(std::string_view document, std::string* fault) {
  topics_.clear();
  // One slot for each 16-bit topic number, with -1 for a number not yet used, so a number is
  // looked up by plain indexing.
  by_number_.assign(65536, -1);
  RtfReader reader(document);
  HelpTopic topic;
  while (reader.Next(&topic)) {
    std::ptrdiff_t& slot = by_number_[topic.number];
    if (slot >= 0) {
      *fault = "byte " + std::to_string(topic.offset) +
               ": expected a topic numbered otherwise: " + std::to_string(topic.number) +
               " is the number of the topic at byte " +
               std::to_string(topics_[static_cast<std::size_t>(slot)].offset) + " too";
      return false;
    }
    slot = static_cast<std::ptrdiff_t>(topics_.size());
    CatalogTopic entry;
    entry.number = topic.number;
    entry.offset = topic.offset;
    entry.title = std::move(topic.title);
    entry.keywords = SplitKeywords(topic.keyword);
    entry.heading = topic.Visible(topic.heading);
    entry.browse = std::move(topic.browse);
    topics_.push_back(std::move(entry));
  }
  // Next returns false both at the end of the document and on a fault, so only this check tells a
  // complete catalog from a broken one.
  if (reader.failed()) {
    *fault = reader.Describe();
    return false;
  }
  if (topics_.empty()) {
    *fault = "byte " + std::to_string(document.size() - 1) + ": expected a topic, found none";
    return false;
  }
  std::vector<std::size_t> order(topics_.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable sorting keeps topics with equal keys in document order. The compared views point into
  // topics_, which must not change during the sort.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const BrowseKey x = SplitBrowse(topics_[a].browse), y = SplitBrowse(topics_[b].browse);
    if (x.sequence != y.sequence) return x.sequence < y.sequence;
    return PositionKey(x.position) < PositionKey(y.position);
  });
  previous_.assign(topics_.size(), -1);
  next_.assign(topics_.size(), -1);
  for (std::size_t k = 1; k < order.size(); ++k) {
    // Neighbours in the order are linked only within one sequence. With "a:1", "a:2" and "b:1",
    // the first two are linked to each other, and "b:1" keeps -1 on both sides.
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
