/*
 * Gathers the keywords of all catalog topics into one sorted list and renders that list as the
 * site's index page. KeywordIndex merges spellings through a map from the case-blind form to a
 * place in the entry list, then puts the entries in the order of those forms. The entries refer to
 * topics by catalog index, so RenderKeywordPage must be given the same catalog that the index was
 * made from.
 */
#include "html/keyword_index.h"

#include <algorithm>
#include <map>

#include "html/html_text.h"
#include "html/page_frame.h"

namespace wrenbic {

namespace {

// Only ASCII letters are folded, whatever the locale. Accented letters of the code page keep their
// bytes, so two of them that differ in case stay separate entries.
std::string CaseBlind(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

std::vector<KeywordEntry> KeywordIndex(const SiteCatalog& catalog) {
  std::map<std::string, std::size_t> place;  // case-blind form -> entry
  std::vector<KeywordEntry> entries;
  const std::vector<CatalogTopic>& topics = catalog.topics();
  for (std::size_t i = 0; i < topics.size(); ++i) {
    for (const std::string& keyword : topics[i].keywords) {
      // The entry's place is the list size before it is added. "Print" and then "PRINT" both lead
      // to the first entry, which keeps the spelling "Print".
      const auto [it, added] = place.try_emplace(CaseBlind(keyword), entries.size());
      if (added) entries.push_back({keyword, {}});
      std::vector<std::size_t>& list = entries[it->second].topics;
      // Topics are visited in rising order, so a repeat within the same topic can only be at the
      // end of the list.
      if (list.empty() || list.back() != i) list.push_back(i);
    }
  }
  std::vector<std::pair<std::string, std::size_t>> order;
  order.reserve(entries.size());
  for (const auto& [blind, at] : place) order.emplace_back(blind, at);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return entries[a.second].keyword < entries[b.second].keyword;
  });
  std::vector<KeywordEntry> sorted;
  sorted.reserve(entries.size());
  // Each place occurs once in the order, so no entry is moved from twice.
  for (const auto& [blind, at] : order) sorted.push_back(std::move(entries[at]));
  return sorted;
}

void RenderKeywordPage(const SiteCatalog& catalog, const std::vector<KeywordEntry>& index,
                       std::string* out) {
  const std::vector<CatalogTopic>& topics = catalog.topics();
  // The index page is outside the sequence of topics: the zeros turn Previous and Next off.
  BeginPage(out, "Index", kTopPage, 0, 0);
  out->append("<main>\n<h1>Index</h1>\n<ul class=\"keywords\">\n");
  const auto link = [&](std::size_t topic, std::string_view text) {
    out->append("<a href=\"");
    AppendTopicHref(out, kTopPage, topics[topic].number);
    out->append("\">");
    AppendHtml(out, text);
    out->append("</a>");
  };
  for (const KeywordEntry& entry : index) {
    out->append("<li>");
    if (entry.topics.size() == 1) {
      link(entry.topics[0], entry.keyword);
      out->append(" <span>");
      AppendHtml(out, topics[entry.topics[0]].heading);
      out->append("</span>");
    } else {
      AppendHtml(out, entry.keyword);
      out->append("\n<ul>\n");
      for (const std::size_t topic : entry.topics) {
        out->append("<li>");
        const std::string& heading = topics[topic].heading;
        // A topic without a heading line is linked by the keyword, so the link is never left
        // without text.
        link(topic, heading.empty() ? entry.keyword : heading);
        out->append("</li>\n");
      }
      out->append("</ul>\n");
    }
    out->append("</li>\n");
  }
  out->append("</ul>\n</main>\n");
  EndPage(out);
}

}  // namespace wrenbic
